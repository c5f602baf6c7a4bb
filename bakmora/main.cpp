// Bakmora: backs up and restores the data source of Server (the one its
// settings name), in a window or, for scripts, on the command line.
//
//   bakmora [--data-dir DIR]                          the window
//   bakmora [--data-dir DIR] --backup                 prints the back-up made
//   bakmora [--data-dir DIR] --restore FILE --yes     restores FILE
//
// DIR is Server's data folder. The command-line modes exit with 0 on
// success, 1 when the work failed and 2 when the command line is wrong.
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

#include <memory>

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

// The command-line modes need no display; they are told apart before the
// application object exists.
bool wantsConsole(int argc, char** argv)
{
    return CommandLine::hasOption(argc, argv, {"--backup", "--restore"}) || CommandLine::asksForHelp(argc, argv);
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
    std::unique_ptr<QCoreApplication> app;
    if (console) {
        app = std::make_unique<QCoreApplication>(argc, argv);
    } else {
        app = std::make_unique<QApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("bakmora"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("数据备份"));
    parser.addHelpOption();
    const QCommandLineOption dataDir(QStringLiteral("data-dir"), QStringLiteral("Server's data folder."),
                                     QStringLiteral("DIR"));
    const QCommandLineOption backup(QStringLiteral("backup"),
                                    QStringLiteral("Make a back-up, print its file and end."));
    const QCommandLineOption restore(QStringLiteral("restore"),
                                     QStringLiteral("Restore the data from FILE (needs --yes) and end."),
                                     QStringLiteral("FILE"));
    const QCommandLineOption yes(QStringLiteral("yes"), QStringLiteral("Confirm the restore."));
    parser.addOptions({dataDir, backup, restore, yes});
    if (!parser.parse(QCoreApplication::arguments())) {
        err() << parser.errorText() << Qt::endl;
        return Misused;
    }
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))) {
        parser.showHelp(Success);
    }
    if (!parser.positionalArguments().isEmpty() || (parser.isSet(backup) && parser.isSet(restore)) ||
        (console && !parser.isSet(backup) && !parser.isSet(restore)) ||
        (parser.isSet(restore) && parser.value(restore).isEmpty())) {
        err() << QStringLiteral("用法：bakmora [--data-dir DIR] [--backup | --restore FILE --yes]") << Qt::endl;
        return Misused;
    }

    const DataFolder::Result folder = DataFolder::locate(QStringLiteral("server"), parser.value(dataDir));
    if (!folder.ok()) {
        err() << folder.error() << Qt::endl;
        return Failed;
    }
    const Registry registry(DataFolder::registryFile(folder.value()));
    const QString problem = registry.status() == Registry::Status::Ok ? QString() : registry.problem();
    const DataSourceSettings settings = DataSourceSettings::load(registry, folder.value());
    const SystemClock clock;

    if (console) {
        BackupJob job(settings, folder.value(), clock);
        return runConsole(job, parser.value(restore), parser.isSet(backup), parser.isSet(yes), problem);
    }

    QtDialogs dialogs;
    TfrmBakmora window(settings, folder.value(), clock, dialogs);
    window.setNotice(problem);
    window.show();
    return QCoreApplication::exec();
}
