// Server. Until its windows exist it runs its network side on the console:
// it creates its keys on the first start, announces itself, polls the
// room's status and reports on standard output what it hears, until it is
// interrupted; then it withdraws from the network.
//
//   brenvik-server [--data-dir DIR] [--name NAME]
//   brenvik-server [--data-dir DIR] --export-enrolment FILE
#include "common/DataFolder.h"
#include "common/Clock.h"
#include "common/Registry.h"
#include "common/TerminationSignals.h"
#include "common/dialogs/Dialogs.h"
#include "common/platform/LinuxHostName.h"
#include "common/platform/ProcessCommandRunner.h"
#include "common/platform/SoundPlayer.h"
#include "server/room/ComputerList.h"
#include "server/shell/ServerMain.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>


using namespace brenvik;

namespace {

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Without windows a message box becomes a line on standard error, answered
// with its safe button.
class ConsoleDialogs final : public Dialogs
{
public:
    Button message(const QString& text, const QString& title, Icon, Buttons buttons) override
    {
        QTextStream(stderr) << title << ": " << text << Qt::endl;
        return hasButton(buttons, Button::No) ? Button::No : hasButton(buttons, Button::Cancel) ? Button::Cancel : Button::Ok;
    }
    QString askText(const QString&, InputMode) override { return cancelledText(); }
    void about(const QString&) override {}
};

class SilentSound final : public SoundPlayer
{
public:
    PlatformResult playAndWait(const QString&) override { return PlatformResult::success(); }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("brenvik-server"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Brenvik网管软件服务器端"));
    parser.addHelpOption();
    const QCommandLineOption dataDir(QStringLiteral("data-dir"), QStringLiteral("Data folder."), QStringLiteral("DIR"));
    const QCommandLineOption name(QStringLiteral("name"), QStringLiteral("Computer name to use."), QStringLiteral("NAME"));
    const QCommandLineOption exportEnrolment(QStringLiteral("export-enrolment"),
                                             QStringLiteral("Write the enrolment file for the clients and end."),
                                             QStringLiteral("FILE"));
    parser.addOptions({dataDir, name, exportEnrolment});
    parser.process(app);

    const DataFolder::Result folder = DataFolder::locate(QStringLiteral("server"), parser.value(dataDir));
    if (!folder.ok) {
        QTextStream(stderr) << folder.error << Qt::endl;
        return 1;
    }
    const RoomKeys::Loaded keys = RoomKeys::loadOrCreateServerKeys(folder.path);
    if (parser.isSet(exportEnrolment)) {
        if (!keys.keys) {
            QTextStream(stderr) << keys.error << Qt::endl;
            return 1;
        }
        if (const QString error = keys.keys->saveEnrolment(parser.value(exportEnrolment)); !error.isEmpty()) {
            QTextStream(stderr) << error << Qt::endl;
            return 1;
        }
        out() << "enrolment written to " << parser.value(exportEnrolment) << Qt::endl;
        return 0;
    }

    SystemClock clock;
    ConsoleDialogs dialogs;
    SilentSound sound;
    ProcessCommandRunner runner;
    LinuxHostName hostName(runner);
    Registry registry(DataFolder::registryFile(folder.path));
    ComputerList computers;
    ServerMain server({clock, dialogs, sound, hostName}, computers, keys, folder.path);
    server.setSettings(ServerSettings::load(registry));
    server.setComputerNameOverride(parser.value(name));

    QStringList known;
    QObject::connect(&server, &ServerMain::peerListChanged, [&] {
        for (const QString& peer : server.PeerList()) {
            if (!known.contains(peer)) {
                out() << "peer+ " << peer << Qt::endl;
            }
        }
        for (const QString& peer : std::as_const(known)) {
            if (!server.PeerList().contains(peer)) {
                out() << "peer- " << peer << Qt::endl;
            }
        }
        known = server.PeerList();
    });
    QObject::connect(&server, &ServerMain::statusText, [](int panel, const QString& text) {
        out() << "status " << panel << ' ' << text << Qt::endl;
    });
    QObject::connect(&server, &ServerMain::inboxMessage, [](const QString& entry) {
        out() << "message " << QString(entry).replace(u'\n', u' ') << Qt::endl;
    });
    // One line for a burst of changes (a whole room answering a poll).
    QTimer summary;
    summary.setSingleShot(true);
    summary.setInterval(100);
    QObject::connect(&computers, &ComputerList::changed, [&summary] {
        if (!summary.isActive()) {
            summary.start();
        }
    });
    QObject::connect(&summary, &QTimer::timeout, [&] {
        int locked = 0;
        int unreachable = 0;
        for (int i = 0; i < computers.count(); ++i) {
            locked += computers.at(i).state == ComputerState::Locked ? 1 : 0;
            unreachable += computers.at(i).state == ComputerState::Unreachable ? 1 : 0;
        }
        out() << "computers " << computers.count() << " locked " << locked << " unreachable " << unreachable
              << Qt::endl;
    });

    TerminationSignals stopSignals;
    QObject::connect(&stopSignals, &TerminationSignals::received, &app, &QCoreApplication::quit);

    server.Announce();
    if (!server.IPX1().isOpen()) {
        return 1;
    }
    server.BroadcastToAll(QStringLiteral("又一个服务器版本进来了。"));
    server.BroadcastToAll(QStringLiteral("命令：返回状态"));
    out() << "ready " << server.ComputerName() << " port " << server.IPX1().localSocketNumber() << Qt::endl;

    const int result = QCoreApplication::exec();
    server.Withdraw();
    out() << "stopped" << Qt::endl;
    return result;
}
