// What the main window adds to a status refresh of a full room. Server's
// network side and its main window (details view, drawn off screen) run in
// this process; brenvik-roomsim plays the room as a child process. Each round
// marks every row Unreachable, broadcasts "命令：返回状态" and measures the CPU
// time of Server's thread from the first reply until every row has answered
// and the window has shown it (its model updated, the view painted). The
// same rounds run first without the window: the difference is the window's
// share. Rows still Unreachable after 2 s are lost replies. Resident memory is
// read once the window shows the whole room.
//
//   room_refresh_bench [--rounds R] [--count N] [--view 1-4] [--roomsim PATH]
#include "bench/support/BenchServer.h"
#include "bench/support/RoomRun.h"
#include "bench/support/RoomsimProcess.h"
#include "common/Clock.h"
#include "common/net/Protocol.h"
#include "common/net/RoomKeys.h"
#include "server/room/ComputerList.h"
#include "server/shell/ServerMain.h"
#include "server/ui/TfrmComputerManager.h"
#include "tests/fakes/FakeDialogs.h"
#include "tests/fakes/FakeLauncher.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QListView>
#include <QTextStream>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <functional>
#include <memory>
#include <time.h>
#include <vector>

using namespace brenvik;

using namespace brenvik::bench;

namespace {

constexpr qint64 RoundTimeoutMs = 2'000;
constexpr qint64 StartTimeoutMs = 120'000;

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Resident memory of this process in MiB, from /proc.
double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
    }
    return 0;
}

// Counts the paints of a widget.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return QObject::eventFilter(watched, event);
    }
};

