// Bakmora: backs up and restores the data source of Server (the one its
// settings name), in a window or, for scripts, on the command line.
//
//   bakmora [--data-dir DIR]                          the window
//   bakmora [--data-dir DIR] --backup                 prints the back-up made
//   bakmora [--data-dir DIR] --restore FILE --yes     restores FILE
//   bakmora --help | --version
//
// DIR is Server's data folder. Exit codes: 0 done, 1 the work (or starting
// the window) failed, 2 the command line is wrong. Errors go to standard
// error; in the window mode they are also shown in a box when a window can
// be seen at all, and never wait on a box nobody can see.
#include "bakmora/BackupJob.h"
#include "bakmora/TfrmBakmora.h"
#include "common/Clock.h"
#include "common/CommandLine.h"
#include "common/DataFolder.h"
#include "common/Registry.h"
#include "common/db/DataSourceSettings.h"
#include "common/dialogs/QtDialogs.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include <cstdlib>
#include <memory>
#include <optional>

using namespace brenvik;

namespace {

enum ExitCode
{
    Success = 0,
    Failed = 1,
    Misused = 2
};

QTextStream& err()
{
    static QTextStream stream(stderr);
    return stream;
}

// The command-line modes (and the help and version texts) need no display;
// they are told apart before the application object exists.
bool wantsConsole(int argc, char** argv)
{
    return CommandLine::hasOption(argc, argv, {"--backup", "--restore", "--version", "-v"}) ||
           CommandLine::asksForHelp(argc, argv);
}

// Whether Qt can reach a display for the window. Without one it would abort
// before main() could say why.
bool displayReachable(int argc, char** argv)
{
    const auto isSet = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != 0;
    };
    return isSet("QT_QPA_PLATFORM") || isSet("DISPLAY") || isSet("WAYLAND_DISPLAY") ||
           CommandLine::hasOption(argc, argv, {"-platform", "--platform"});
}

// Whether a window or a box of this process can be seen by anyone.
bool windowsCanBeSeen()
{
    const QString platform = QGuiApplication::platformName();
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr &&
           platform != QStringLiteral("offscreen") && platform != QStringLiteral("minimal");
}

// An error before the work or the window starts: on standard error, and in
// a box when the window mode runs where boxes can be seen. Returns the exit code.
int startUpError(const QString& text, ExitCode code)
{
    err() << text << Qt::endl;
    if (windowsCanBeSeen()) {
        QtDialogs dialogs;
        dialogs.message(text, QStringLiteral("数据备份"), Dialogs::Icon::Error, Dialogs::Buttons::Ok);
    }
    return code;
}

struct Options
{
    QCommandLineOption dataDir{QStringLiteral("data-dir"),
                               QStringLiteral("Server's data folder (else $BRENVIK_HOME/server, else "
                                              "~/.local/share/brenvik/server); made when missing."),
                               QStringLiteral("DIR")};
    QCommandLineOption backup{
        QStringLiteral("backup"),
        QStringLiteral("Back up the data source into the folder \"backups\" of the data folder, print "
                       "the back-up file and end.")};
    QCommandLineOption restore{QStringLiteral("restore"),
                               QStringLiteral("Restore the data source from the back-up FILE and end; needs --yes. "
                                              "The data it replaces is backed up first."),
                               QStringLiteral("FILE")};
    QCommandLineOption yes{QStringLiteral("yes"), QStringLiteral("Confirm --restore.")};
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Print this help and end.")};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                               QStringLiteral("Print the version and end.")};
};

