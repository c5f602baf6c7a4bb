// Server: the counter's program.
//
//   brenvik-server [--data-dir DIR] [--name NAME] [--console-commands]
//   brenvik-server [--data-dir DIR] --export-enrolment FILE --computer NAME…|--computer-list LIST
//   brenvik-server [--data-dir DIR] --revoke NAME
//   brenvik-server --help | --version
//
// Exit codes: 0 done, 1 Server could not start or run (another Server holds
// the data folder, the log-on was not confirmed, no display), 2 a wrong
// command line.
//
// Besides its windows it writes a line on standard output for what happens
// on the network ("ready NAME port P", "peer+ NAME", "peer- NAME",
// "computers N locked L unreachable U", "request NAME up MODE CARD",
// "stopped"), for the operator's log and for tests that drive the program
// from outside. With --console-commands it also takes commands for the PCs
// from standard input, one a line: "lock NAME", "unlock NAME",
// "session NAME game|net|nolim" (a billed cash session at the rate of its
// type), "end NAME" (the session ends unbilled and the PC locks).
#include "common/Clock.h"
#include "common/CommandLine.h"
#include "common/DataFolder.h"
#include "common/DateTime.h"
#include "common/ShellServices.h"
#include "common/TerminationSignals.h"
#include "common/db/qt/QtDataSourceErrorReporter.h"
#include "common/dialogs/ConsoleDialogs.h"
#include "common/dialogs/Display.h"
#include "common/dialogs/QtDialogs.h"
#include "common/net/Protocol.h"
#include "common/net/RoomKeys.h"
#include "common/platform/LinuxAutostart.h"
#include "common/platform/LinuxHostName.h"
#include "common/platform/LinuxLauncher.h"
#include "common/platform/LinuxSessionProgram.h"
#include "common/platform/LinuxSoundPlayer.h"
#include "common/platform/ProcessCommandRunner.h"
#include "server/app/ServerApp.h"
#include "server/core/ServerCore.h"
#include "server/room/ClientRequestHandler.h"
#include "server/room/ClientRequests.h"
#include "server/room/ComputerList.h"
#include "server/shell/Enrolment.h"
#include "server/shell/ServerMain.h"
#include "server/ui/TfrmComputerManager.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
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
    return CommandLine::hasOption(argc, argv, {"--export-enrolment", "--revoke"});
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
    QObject::connect(&server, &ServerMain::inboxMessage, context,
                     [](const QString& entry) { out() << "message " << Protocol::oneLine(entry) << Qt::endl; });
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
        out() << "computers " << computers.count() << " locked " << computers.count(ComputerState::Locked)
              << " unreachable " << computers.count(ComputerState::Unreachable) << Qt::endl;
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
        out() << "request " << computer << " up " << Protocol::oneLine(mode) << ' ' << Protocol::oneLine(card)
              << Qt::endl;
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

// Commands for the PCs typed on standard input. A session started here is a
// billed cash session, as one from the start dialog; "end" checks it out at
// the counter, the amount due paid in cash.
void takeConsoleCommands(ServerCore& core, QObject* context)
{
    auto* notifier = new QSocketNotifier(0, QSocketNotifier::Read, context);
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(notifier, &QSocketNotifier::activated, context, [&core, notifier, buffer] {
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
            // A row restored from the state file or added by hand is no
            // sign that the PC is there to hear.
            if (!core.network().PeerList().contains(pc)) {
                out() << "not sent " << verb << ' ' << pc << ": it has not announced itself" << Qt::endl;
                continue;
            }
            Result<> done = Result<>::success();
            if (verb == QStringLiteral("lock")) {
                core.SendToComputer(pc, Protocol::commandLines(Protocol::Command::Lock));
            } else if (verb == QStringLiteral("unlock")) {
                core.SendToComputer(pc, Protocol::commandLines(Protocol::Command::Unlock));
            } else if (verb == QStringLiteral("session") && words.size() == 3) {
                const std::optional<Protocol::SessionMode> mode = Protocol::parseMode(words.at(2));
                const QString type =
                    mode == Protocol::SessionMode::Game  ? Protocol::sessionTypeText(Protocol::SessionType::Game)
                    : mode == Protocol::SessionMode::Net ? Protocol::sessionTypeText(Protocol::SessionType::Net)
                    : mode                               ? Protocol::sessionTypeText(Protocol::SessionType::NoLimit)
                                                         : QString();
                done = core.startCashSession(pc, type);
            } else if (verb == QStringLiteral("end")) {
                const Result<Money> paid = core.checkoutAtCounter(pc);
                done = paid ? Result<>::success() : Result<>::failure(paid.error());
                if (paid) {
                    out() << pc << " paid " << paid->toString() << Qt::endl;
                }
            } else {
                continue;
            }
            if (done) {
                out() << "sent " << verb << ' ' << pc << Qt::endl;
            } else {
                out() << "not sent " << verb << ' ' << pc << ": " << done.error() << Qt::endl;
            }
        }
    });
}

