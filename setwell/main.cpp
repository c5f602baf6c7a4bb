// Setwell: sets up the Client of a café PC, in a window or, for installers
// and scripts, on the command line.
//
//   setwell [--data-dir DIR]                 the window
//   setwell [--data-dir DIR] --import FILE [--unlock-password-file PWFILE]
//                                            enrols the PC with the file that
//                                            Server exported, writes the
//                                            missing settings with defaults
//
// DIR is the Client's data folder. --import needs no display. The PC's
// unlock password (the administrator unlock on the lock screen) is the first
// line of PWFILE; without that option --import asks for it when it runs on a
// terminal, and otherwise leaves the administrator unlock disabled (until
// Server sends the passwords or Setwell's window sets one) and says so.
// Exit codes: 0 when the PC was enrolled or the window saved the settings,
// 1 when the work failed or the window was cancelled, 2 when the command
// line is wrong.
#include "client/ClientSettings.h"
#include "common/CommandLine.h"
#include "common/DataFolder.h"
#include "common/PasswordHash.h"
#include "common/Registry.h"
#include "common/dialogs/QtDialogs.h"
#include "setwell/SetwellDefaults.h"
#include "setwell/TfrmSetwell.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include <memory>
#include <optional>
#include <termios.h>
#include <unistd.h>

using namespace brenvik;

namespace {

QTextStream& err()
{
    static QTextStream stream(stderr);
    return stream;
}

// The command-line mode needs no display; it is told apart before the
// application object exists.
bool wantsConsole(int argc, char** argv)
{
    return CommandLine::hasOption(argc, argv, {"--import", "--unlock-password-file", "--version", "-v"}) ||
           CommandLine::asksForHelp(argc, argv);
}

bool hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// One line typed on the terminal without showing it (echo goes off before
// the prompt shows, so that nothing typed after it is echoed).
QString readHidden(const QString& prompt)
{
    termios saved{};
    const bool hidden = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (hidden) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    err() << prompt << Qt::flush;
    QTextStream in(stdin);
    const QString line = in.readLine();
    if (hidden) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    }
    err() << Qt::endl;
    return line;
}

// The unlock password to set: from the file, typed on the terminal, or none.
// Nothing (no value) when the import must stop; the reason is written.
std::optional<QString> unlockPassword(const QString& passwordFile, const QString& dataFolder)
{
    if (!passwordFile.isEmpty()) {
        QFile file(passwordFile);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            err() << QStringLiteral("没有登记：无法读取解锁密码文件 %1：%2")
                         .arg(QDir::toNativeSeparators(passwordFile), file.errorString())
                  << Qt::endl;
            return std::nullopt;
        }
        const QString password = QString::fromUtf8(file.readLine()).remove(u'\n').remove(u'\r');
        if (password.isEmpty()) {
            err() << QStringLiteral("没有登记：解锁密码文件 %1 的第一行是空的。")
                         .arg(QDir::toNativeSeparators(passwordFile))
                  << Qt::endl;
            return std::nullopt;
        }
        return password;
    }
    // A script without a terminal is not asked; a PC that has one keeps it.
    if (!isatty(STDIN_FILENO)) {
        return QString();
    }
    const QString settingsFile = DataFolder::registryFile(dataFolder);
    if (QFile::exists(settingsFile) &&
        ClientSettings::passwordSet(Registry(settingsFile), ClientSettings::Password::Unlock)) {
        return QString();
    }
    const QString first =
        readHidden(QStringLiteral("计算机解锁密码（管理员在锁定屏幕上解除锁定时用，直接回车则不设置）："));
    if (first.isEmpty()) {
        return QString();
    }
    if (readHidden(QStringLiteral("再输入一次：")) != first) {
        err() << QStringLiteral("没有登记：两次输入的解锁密码不同。") << Qt::endl;
        return std::nullopt;
    }
    return first;
}

