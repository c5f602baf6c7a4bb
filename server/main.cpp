// Server: the counter's program.
//
//   brenvik-server [--data-dir DIR] [--name NAME] [--console-commands]
//   brenvik-server [--data-dir DIR] --export-enrolment FILE
//
// Besides its windows it writes a line on standard output for what happens
// on the network ("ready NAME port P", "peer+ NAME", "peer- NAME",
// "computers N locked L unreachable U", "request NAME up MODE CARD",
// "stopped"), for the operator's log and for tests that drive the program
// from outside. With --console-commands it also takes commands for the PCs
// from standard input, one a line: "lock NAME", "unlock NAME",
// "session NAME game|net|nolim", "end NAME".
#include "common/Clock.h"
#include "common/CommandLine.h"
#include "common/DataFolder.h"
#include "common/ShellServices.h"
#include "common/TerminationSignals.h"
#include "common/db/qt/QtDataSourceErrorReporter.h"
#include "common/dialogs/QtDialogs.h"
#include "common/net/RoomKeys.h"
#include "common/platform/LinuxAutostart.h"
#include "common/platform/LinuxHostName.h"
#include "common/platform/LinuxLauncher.h"
#include "common/platform/LinuxSessionProgram.h"
#include "common/platform/LinuxSoundPlayer.h"
#include "common/platform/ProcessCommandRunner.h"
#include "server/room/ClientRequestHandler.h"
#include "server/room/ComputerList.h"
#include "server/shell/ServerMain.h"
#include "server/ui/ServerShell.h"
#include "server/ui/TfrmComputerManager.h"
#include "server/ui/TfrmServerMain.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QHostAddress>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>

#include <memory>
#include <unistd.h>

using namespace brenvik;

namespace {

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

bool wantsEnrolmentOnly(int argc, char** argv)
{
    return CommandLine::hasOption(argc, argv, {"--export-enrolment"});
}

// This computer's first IPv4 address that is not a loopback one; empty
// without one.
QString firstIPv4Address()
{
    const QString address = ShellServices::LocalIP();
    return QHostAddress(address).isLoopback() ? QString() : address;
}

void traceNetwork(ServerMain& server, ComputerList& computers, QObject* context)
{
    QObject::connect(&server, &ServerMain::peerAdded, context,
                     [](const QString& peer) { out() << "peer+ " << peer << Qt::endl; });
    QObject::connect(&server, &ServerMain::peerRemoved, context,
                     [](const QString& peer) { out() << "peer- " << peer << Qt::endl; });
    QObject::connect(&server, &ServerMain::inboxMessage, context, [](const QString& entry) {
        out() << "message " << QString(entry).replace(u'\n', u' ') << Qt::endl;
    });
    // One line for a burst of changes (a whole room answering a poll).
    auto* summary = new QTimer(context);
    summary->setSingleShot(true);
    summary->setInterval(100);
    QObject::connect(&computers, &ComputerList::changed, summary, [summary] {
        if (!summary->isActive()) {
            summary->start();
        }
    });
    QObject::connect(summary, &QTimer::timeout, context, [&computers] {
        int locked = 0;
        int unreachable = 0;
        for (int i = 0; i < computers.count(); ++i) {
            locked += computers.at(i).state == ComputerState::Locked ? 1 : 0;
            unreachable += computers.at(i).state == ComputerState::Unreachable ? 1 : 0;
        }
        out() << "computers " << computers.count() << " locked " << locked << " unreachable " << unreachable
              << Qt::endl;
    });
}

// The billing requests are written down as they come (never a password) and
// then answered.
class TracedRequests final : public ClientRequestHandler
{
public:
    explicit TracedRequests(ClientRequestHandler& handler)
        : m_handler(handler)
    {}