struct EnrolmentOptions
{
    QCommandLineOption exportFile{QStringLiteral("export-enrolment"),
                                  QStringLiteral("Enrol the computers named by --computer (a new key for each; one "
                                                 "enrolled before gets a new one and its old file is revoked), "
                                                 "write their enrolment file and end."),
                                  QStringLiteral("FILE")};
    QCommandLineOption computer{QStringLiteral("computer"),
                                QStringLiteral("With --export-enrolment: the computer to enrol (may be repeated)."),
                                QStringLiteral("NAME")};
    QCommandLineOption computerList{QStringLiteral("computer-list"),
                                    QStringLiteral("With --export-enrolment: a file of computer names, one a line "
                                                   "(the room simulator's file)."),
                                    QStringLiteral("LIST")};
    QCommandLineOption revoke{QStringLiteral("revoke"), QStringLiteral("Revoke a computer's enrolment and end."),
                              QStringLiteral("NAME")};
    QList<QCommandLineOption> all() const { return {exportFile, computer, computerList, revoke}; }
};

int manageEnrolment(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("brenvik-server"));
    QCoreApplication::setApplicationVersion(QStringLiteral(BRENVIK_VERSION));
    QCommandLineParser parser;
    const QCommandLineOption dataDir(QStringLiteral("data-dir"), QStringLiteral("Data folder."), QStringLiteral("DIR"));
    const EnrolmentOptions enrolment;
    parser.addOption(dataDir);
    parser.addOptions(enrolment.all());
    CommandLine::process(parser, QCoreApplication::arguments());
    const DataFolder::Result folder = DataFolder::locate(QStringLiteral("server"), parser.value(dataDir));
    if (!folder.ok()) {
        QTextStream(stderr) << folder.error() << Qt::endl;
        return CommandLine::Failure;
    }
    if (parser.isSet(enrolment.revoke)) {
        const QString name = parser.value(enrolment.revoke);
        if (const Result<> revoked = Enrolment::revoke(folder.value(), name); !revoked) {
            QTextStream(stderr) << revoked.error() << Qt::endl;
            return CommandLine::Failure;
        }
        out() << "enrolment of " << name << " revoked" << Qt::endl;
        return CommandLine::Success;
    }
    QStringList computers = parser.values(enrolment.computer);
    if (parser.isSet(enrolment.computerList)) {
        QFile list(parser.value(enrolment.computerList));
        if (!list.open(QIODevice::ReadOnly)) {
            QTextStream(stderr) << QStringLiteral("无法读取 %1：%2").arg(list.fileName(), list.errorString())
                                << Qt::endl;
            return CommandLine::Failure;
        }
        for (const QByteArray& line : list.readAll().split('\n')) {
            if (const QString name = QString::fromUtf8(line).trimmed(); !name.isEmpty()) {
                computers << name;
            }
        }
    }
    if (computers.isEmpty()) {
        QTextStream(stderr) << Enrolment::computerMissingText() << Qt::endl;
        return CommandLine::BadUsage;
    }
    const QString file = parser.value(enrolment.exportFile);
    if (const Result<> written = Enrolment::exportFor(folder.value(), computers, file); !written) {
        QTextStream(stderr) << written.error() << Qt::endl;
        return CommandLine::Failure;
    }
    out() << "enrolment written to " << file << Qt::endl;
    return CommandLine::Success;
}

} // namespace

