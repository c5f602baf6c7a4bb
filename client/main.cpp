// Client: the program on every café PC.
//
//   brenvik-client [--data-dir DIR] [--name NAME]
//   brenvik-client /InitEnv
//
// Besides its windows it writes a line on standard output for what happens
// ("ready NAME", "locked", "unlocked", "mode MODE", "stopped"), for the log
// and for tests that drive the program from outside.
#include "client/ClientMessenger.h"
#include "client/ui/TbutForm.h"
#include "client/ui/TfrmLockedOnMeLea.h"
#include "common/Clock.h"
#include "common/DataFolder.h"
#include "common/Registry.h"
#include "common/TerminationSignals.h"
#include "common/dialogs/QtDialogs.h"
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

using namespace brenvik;

namespace {

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("brenvik-client"));
    QCoreApplication::setApplicationVersion(QStringLiteral(BRENVIK_VERSION));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("网络管理客户端"));
    QApplication::setQuitOnLastWindowClosed(false);

    // The shell guard is the first thing opened.
    DeviceChannel devices;

    // "/InitEnv" alone: park the mouse at the right edge and end.
    if (QCoreApplication::arguments().size() == 2 &&
        QCoreApplication::arguments().at(1) == QStringLiteral("/InitEnv")) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QCursor::setPos(screen->geometry().width() - 5, 401);
        }
        return 0;
    }

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("网络管理客户端"));
    parser.addHelpOption();
    const QCommandLineOption dataDir(QStringLiteral("data-dir"), QStringLiteral("Data folder."), QStringLiteral("DIR"));
    const QCommandLineOption name(QStringLiteral("name"), QStringLiteral("Computer name to use."),
                                  QStringLiteral("NAME"));
    parser.addOptions({dataDir, name});
    parser.process(app);

    QtDialogs dialogs;
    const DataFolder::Result folder = DataFolder::locate(QStringLiteral("client"), parser.value(dataDir));
    if (!folder.ok()) {
        dialogs.message(folder.error(), QStringLiteral("错误"), Dialogs::Icon::Error, Dialogs::Buttons::Ok);
        return 1;
    }
    // One Client per data folder.
    QLockFile instance(QDir(folder.value()).filePath(QStringLiteral("client.lock")));
    instance.setStaleLockTime(0);
    if (!instance.tryLock(0)) {
        dialogs.message(QStringLiteral("客户机已经在运行中了."), QStringLiteral("提示"), Dialogs::Icon::Warning,
                        Dialogs::Buttons::Ok);
        return 1;
    }
    devices.control(QStringLiteral("vexaria.vxd"), 1);

    SystemClock clock;
    LinuxSoundPlayer sound;
    ProcessCommandRunner runner;
    LinuxPower power(runner);
    LinuxHostName hostName(runner);
    LinuxSystemTime systemTime(runner);
    LinuxVolume volume(runner);
    LinuxProcessList processes;
    LinuxLauncher launcher;
    LinuxAutostart autostart;
    LinuxSystemFigures figures;
    Registry registry(DataFolder::registryFile(folder.value()));
    const QString programDir = QCoreApplication::applicationDirPath();

    auto window = std::make_unique<TbutForm>(
        TbutForm::Services{clock, dialogs, sound, power, hostName, systemTime, volume, processes, launcher, devices,
                           autostart, figures},
        registry,
        TbutForm::Options{folder.value(), QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1),
                          QDir(programDir).filePath(QStringLiteral("upswap")), parser.value(name)});
    if (!window->create()) {
        return 0;
    }
    TbutForm& form = *window;
    QObject::connect(&form.messenger(), &ClientMessenger::synchronized, &form,
                     [&form] { out() << "ready " << form.messenger().OwnName() << Qt::endl; });
    QObject::connect(&form.lockWindow(), &TfrmLockedOnMeLea::lockChanged, &form,
                     [](bool locked) { out() << (locked ? "locked" : "unlocked") << Qt::endl; });
    QObject::connect(&form, &TbutForm::sessionModeChanged, &form,
                     [](const QString& mode) { out() << "mode " << mode << Qt::endl; });
    if (form.lockWindow().LockActive()) {
        out() << "locked" << Qt::endl;
    }
    if (!form.HeadlessMode()) {
        form.show();
        form.lockWindow().raise();
    }

    TerminationSignals stopSignals;
    QObject::connect(&stopSignals, &TerminationSignals::received, &app, [&form] {
        form.shutdown();
        // Not quit(): that asks the windows first, and a locked screen refuses.
        QCoreApplication::exit(0);
    });
    const int result = QCoreApplication::exec();
    window.reset();
    out() << "stopped" << Qt::endl;
    return result;
}