    void checkoutRequested(const QString& computer) override
    {
        out() << "request " << computer << " down" << Qt::endl;
        m_handler.checkoutRequested(computer);
    }
    void changeToInternetRequested(const QString& computer) override
    {
        out() << "request " << computer << " cton" << Qt::endl;
        m_handler.changeToInternetRequested(computer);
    }
    void billRequested(const QString& computer) override
    {
        out() << "request " << computer << " ??" << Qt::endl;
        m_handler.billRequested(computer);
    }
    void memberLogOnRequested(const QString& computer, const QString& mode, const QString& card,
                              const QString& password) override
    {
        out() << "request " << computer << " up " << mode << ' ' << card << Qt::endl;
        m_handler.memberLogOnRequested(computer, mode, card, password);
    }
    void cardPasswordChangeRequested(const QString& computer, const QString& oldPassword,
                                     const QString& newPassword) override
    {
        out() << "request " << computer << " cpas" << Qt::endl;
        m_handler.cardPasswordChangeRequested(computer, oldPassword, newPassword);
    }

private:
    ClientRequestHandler& m_handler;
};

// Commands for the PCs typed on standard input.
void takeConsoleCommands(ServerMain& server, QObject* context)
{
    auto* notifier = new QSocketNotifier(0, QSocketNotifier::Read, context);
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(notifier, &QSocketNotifier::activated, context, [&server, notifier, buffer] {
        char chunk[4096];
        const ssize_t got = ::read(0, chunk, sizeof chunk);
        if (got <= 0) {
            notifier->setEnabled(false);
            return;
        }
        buffer->append(chunk, got);
        qsizetype end = 0;
        while ((end = buffer->indexOf('\n')) >= 0) {
            const QStringList words = QString::fromUtf8(buffer->left(end)).simplified().split(u' ', Qt::SkipEmptyParts);
            buffer->remove(0, end + 1);
            if (words.size() < 2) {
                continue;
            }
            const QString& verb = words.at(0);
            const QString& pc = words.at(1);
            if (verb == QStringLiteral("lock")) {
                server.sendCommand(pc, {QStringLiteral("命令：将计算机锁定!!")});
            } else if (verb == QStringLiteral("unlock")) {
                server.sendCommand(pc, {QStringLiteral("命令：将计算机解除锁定!!")});
            } else if (verb == QStringLiteral("session") && words.size() == 3) {
                server.sendCommand(pc, {QStringLiteral("命令：上机了"), words.at(2)});
            } else if (verb == QStringLiteral("end")) {
                server.sendCommand(pc, {QStringLiteral("命令：立刻下机")});
            } else {
                continue;
            }
            out() << "sent " << verb << ' ' << pc << Qt::endl;
        }
    });
}

int exportEnrolment(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("brenvik-server"));
    QCommandLineParser parser;
    const QCommandLineOption dataDir(QStringLiteral("data-dir"), QStringLiteral("Data folder."), QStringLiteral("DIR"));
    const QCommandLineOption exportOption(QStringLiteral("export-enrolment"),
                                          QStringLiteral("Write the enrolment file for the clients and end."),
                                          QStringLiteral("FILE"));
    parser.addOptions({dataDir, exportOption});
    parser.process(app);
    const DataFolder::Result folder = DataFolder::locate(QStringLiteral("server"), parser.value(dataDir));
    if (!folder.ok()) {
        QTextStream(stderr) << folder.error() << Qt::endl;
        return 1;
    }
    const RoomKeys::Loaded keys = RoomKeys::loadOrCreateServerKeys(folder.value());
    if (!keys) {
        QTextStream(stderr) << keys.error() << Qt::endl;
        return 1;
    }
    if (const QString error = keys->saveEnrolment(parser.value(exportOption)); !error.isEmpty()) {
        QTextStream(stderr) << error << Qt::endl;
        return 1;
    }
    out() << "enrolment written to " << parser.value(exportOption) << Qt::endl;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (wantsEnrolmentOnly(argc, argv)) {
        return exportEnrolment(argc, argv);
    }
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("brenvik-server"));
    QCoreApplication::setApplicationVersion(QStringLiteral(BRENVIK_VERSION));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Brenvik网管软件服务器端"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Brenvik网管软件服务器端"));
    parser.addHelpOption();
    const QCommandLineOption dataDir(QStringLiteral("data-dir"), QStringLiteral("Data folder."), QStringLiteral("DIR"));
    const QCommandLineOption name(QStringLiteral("name"), QStringLiteral("Computer name to use."),
                                  QStringLiteral("NAME"));
    const QCommandLineOption exportOption(QStringLiteral("export-enrolment"),
                                          QStringLiteral("Write the enrolment file for the clients and end."),
                                          QStringLiteral("FILE"));
    const QCommandLineOption consoleCommands(QStringLiteral("console-commands"),
                                             QStringLiteral("Take commands for the PCs from standard input."));
    parser.addOptions({dataDir, name, exportOption, consoleCommands});
    parser.process(app);

    QtDialogs dialogs;
    const DataFolder::Result folder = DataFolder::locate(QStringLiteral("server"), parser.value(dataDir));
    if (!folder.ok()) {
        dialogs.message(folder.error(), QStringLiteral("Brenvik网管软件服务端"), Dialogs::Icon::Error,
                        Dialogs::Buttons::Ok);
        return 1;
    }

    SystemClock clock;
    LinuxSoundPlayer sound;
    ProcessCommandRunner runner;
    LinuxHostName hostName(runner);
    LinuxLauncher launcher;
    LinuxAutostart autostart;
    LinuxSessionProgram sessionProgram;
    QtDataSourceErrorReporter dataSourceErrors;
    const QString programDir = QCoreApplication::applicationDirPath();
    auto shellOwner = std::make_unique<ServerShell>(
        ServerShell::Platform{clock, dialogs, sound, hostName, launcher, autostart, sessionProgram, dataSourceErrors,
                              firstIPv4Address},
        ServerShell::Options{folder.value(), QCoreApplication::applicationFilePath(),
                             QDir(programDir).filePath(QStringLiteral("bakmora")), parser.value(name)});
    ServerShell& shell = *shellOwner;

    switch (shell.start()) {
    case ServerShell::Start::AlreadyRunning:
        return 1;
    case ServerShell::Start::LogOnFailed:
        return 0;
    case ServerShell::Start::Running:
        break;
    }
    ServerMain& network = shell.mainBar().network();
    traceNetwork(network, shell.computers(), &shell);
    TracedRequests tracedRequests(shell.clientRequests());
    network.setRequestHandler(&tracedRequests);
    if (parser.isSet(consoleCommands)) {
        takeConsoleCommands(network, &shell);
    }

    TerminationSignals stopSignals;
    QObject::connect(&stopSignals, &TerminationSignals::received, &app, [&shell] {
        shell.endNow();
        // Not quit(): that asks the windows first, and a locked screen refuses.
        QCoreApplication::exit(0);
    });

    if (network.IPX1().isOpen()) {
        out() << "ready " << network.ComputerName() << " port " << network.IPX1().localSocketNumber() << Qt::endl;
    }
    const int result = QCoreApplication::exec();
    // The main bar withdraws from the network as it goes.
    shellOwner.reset();
    out() << "stopped" << Qt::endl;
    return result;
}