int main(int argc, char** argv)
{
    DateTime::keepLocalTimeZone();
    if (wantsEnrolmentOnly(argc, argv)) {
        return manageEnrolment(argc, argv);
    }
    // Qt's X11 platform would take "--name" for itself.
    const QString nameOverride = CommandLine::takeOption(argc, argv, "--name");
    if (!CommandLine::asksForHelp(argc, argv) && !CommandLine::hasOption(argc, argv, {"--version", "-v"}) &&
        !Display::available()) {
        QTextStream(stderr) << QStringLiteral("没有图形界面可用：服务端需要在桌面上运行。") << Qt::endl;
        return CommandLine::Failure;
    }
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("brenvik-server"));
    QCoreApplication::setApplicationVersion(QStringLiteral(BRENVIK_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Brenvik网管软件服务器端：计算机列表、计费、会员和远程控制。"));
    const QCommandLineOption dataDir(QStringLiteral("data-dir"), QStringLiteral("Data folder."), QStringLiteral("DIR"));
    const QCommandLineOption name(QStringLiteral("name"), QStringLiteral("Computer name to use."),
                                  QStringLiteral("NAME"));
    const EnrolmentOptions enrolment;
    const QCommandLineOption consoleCommands(QStringLiteral("console-commands"),
                                             QStringLiteral("Take commands for the PCs from standard input."));
    parser.addOptions({dataDir, name, consoleCommands});
    parser.addOptions(enrolment.all());
    CommandLine::process(parser, QCoreApplication::arguments());

    // Nobody would see a box on a screen nobody watches: its text goes to
    // standard error, and a question gets the answer of a closed box.
    QtDialogs boxes;
    ConsoleDialogs consoleMessages;
    Dialogs& dialogs = Display::watched() ? static_cast<Dialogs&>(boxes) : consoleMessages;
    const DataFolder::Result folder = DataFolder::locate(QStringLiteral("server"), parser.value(dataDir));
    if (!folder.ok()) {
        dialogs.message(folder.error(), QStringLiteral("Brenvik网管软件服务端"), Dialogs::Icon::Error,
                        Dialogs::Buttons::Ok);
        return CommandLine::Failure;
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
    auto appOwner =
        std::make_unique<ServerApp>(ServerApp::Platform{clock, dialogs, sound, hostName, launcher, autostart,
                                                        sessionProgram, dataSourceErrors, firstIPv4Address},
                                    ServerApp::Options{folder.value(), QCoreApplication::applicationFilePath(),
                                                       QDir(programDir).filePath(QStringLiteral("bakmora")),
                                                       nameOverride, true, true, nullptr, Display::watched()});
    ServerApp& server = *appOwner;

    switch (server.start()) {
    case ServerApp::Start::AlreadyRunning:
    case ServerApp::Start::LogOnFailed:
        return CommandLine::Failure;
    case ServerApp::Start::Running:
        break;
    }
    ServerCore& core = server.core();
    ServerMain& network = core.network();
    traceNetwork(network, core.computers(), &server);
    TracedRequests tracedRequests(core.clientRequests());
    network.setRequestHandler(&tracedRequests);
    if (parser.isSet(consoleCommands)) {
        takeConsoleCommands(core, &server);
    }

    TerminationSignals stopSignals;
    QObject::connect(&stopSignals, &TerminationSignals::received, &app, [&server] {
        server.endNow();
        // Not quit(): that asks the windows first, and a locked screen refuses.
        QCoreApplication::exit(CommandLine::Success);
    });

    if (network.IPX1().isOpen()) {
        out() << "ready " << network.ComputerName() << " port " << network.IPX1().localSocketNumber() << Qt::endl;
    }
    const int result = QCoreApplication::exec();
    // The core withdraws from the network as it goes.
    appOwner.reset();
    out() << "stopped" << Qt::endl;
    return result;
}
