// What one status refresh of a full room costs Server. Server runs in this
// process on a free port with new keys; brenvik-roomsim plays the room (1000
// PCs that answer at once) as a child process. Each round marks every row
// Unreachable, broadcasts "命令：返回状态" and measures, from just before the
// broadcast until every row has answered (or 2 s have passed), the CPU time
// of Server's thread and the wall time; rows still Unreachable then are lost
// replies.
//
//   refresh_bench [--rounds R] [--count N] [--roomsim PATH]
#include "bench/support/BenchServer.h"
#include "bench/support/RoomRun.h"
#include "bench/support/RoomsimProcess.h"
#include "common/Clock.h"
#include "common/net/Protocol.h"
#include "common/net/RoomKeys.h"
#include "server/room/ComputerList.h"
#include "server/shell/ServerMain.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>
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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("refresh_bench"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Server's cost of one status refresh of a full room."));
    parser.addHelpOption();
    const QCommandLineOption roundsOption(QStringLiteral("rounds"), QStringLiteral("Refresh rounds."),
                                          QStringLiteral("R"), QStringLiteral("10"));
    const QCommandLineOption countOption(QStringLiteral("count"), QStringLiteral("PCs in the room."),
                                         QStringLiteral("N"), QStringLiteral("1000"));
    const QCommandLineOption roomsimOption(QStringLiteral("roomsim"), QStringLiteral("The room simulator."),
                                           QStringLiteral("PATH"));
    parser.addOptions({roundsOption, countOption, roomsimOption});
    parser.process(app);
    const int rounds = std::max(1, parser.value(roundsOption).toInt());
    const int count = std::clamp(parser.value(countOption).toInt(), 1, 9999);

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
    int answered = 0; // rows that left Unreachable in this round
    QObject::connect(&computers, &ComputerList::changed, [&] { ++answered; });

    // The room.
    qint64 startNowFromServer = 0;
    QString roomsimStats;
    RoomsimProcess roomsim([&](const QString& line) {
        if (line.startsWith(QStringLiteral("startnow-from "))) {
            ++startNowFromServer;
        } else if (line.startsWith(QStringLiteral("stats "))) {
            roomsimStats = line;
        }
    });
    const QString program = roomsimPath(parser.value(roomsimOption), QString::fromUtf8(BRENVIK_ROOMSIM_PATH));
    if (const QString error = roomsim.start(program, count, enrolment, port); !error.isEmpty()) {
        out() << error << Qt::endl;
        return 1;
    }

    out() << "Server on port " << port << ", socket receive buffer " << server.IPX1().receiveBufferBytes()
          << " bytes; room of " << count << " PCs (" << program << ")" << Qt::endl;
    QElapsedTimer startup;
    startup.start();
    const bool started = runUntil(
        [&] { return (roomsim.ready() && server.PeerList().size() >= count) || !roomsim.running(); }, StartTimeoutMs);
    if (!started || !roomsim.running()) {
        out() << "the room did not come up: ready " << roomsim.ready() << ", peers " << server.PeerList().size()
              << Qt::endl;
        roomsim.end();
        return 1;
    }
    // Let the announcements die down (the room answers Server's own).
    runFor(500);
    out() << "room up in " << startup.elapsed() << " ms: " << server.PeerList().size() << " peers, "
          << computers.count() << " rows" << Qt::endl;

    std::vector<double> cpuMs;
    std::vector<double> wallMs;
    std::vector<double> lostCounts;
    const quint64 droppedBefore = server.link().droppedTotal();
    for (int round = 1; round <= rounds; ++round) {
        computers.beginUpdate();
        for (int i = 0; i < computers.count(); ++i) {
            computers.setState(computers.at(i), ComputerState::Unreachable);
        }
        computers.endUpdate();
        answered = 0;

        QElapsedTimer wall;
        const qint64 cpuStart = threadCpuNs();
        wall.start();
        server.BroadcastToAll(Protocol::statusPoll());
        runUntil([&] { return answered >= count; }, RoundTimeoutMs);
        const qint64 wallNs = wall.nsecsElapsed();
        const qint64 cpuNs = threadCpuNs() - cpuStart;

        int lost = 0;
        for (int i = 0; i < computers.count(); ++i) {
            lost += computers.at(i).state == ComputerState::Unreachable ? 1 : 0;
        }
        cpuMs.push_back(static_cast<double>(cpuNs) / 1e6);
        wallMs.push_back(static_cast<double>(wallNs) / 1e6);
        lostCounts.push_back(lost);
        out() << QStringLiteral("round %1: cpu %2 ms, wall %3 ms, lost %4")
                     .arg(round, 2)
                     .arg(cpuMs.back(), 0, 'f', 2)
                     .arg(wallMs.back(), 0, 'f', 2)
                     .arg(lost)
              << Qt::endl;
        runFor(200); // stragglers of this round stay out of the next
    }
    out() << QStringLiteral("median: cpu %1 ms, wall %2 ms, lost %3 (%4 replies a round)")
                 .arg(median(cpuMs), 0, 'f', 2)
                 .arg(median(wallMs), 0, 'f', 2)
                 .arg(median(lostCounts))
                 .arg(count)
          << Qt::endl;
    out() << "Server dropped " << (server.link().droppedTotal() - droppedBefore)
          << " datagrams during the rounds; socket receive buffer " << server.IPX1().receiveBufferBytes() << " bytes"
          << Qt::endl;

    roomsim.end();
    out() << "roomsim: " << (roomsimStats.isEmpty() ? QStringLiteral("no stats") : roomsimStats) << Qt::endl;
    out() << "roomsim heard StartNow from Server " << startNowFromServer << " times" << Qt::endl;
    server.Withdraw();
    return 0;
}
