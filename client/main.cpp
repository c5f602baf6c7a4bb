// Client: the program on every café PC. The composition root: the platform
// services, then the core, then the windows handed the core.
//
//   brenvik-client [--data-dir DIR] [--name NAME]
//   brenvik-client /InitEnv
//
// Besides its windows it writes a line on standard output for what happens
// ("ready NAME", "locked", "unlocked", "mode MODE", "stopped"), for the log
// and for tests that drive the program from outside. Without a display that
// anyone can see (the offscreen platform) its messages go to standard error
// instead of boxes. Exit codes: 0 when it ran and ended, 1 when it could not
// start (never set up, already running, no usable data folder, no display),
// 2 when the command line is wrong.
#include "client/ClientCore.h"
#include "client/ClientMessenger.h"
#include "client/ClientPlugins.h"
#include "client/DriverCodes.h"
#include "client/ui/ClientTray.h"
#include "client/ui/TbutForm.h"
#include "client/ui/TfrmHis.h"
#include "client/ui/TfrmLockedOnMeLea.h"
#include "client/ui/TfrmModPass.h"
#include "client/ui/TfrmReceive.h"
#include "client/ui/TfrmSendMessage.h"
#include "client/ui/TfrmShutDown.h"
#include "common/Clock.h"
#include "common/CommandLine.h"
#include "common/DataFolder.h"
#include "common/Registry.h"
#include "common/TerminationSignals.h"
#include "common/dialogs/ConsoleDialogs.h"
#include "common/dialogs/Display.h"
#include "common/dialogs/QtDialogs.h"
#include "common/platform/AccountCommand.h"
#include "common/platform/DeviceChannel.h"
#include "common/platform/LinuxAutostart.h"
#include "common/platform/LinuxHostName.h"
#include "common/platform/LinuxLauncher.h"
#include "common/platform/LinuxPower.h"
#include "common/platform/LinuxProcessList.h"
#include "common/platform/LinuxSoundPlayer.h"
#include "common/platform/LinuxSystemFigures.h"
#include "common/platform/LinuxSystemTime.h"
#include "common/platform/LinuxVolume.h"
#include "common/platform/ProcessCommandRunner.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCursor>
#include <QDir>
#include <QLockFile>
#include <QScreen>
#include <QTextStream>
#include <QTimer>

#include <memory>

using namespace brenvik;

namespace {

const QString InitEnv = QStringLiteral("/InitEnv");

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Parks the mouse at the right edge of the screen ("/InitEnv" alone).
int parkMouse()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QCursor::setPos(screen->geometry().width() - 5, 401);
    }
    return CommandLine::Success;
}

} // namespace