int runImport(const QString& enrolmentFile, const QString& dataFolder, const QString& passwordFile)
{
    const std::optional<QString> password = unlockPassword(passwordFile, dataFolder);
    if (!password) {
        return CommandLine::Failure;
    }
    QString hash;
    if (!password->isEmpty()) {
        hash = PasswordHash::hash(*password);
        if (hash.isEmpty()) {
            err() << QStringLiteral("没有登记：无法保存解锁密码（系统内存不足）。") << Qt::endl;
            return CommandLine::Failure;
        }
    }
    const SetwellDefaults::Enrolled enrolled = SetwellDefaults::enrol(enrolmentFile, dataFolder, hash);
    if (!enrolled.ok) {
        err() << QStringLiteral("没有登记：") << enrolled.error << Qt::endl;
        return CommandLine::Failure;
    }
    QTextStream out(stdout);
    const QString defaults = enrolled.defaults.isEmpty()
                                 ? QStringLiteral("设置已经齐全")
                                 : QStringLiteral("写入默认设置 %1 项").arg(enrolled.defaults.size());
    const QString unlock = enrolled.unlockPasswordSet
                               ? QStringLiteral("已设置计算机解锁密码")
                               : QStringLiteral("未设置计算机解锁密码，管理员不能在锁定屏幕上解除锁定"
                                                "（用 --unlock-password-file 设置，或由服务器下发密码）");
    out << QStringLiteral("已登记到服务器：%1；%2；%3。")
               .arg(QDir::toNativeSeparators(enrolled.keyFile), defaults, unlock)
        << Qt::endl;
    return CommandLine::Success;
}

} // namespace

int main(int argc, char** argv)
{
    const bool console = wantsConsole(argc, argv);
    if (!console && !hasDisplay()) {
        QTextStream(stderr) << QStringLiteral("没有图形界面可用：请在桌面上运行 setwell，或用 --import FILE 登记本机。")
                            << Qt::endl;
        return CommandLine::Failure;
    }
    std::unique_ptr<QCoreApplication> app;
    if (console) {
        app = std::make_unique<QCoreApplication>(argc, argv);
    } else {
        app = std::make_unique<QApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("setwell"));
    QCoreApplication::setApplicationVersion(QStringLiteral(BRENVIK_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(TfrmSetwell::title());
    const QCommandLineOption dataDir(QStringLiteral("data-dir"), QStringLiteral("The Client's data folder."),
                                     QStringLiteral("DIR"));
    const QCommandLineOption import(
        QStringLiteral("import"),
        QStringLiteral("Enrol this PC with the enrolment file Server exported, write the missing settings and end."),
        QStringLiteral("FILE"));
    const QCommandLineOption passwordFile(
        QStringLiteral("unlock-password-file"),
        QStringLiteral("With --import: the PC's unlock password (the administrator unlock on the lock screen) is the "
                       "first line of PWFILE. Without it --import asks on a terminal, and otherwise leaves the "
                       "administrator unlock disabled."),
        QStringLiteral("PWFILE"));
    parser.addOptions({dataDir, import, passwordFile});
    CommandLine::process(parser, QCoreApplication::arguments());
    if (parser.isSet(passwordFile) && !parser.isSet(import)) {
        err() << QStringLiteral("--unlock-password-file 只能和 --import 一起用。") << Qt::endl;
        return CommandLine::BadUsage;
    }

    const DataFolder::Result folder = DataFolder::locate(QStringLiteral("client"), parser.value(dataDir));
    if (!folder.ok()) {
        err() << folder.error() << Qt::endl;
        return CommandLine::Failure;
    }
    if (console) {
        return runImport(parser.value(import), folder.value(), parser.value(passwordFile));
    }

    Registry registry(DataFolder::registryFile(folder.value()));
    QtDialogs dialogs;
    dialogs.setDescription(TfrmSetwell::title());
    if (!TfrmSetwell::admit(registry, dialogs)) {
        return CommandLine::Failure;
    }
    TfrmSetwell window(registry, folder.value(), dialogs);
    window.setNotice(registry.status() == Registry::Status::Ok ? QString() : registry.problem());
    window.show();
    return window.exec() == QDialog::Accepted ? CommandLine::Success : CommandLine::Failure;
}