// Reads the command line. Returns the exit code when the program ends here:
// after the help or the version text (0) or a wrong command line (2).
std::optional<int> parseCommandLine(QCommandLineParser& parser, const Options& options, bool console)
{
    parser.setApplicationDescription(
        QStringLiteral("Backs up and restores the data source that Server's settings name. Without --backup "
                       "or --restore it opens its window.\n"
                       "Exit codes: 0 done, 1 failed, 2 wrong command line."));
    parser.addOptions({options.dataDir, options.backup, options.restore, options.yes, options.help, options.version});
    if (!parser.parse(QCoreApplication::arguments())) {
        return startUpError(parser.errorText(), Misused);
    }
    if (parser.isSet(options.help)) {
        QTextStream(stdout) << parser.helpText();
        return Success;
    }
    if (parser.isSet(options.version)) {
        QTextStream(stdout) << QCoreApplication::applicationName() << u' ' << QCoreApplication::applicationVersion()
                            << Qt::endl;
        return Success;
    }
    const bool both = parser.isSet(options.backup) && parser.isSet(options.restore);
    const bool neither = !parser.isSet(options.backup) && !parser.isSet(options.restore);
    const bool noFile = parser.isSet(options.restore) && parser.value(options.restore).isEmpty();
    if (!parser.positionalArguments().isEmpty() || both || noFile || (console && neither)) {
        return startUpError(QStringLiteral("用法：bakmora [--data-dir DIR] [--backup | --restore FILE --yes]"),
                            Misused);
    }
    return std::nullopt;
}

int runConsole(BackupJob& job, const QString& restoreFile, bool backup, bool confirmed, const QString& problem)
{
    QTextStream out(stdout);
    if (!job.supported()) {
        err() << job.unsupportedMessage() << Qt::endl;
        return Failed;
    }
    if (backup) {
        if (!problem.isEmpty()) {
            err() << problem << Qt::endl;
        }
        const BackupJob::Result result = job.backup();
        if (!result.ok) {
            err() << QStringLiteral("备份失败：") << result.error << Qt::endl;
            return Failed;
        }
        out << QDir::toNativeSeparators(result.file) << Qt::endl;
        return Success;
    }
    if (!confirmed) {
        err() << QStringLiteral("恢复将用所选备份替换当前数据：请加上 --yes 确认。") << Qt::endl;
        return Misused;
    }
    if (!problem.isEmpty()) {
        // Settings that could not be read may name the wrong data source.
        err() << problem << Qt::endl << QStringLiteral("没有恢复。") << Qt::endl;
        return Failed;
    }
    const BackupJob::Result result = job.restore(restoreFile);
    if (!result.safetyFile.isEmpty()) {
        err() << QStringLiteral("恢复前的数据保存在 ") << QDir::toNativeSeparators(result.safetyFile) << Qt::endl;
    }
    if (!result.ok) {
        err() << QStringLiteral("恢复失败：") << result.error << Qt::endl;
        return Failed;
    }
    out << QStringLiteral("已恢复：") << QDir::toNativeSeparators(result.file) << Qt::endl;
    return Success;
}

} // namespace

int main(int argc, char** argv)
{
    const bool console = wantsConsole(argc, argv);
    if (!console && !displayReachable(argc, argv)) {
        err() << QStringLiteral("没有可用的图形显示（DISPLAY 未设置）：只能使用 --backup 或 --restore。") << Qt::endl;
        return Failed;
    }
    std::unique_ptr<QCoreApplication> app;
    if (console) {
        app = std::make_unique<QCoreApplication>(argc, argv);
    } else {
        app = std::make_unique<QApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("bakmora"));
    QCoreApplication::setApplicationVersion(QStringLiteral(BRENVIK_VERSION));

    QCommandLineParser parser;
    const Options options;
    if (const std::optional<int> ended = parseCommandLine(parser, options, console)) {
        return *ended;
    }

    const DataFolder::Result folder = DataFolder::locate(QStringLiteral("server"), parser.value(options.dataDir));
    if (!folder.ok()) {
        return startUpError(folder.error(), Failed);
    }
    const Registry registry(DataFolder::registryFile(folder.value()));
    const QString problem = registry.status() == Registry::Status::Ok ? QString() : registry.problem();
    const DataSourceSettings settings = DataSourceSettings::load(registry, folder.value());
    const SystemClock clock;

    if (console) {
        BackupJob job(settings, folder.value(), clock);
        return runConsole(job, parser.value(options.restore), parser.isSet(options.backup), parser.isSet(options.yes),
                          problem);
    }

    QtDialogs dialogs;
    TfrmBakmora window(settings, folder.value(), clock, dialogs);
    window.setNotice(problem);
    window.show();
    return QCoreApplication::exec();
}