struct Round
{
    double cpuMs = 0;     // first reply → everything shown
    double wallMs = 0;    // broadcast → every row answered and the model updated
    int lost = 0;         // rows without an answer
    int listChanges = 0;  // ComputerList::changed
    int modelUpdates = 0; // dataChanged and resets of the window's model
    int paints = 0;       // of the list view
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("room_refresh_bench"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The main window's cost in a status refresh of a full room."));
    parser.addHelpOption();
    const QCommandLineOption roundsOption(QStringLiteral("rounds"), QStringLiteral("Refresh rounds of each kind."),
                                          QStringLiteral("R"), QStringLiteral("10"));
    const QCommandLineOption countOption(QStringLiteral("count"), QStringLiteral("PCs in the room."),
                                         QStringLiteral("N"), QStringLiteral("1000"));
    const QCommandLineOption viewOption(QStringLiteral("view"),
                                        QStringLiteral("List style: 1 list, 2 small icons, 3 large icons, 4 details."),
                                        QStringLiteral("V"), QStringLiteral("4"));
    const QCommandLineOption roomsimOption(QStringLiteral("roomsim"), QStringLiteral("The room simulator."),
                                           QStringLiteral("PATH"));
    parser.addOptions({roundsOption, countOption, viewOption, roomsimOption});
    parser.process(app);
    const int rounds = std::max(1, parser.value(roundsOption).toInt());
    const int count = std::clamp(parser.value(countOption).toInt(), 1, 9999);
    const int view = std::clamp(parser.value(viewOption).toInt(), 1, 4);

    // Server's data folder with new keys, and the enrolment for the room.
    BenchServer counter;
    if (const QString error = counter.start(count); !error.isEmpty()) {
        out() << error << Qt::endl;
        return 1;
    }
    ServerMain& server = counter.server();
    ComputerList& computers = counter.computers();
    const quint16 port = counter.port();
    const QString enrolment = counter.enrolment();

    // Every change of a row counts as an answer while a round runs; the CPU
    // clock starts at the first.
    bool measuring = false;
    int answered = 0;
    qint64 firstReplyCpu = 0;
    QObject::connect(&computers, &ComputerList::changed, [&] {
        if (measuring && answered++ == 0) {
            firstReplyCpu = threadCpuNs();
        }
    });

    RoomsimProcess roomsim;
    const QString program = roomsimPath(parser.value(roomsimOption), QString::fromUtf8(BRENVIK_ROOMSIM_PATH));
    if (const QString error = roomsim.start(program, count, enrolment, port); !error.isEmpty()) {
        out() << error << Qt::endl;
        return 1;
    }

    out() << "Server on port " << port << ", socket receive buffer " << server.IPX1().receiveBufferBytes()
          << " bytes; room of " << count << " PCs" << Qt::endl;
    const double residentBefore = residentMiB();
    const bool started = runUntil(
        [&] { return (roomsim.ready() && server.PeerList().size() >= count) || !roomsim.running(); }, StartTimeoutMs);
    if (!started || !roomsim.running()) {
        out() << "the room did not come up: peers " << server.PeerList().size() << Qt::endl;
        roomsim.end();
        return 1;
    }
    runFor(500);
    out() << "room up: " << server.PeerList().size() << " peers, " << computers.count() << " rows" << Qt::endl;

    FakeDialogs dialogs;
    FakeLauncher launcher;
    std::unique_ptr<TfrmComputerManager> window;
    PaintCounter paintCounter;
    int modelUpdates = 0;
    // Done when every row answered and, with the window, its model was
    // updated after the last answer.
    int answeredWhenShown = -1;

    const auto runRound = [&]() -> Round {
        computers.beginUpdate();
        for (int i = 0; i < computers.count(); ++i) {
            computers.setState(computers.at(i), ComputerState::Unreachable);
        }
        computers.endUpdate();
        runFor(50); // the window shows that before the round starts
        answered = 0;
        modelUpdates = 0;
        answeredWhenShown = -1;
        paintCounter.paints = 0;
        firstReplyCpu = 0;
        measuring = true;

        QElapsedTimer wall;
        wall.start();
        server.BroadcastToAll(Protocol::statusPoll());
        runUntil(
            [&] {
                if (answered < count) {
                    return false;
                }
                return !window || answeredWhenShown == answered;
            },
            RoundTimeoutMs);
        const qint64 wallNs = wall.nsecsElapsed();
        if (window) {
            // The layout and paint that follow the update (a view may lay
            // its items out from a timer); an idle loop costs next to nothing.
            runFor(30);
        }
        const qint64 endCpu = threadCpuNs();
        measuring = false;

        Round round;
        round.cpuMs = firstReplyCpu > 0 ? static_cast<double>(endCpu - firstReplyCpu) / 1e6 : 0;
        round.wallMs = static_cast<double>(wallNs) / 1e6;
        for (int i = 0; i < computers.count(); ++i) {
            round.lost += computers.at(i).state == ComputerState::Unreachable ? 1 : 0;
        }
        round.listChanges = answered;
        round.modelUpdates = modelUpdates;
        round.paints = paintCounter.paints;
        runFor(200); // stragglers stay out of the next round
        return round;
    };

    const auto runRounds = [&](const QString& title) {
        std::vector<double> cpu;
        std::vector<double> wall;
        std::vector<double> lost;
        std::vector<double> updates;
        int changes = 0;
        for (int i = 1; i <= rounds; ++i) {
            const Round round = runRound();
            cpu.push_back(round.cpuMs);
            wall.push_back(round.wallMs);
            lost.push_back(round.lost);
            updates.push_back(round.modelUpdates);
            changes = round.listChanges;
            out() << QStringLiteral("%1 round %2: cpu %3 ms, wall %4 ms, lost %5, list changes %6, model updates %7, "
                                    "paints %8")
                         .arg(title)
                         .arg(i, 2)
                         .arg(round.cpuMs, 0, 'f', 2)
                         .arg(round.wallMs, 0, 'f', 2)
                         .arg(round.lost)
                         .arg(round.listChanges)
                         .arg(round.modelUpdates)
                         .arg(round.paints)
                  << Qt::endl;
        }
        out() << QStringLiteral("%1 median: cpu %2 ms, wall %3 ms, lost %4 (max %5), model updates %6 for %7 changes")
                     .arg(title)
                     .arg(median(cpu), 0, 'f', 2)
                     .arg(median(wall), 0, 'f', 2)
                     .arg(median(lost))
                     .arg(*std::max_element(lost.begin(), lost.end()))
                     .arg(median(updates))
                     .arg(changes)
              << Qt::endl;
        return median(cpu);
    };

    const quint64 droppedBefore = server.link().droppedTotal();
    const double bare = runRounds(QStringLiteral("network only"));

    window = std::make_unique<TfrmComputerManager>(counter.core(), TfrmComputerManager::Services{dialogs, launcher});
    window->setViewOptions({view, true, 1, 1, 1, false});
    window->resize(1280, 800);
    window->show();
    auto* tree = window->findChild<QTreeView*>(QStringLiteral("lvComputers"));
    auto* icons = window->findChild<QListView*>(QStringLiteral("lvComputersIcons"));
    (view == 4 ? tree->viewport() : icons->viewport())->installEventFilter(&paintCounter);
    QAbstractItemModel* model = tree->model();
    const auto shown = [&] {
        ++modelUpdates;
        answeredWhenShown = answered;
    };
    QObject::connect(model, &QAbstractItemModel::dataChanged, shown);
    QObject::connect(model, &QAbstractItemModel::modelReset, shown);
    runFor(300);
    const double withWindow = runRounds(QStringLiteral("with the window"));
    const double resident = residentMiB();

    out() << QStringLiteral("the window's share: %1 ms CPU a refresh of %2 rows")
                 .arg(withWindow - bare, 0, 'f', 2)
                 .arg(count)
          << Qt::endl;
    out() << QStringLiteral("resident memory: %1 MiB with the window and %2 rows (%3 MiB before the room came up)")
                 .arg(resident, 0, 'f', 1)
                 .arg(computers.count())
                 .arg(residentBefore, 0, 'f', 1)
          << Qt::endl;
    out() << "Server dropped " << (server.link().droppedTotal() - droppedBefore) << " datagrams during the rounds"
          << Qt::endl;

    window.reset();
    roomsim.end();
    server.Withdraw();
    return 0;
}