int main(int argc, char** argv)
{
    // Qt's X11 platform would take "--name" for itself.
    const QString nameOverride = CommandLine::takeOption(argc, argv, "--name");
    const bool console =
        CommandLine::asksForHelp(argc, argv) || CommandLine::hasOption(argc, argv, {"--version", "-v"});
    if (!console && !Display::available()) {
        QTextStream(stderr) << QStringLiteral("没有图形界面可用：客户端需要在桌面上运行。") << Qt::endl;
        return CommandLine::Failure;
    }
    std::unique_ptr<QCoreApplication> app;
    if (console) {
        app = std::make_unique<QCoreApplication>(argc, argv);
    } else {
        app = std::make_unique<QApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("brenvik-client"));
    QCoreApplication::setApplicationVersion(QStringLiteral(BRENVIK_VERSION));

    if (!console && QCoreApplication::arguments().size() == 2 && QCoreApplication::arguments().at(1) == InitEnv) {
        return parkMouse();
    }

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("网络管理客户端：锁定本机直到服务器开始计费或会员登录，执行服务器的命令。\n"
                       "/InitEnv 单独使用时只把鼠标停在屏幕右边然后结束。"));
    const QCommandLineOption dataDir(QStringLiteral("data-dir"),
                                     QStringLiteral("The data folder (settings, room.key, Event.Log)."),
                                     QStringLiteral("DIR"));
    const QCommandLineOption name(QStringLiteral("name"), QStringLiteral("The computer name instead of the host name."),
                                  QStringLiteral("NAME"));
    const QCommandLineOption programsAs(
        QStringLiteral("programs-as"),
        QStringLiteral("The account the customer's programs and documents are started as (through sudo), when the "
                       "Client runs under an account of its own."),
        QStringLiteral("ACCOUNT"));
    parser.addOptions({dataDir, name, programsAs});
    parser.addPositionalArgument(InitEnv, QStringLiteral("Alone: park the mouse and end."),
                                 QStringLiteral("[/InitEnv]"));
    CommandLine::process(parser, QCoreApplication::arguments(), 1);
    if (!parser.positionalArguments().isEmpty() && parser.positionalArguments().constFirst() != InitEnv) {
        QTextStream(stderr)
            << QCoreApplication::applicationName() << ": "
            << QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().constFirst()) << Qt::endl
            << Qt::endl
            << parser.helpText();
        return CommandLine::BadUsage;
    }
    const QString customerAccount = parser.value(programsAs);
    if (parser.isSet(programsAs) && !AccountCommand::validAccount(customerAccount)) {
        QTextStream(stderr)
            << QCoreApplication::applicationName() << ": "
            << QStringLiteral("'%1' is not an account the customer's programs can run as.").arg(customerAccount)
            << Qt::endl;
        return CommandLine::BadUsage;
    }
    QApplication::setQuitOnLastWindowClosed(false);

    // The shell guard is the first thing opened.
    DeviceChannel devices;
    QtDialogs boxes;
    ConsoleDialogs consoleMessages;
    Dialogs& dialogs = !Display::watched() ? static_cast<Dialogs&>(consoleMessages) : boxes;

    const DataFolder::Result folder = DataFolder::locate(QStringLiteral("client"), parser.value(dataDir));
    if (!folder.ok()) {
        dialogs.message(folder.error(), QStringLiteral("错误"), Dialogs::Icon::Error, Dialogs::Buttons::Ok);
        return CommandLine::Failure;
    }
    // One Client per data folder.
    QLockFile instance(QDir(folder.value()).filePath(QStringLiteral("client.lock")));
    instance.setStaleLockTime(0);
    if (!instance.tryLock(0)) {
        dialogs.message(QStringLiteral("客户机已经在运行中了."), QStringLiteral("提示"), Dialogs::Icon::Warning,
                        Dialogs::Buttons::Ok);
        return CommandLine::Failure;
    }
    devices.control(DriverCodes::shellGuard(), DriverCodes::ShellGuardStart);

    SystemClock clock;
    LinuxSoundPlayer sound;
    ProcessCommandRunner runner;
    LinuxPower power(runner);
    LinuxHostName hostName(runner);
    LinuxSystemTime systemTime(runner);
    LinuxVolume volume(runner);
    // Under an account of its own, the Client starts and ends the customer's
    // programs as the customer.
    LinuxProcessList processes(customerAccount, runner);
    LinuxLauncher launcher(customerAccount);
    LinuxAutostart autostart;
    LinuxSystemFigures figures;
    Registry registry(DataFolder::registryFile(folder.value()));
    const QString programDir = QCoreApplication::applicationDirPath();
    // Started again at the next log-in as it was started now.
    QStringList arguments = QCoreApplication::arguments().mid(1);
    if (!nameOverride.isEmpty()) {
        arguments << QStringLiteral("--name") << nameOverride;
    }

    ClientCore core(ClientCore::Services{clock, dialogs, sound, power, hostName, systemTime, volume, processes,
                                         launcher, devices, autostart, figures},
                    registry,
                    ClientCore::Options{folder.value(), QCoreApplication::applicationFilePath(), arguments,
                                        QDir(programDir).filePath(QStringLiteral("upswap")), nameOverride,
                                        QDir(programDir).filePath(QStringLiteral("setwell")),
                                        RecentDocuments::defaultFile(), ClientPlugins::programFolder(),
                                        customerAccount});
    QObject::connect(&core, &ClientCore::ready, &core,
                     [&core] { out() << "ready " << core.messenger().OwnName() << Qt::endl; });
    QObject::connect(&core, &ClientCore::lockChanged, &core,
                     [](bool locked) { out() << (locked ? "locked" : "unlocked") << Qt::endl; });
    QObject::connect(&core, &ClientCore::sessionModeChanged, &core,
                     [](const QString& mode) { out() << "mode " << mode << Qt::endl; });

    // A stop asked for during the start-up is carried out once the loop runs.
    TerminationSignals stopSignals;
    QObject::connect(&stopSignals, &TerminationSignals::received, &core, [&core] {
        core.shutdown();
        // Not quit(): that asks the windows first, and a locked screen refuses.
        QCoreApplication::exit(CommandLine::Success);
    });

    TbutForm desktop(core, dialogs);
    TfrmLockedOnMeLea lockScreen(core);
    TfrmReceive inbox(core);
    // The dialogs that live as long as Client; the history viewer and the
    // shut-down dialog are made for each use (TfrmHis::run, TfrmShutDown::run).
    TfrmSendMessage sendMessage(core, dialogs, inbox);
    TfrmModPass cardPassword(core, dialogs);
    QObject::connect(&lockScreen, &TfrmLockedOnMeLea::shutDownRequested, &core,
                     [&core, &dialogs, &lockScreen] { TfrmShutDown::run(core, dialogs, &lockScreen); });
    QObject::connect(&inbox, &TfrmReceive::sendRequested, &sendMessage, &TfrmSendMessage::showInFront);
    // The tray comes with the inbox; its commands run on the desktop.
    ClientTray tray(core);
    desktop.setTray(tray);
    QObject::connect(&desktop, &TbutForm::exitRequested, &core, [] {
        // Ending the loop outright: quit() would first ask every window, and
        // the lock screen refuses while it is locked.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(CommandLine::Success); });
    });
    QObject::connect(&desktop, &TbutForm::inboxRequested, &inbox, &TfrmReceive::showInFront);
    QObject::connect(&desktop, &TbutForm::sendMessageRequested, &sendMessage, &TfrmSendMessage::showInFront);
    QObject::connect(&desktop, &TbutForm::cardPasswordRequested, &cardPassword, &TfrmModPass::execute);
    QObject::connect(&desktop, &TbutForm::historyRequested, &desktop,
                     [&core, &desktop] { TfrmHis::run(core, &desktop); });
    QObject::connect(&desktop, &TbutForm::shutDownRequested, &desktop,
                     [&core, &dialogs, &desktop] { TfrmShutDown::run(core, dialogs, &desktop); });
    if (!core.create()) {
        dialogs.message(core.startupError(), core.applicationTitle(), Dialogs::Icon::Information, Dialogs::Buttons::Ok);
        return CommandLine::Failure;
    }
    desktop.loadPlugins();
    tray.show();
    if (!desktop.HeadlessMode()) {
        desktop.show();
        lockScreen.raise();
    }

    const int result = QCoreApplication::exec();
    core.shutdown();
    out() << "stopped" << Qt::endl;
    return result;
}
