// The command line of the real program: what its modes, the help and the
// version print, and the exit codes (0 done, 1 failed, 2 wrong command
// line), also when the window cannot start where nobody would see it.
#include "common/Clock.h"
#include "common/DataFolder.h"
#include "common/Registry.h"
#include "common/db/DataSourceSettings.h"
#include "tests/bakmora/CafeData.h"
#include "tests/fakes/TestClock.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace brenvik {
namespace {

using test::CafeData;

// What one run of the program produced.
struct Outcome
{
    // Stays -1 when the program timed out or did not exit normally; err then carries a message of
    // the test's own.
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs bakmora on the data folder, on the offscreen platform; childSetup
// runs in the child before the program starts, environment may change what
// the program finds in its environment.
Outcome bakmora(const QString& dataFolder, const QStringList& arguments, const std::function<void()>& childSetup = {},
                const std::function<void(QProcessEnvironment&)>& environmentChange = {})
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the window mode start without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Removed so that the environment of whoever runs the tests does not reach the program through
    // this variable.
    environment.remove(QStringLiteral("BRENVIK_HOME"));
    if (environmentChange) {
        // Runs after the two changes above, so a case can undo them, as the case without any
        // display does.
        environmentChange(environment);
    }
    process.setProcessEnvironment(environment);
    if (childSetup) {
        // On Unix the modifier runs in the child after the fork and before the program is
        // executed, so limits set there bind only the program.
        process.setChildProcessModifier(childSetup);
    }
    // An empty dataFolder passes no --data-dir at all, as help and version need.
    const QStringList folder =
        dataFolder.isEmpty() ? QStringList() : QStringList{QStringLiteral("--data-dir"), dataFolder};
    process.start(QStringLiteral(BAKMORA_PROGRAM), folder + arguments);
    Outcome run;
    // Waits up to two minutes; on a timeout or a crash the process is killed and reaped, and the
    // outcome keeps exit code -1.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        run.err = QStringLiteral("bakmora did not end normally");
        return run;
    }
    run.exitCode = process.exitCode();
    // Trimmed, so the output of --backup compares directly as a file path.
    run.out = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    run.err = QString::fromUtf8(process.readAllStandardError()).trimmed();
    return run;
}

DataSourceSettings settingsOf(const QString& dataFolder)
{
    // Reads the data source settings from the registry file of that data folder.
    const Registry registry(DataFolder::registryFile(dataFolder));
    return DataSourceSettings::load(registry, dataFolder);
}

QStringList backupFilesOf(const QString& dataFolder)
{
    // Regular and hidden files of the backups subfolder, by name; a missing folder gives an empty
    // list.
    return QDir(QDir(dataFolder).filePath(QStringLiteral("backups"))).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

class CommandLineTest : public ::testing::Test
{
protected:
    DataSourceSettings settings() const { return settingsOf(m_dir.path()); }
    QStringList backupFiles() const { return backupFilesOf(m_dir.path()); }

    test::TempDir m_dir;
};

TEST_F(CommandLineTest, BackupPrintsItsFileAndRestoreWantsConfirmation)
{
    // Stays open through every run of the program, as Server's connection would.
    CafeData server(settings());
    server.addVisits(20, QStringLiteral("backed-up"));
    const QStringList atBackup = server.visits();

    const Outcome backup = bakmora(m_dir.path(), {QStringLiteral("--backup")});
    ASSERT_EQ(backup.exitCode, 0) << backup.err.toStdString();
    const QFileInfo file(backup.out);
    EXPECT_TRUE(file.isFile()) << backup.out.toStdString();
    EXPECT_EQ(file.absolutePath(), m_dir.filePath(QStringLiteral("backups")));
    // The file holds exactly the data of the moment of the back-up.
    EXPECT_EQ(CafeData::visitsInFile(file.absoluteFilePath()), atBackup);

    server.retag(QStringLiteral("backed-up"), QStringLiteral("changed"));
    const QStringList changed = server.visits();

    // Without --yes a restore must be refused as a wrong command line, name the missing option,
    // and leave both the data and the back-up folder as they were.
    const Outcome unconfirmed = bakmora(m_dir.path(), {QStringLiteral("--restore"), file.absoluteFilePath()});
    EXPECT_EQ(unconfirmed.exitCode, 2);
    EXPECT_TRUE(unconfirmed.err.contains(QStringLiteral("--yes"))) << unconfirmed.err.toStdString();
    EXPECT_EQ(server.visits(), changed);
    EXPECT_EQ(backupFiles().size(), 1);

    const Outcome restore =
        bakmora(m_dir.path(), {QStringLiteral("--restore"), file.absoluteFilePath(), QStringLiteral("--yes")});
    ASSERT_EQ(restore.exitCode, 0) << restore.err.toStdString();
    EXPECT_EQ(server.visits(), atBackup);
    // The data it replaced was kept.
    const QStringList files = backupFiles();
    ASSERT_EQ(files.size(), 2);
    // Besides the back-up, exactly one safety copy whose name ends in -before-restore.db.
    EXPECT_TRUE(files.filter(QStringLiteral("-before-restore.db")).size() == 1) << files.join(u' ').toStdString();
}

TEST(CommandLine, FailuresEndWithACodeThatSaysSo)
{
    // One failing run: arrange builds the arguments, saysOnError is text that stderr must contain,
    // childSetup and environment go to bakmora.
    struct Case
    {
        const char* what;
        std::function<QStringList(const test::TempDir&)> arrange; // returns the arguments
        int exitCode;
        const char* saysOnError;
        std::function<void()> childSetup;
        std::function<void(QProcessEnvironment&)> environment;
    };
    const Case cases[] = {
        {"restoring a file that is not a back-up",
         [](const test::TempDir& dir) {
             return QStringList{QStringLiteral("--restore"), dir.write(QStringLiteral("notes.txt"), "not a database"),
                                QStringLiteral("--yes")};
         },
         1,
         "notes.txt",
         {},
         {}},
        {"backing up and restoring at once",
         [](const test::TempDir&) {
             return QStringList{QStringLiteral("--backup"), QStringLiteral("--restore"), QStringLiteral("x.db")};
         },
         2,
         "--backup",
         {},
         {}},
        {"an unknown option",
         [](const test::TempDir&) { return QStringList{QStringLiteral("--frobnicate")}; },
         2,
         "frobnicate",
         {},
         {}},
        {"an option without its value",
         [](const test::TempDir&) { return QStringList{QStringLiteral("--restore")}; },
         2,
         "--restore",
         {},
         {}},
        {"the window with an option without its value",
         [](const test::TempDir&) { return QStringList{QStringLiteral("--data-dir")}; },
         2,
         "--data-dir",
         {},
         {}},
        {"an empty back-up file",
         [](const test::TempDir&) {
             // The equals sign gives --restore an empty value.
             return QStringList{QStringLiteral("--restore="), QStringLiteral("--yes")};
         },
         2,
         "--restore FILE",
         {},
         {}},
        {"a word that is no option",
         [](const test::TempDir&) { return QStringList{QStringLiteral("backup")}; },
         2,
         "--backup",
         {},
         {}},
        {"the window on a data folder that is a file, where nobody sees it",
         [](const test::TempDir& dir) {
             // The last --data-dir counts.
             return QStringList{QStringLiteral("--data-dir"), dir.write(QStringLiteral("folder.txt"), "a file")};
         },
         1,
         "folder.txt",
         {},
         {}},
        {"the window without any display",
         [](const test::TempDir&) { return QStringList(); },
         1,
         "DISPLAY",
         {},
         [](QProcessEnvironment& environment) {
             // With the platform and both display variables gone the window has nothing to show
             // on, and its error is expected to name DISPLAY.
             for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
                 environment.remove(QString::fromLatin1(name));
             }
         }},
        {"an ODBC data source",
         [](const test::TempDir& dir) {
             // Runs after the loop's CafeData has opened the default data source, and only
             // rewrites the registry, so the program reads ODBC while the data stays where it was.
             Registry registry(DataFolder::registryFile(dir.path()));
             DataSourceSettings odbc = settingsOf(dir.path());
             odbc.engine = DataSourceSettings::Engine::ODBC;
             odbc.save(registry, TestClock());
             return QStringList{QStringLiteral("--backup")};
         },
         1,
         "ODBC",
         {},
         {}},
        {"a file system that refuses to let the back-up grow",
         [](const test::TempDir&) { return QStringList{QStringLiteral("--backup")}; },
         1,
         "备份失败",
         [] {
             // Runs in the child: far less room than the database needs.
             ::signal(SIGXFSZ, SIG_IGN);
             // 64 KiB, far below 2000 padded rows.
             const rlim_t room = rlim_t{64} * 1024;
             const rlimit limit{room, room};
             ::setrlimit(RLIMIT_FSIZE, &limit);
         },
         {}},
    };
    // Each case gets a fresh folder with 2000 visits; whatever fails, nothing may go to stdout, no
    // back-up file may be left, and the data must be unchanged.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        CafeData server(settingsOf(dir.path()));
        server.addVisits(2000, QStringLiteral("live"));
        const QStringList live = server.visits();

        const Outcome run = bakmora(dir.path(), c.arrange(dir), c.childSetup, c.environment);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.saysOnError))) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        EXPECT_EQ(backupFilesOf(dir.path()), QStringList());
        EXPECT_EQ(server.visits(), live);
    }
}

TEST(CommandLine, HelpAndVersionTellTheTruthAndEndAtOnce)
{
    const Outcome help = bakmora(QString(), {QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.err.isEmpty()) << help.err.toStdString();
    // The options listed are the ones the program takes, each with what it does.
    QSet<QString> listed;
    // Matches an indented option line with an optional short form, a value in angle brackets and a
    // description; for example "  -v, --version  Displays ..." captures --version, while an option
    // with no description is not captured.
    const QRegularExpression option(QStringLiteral("^\\s+(?:-\\w, )?(--[a-z-]+)(?: <[A-Z]+>)?\\s+\\S"));
    for (const QString& line : help.out.split(u'\n')) {
        if (const QRegularExpressionMatch match = option.match(line); match.hasMatch()) {
            listed.insert(match.captured(1));
        }
    }
    const QSet<QString> taken = {QStringLiteral("--data-dir"), QStringLiteral("--backup"), QStringLiteral("--restore"),
                                 QStringLiteral("--yes"),      QStringLiteral("--help"),   QStringLiteral("--version")};
    // Set equality: no option may be missing from the help and none may be extra.
    EXPECT_EQ(listed, taken) << help.out.toStdString();
    for (const char* says : {"window", "Exit codes: 0 done, 1 failed, 2 wrong command line"}) {
        EXPECT_TRUE(help.out.contains(QString::fromUtf8(says))) << says;
    }
    // Nothing else is offered.
    const Outcome helpAll = bakmora(QString(), {QStringLiteral("--help-all")});
    // Must be rejected as a wrong command line.
    EXPECT_EQ(helpAll.exitCode, 2);

    for (const QString& asked : {QStringLiteral("--version"), QStringLiteral("-v")}) {
        SCOPED_TRACE(asked.toStdString());
        const Outcome version = bakmora(QString(), {asked});
        EXPECT_EQ(version.exitCode, 0);
        EXPECT_TRUE(version.err.isEmpty()) << version.err.toStdString();
        // The whole output must be the program name and three dot-separated numbers.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^bakmora \\d+\\.\\d+\\.\\d+$")).match(version.out).hasMatch())
            << version.out.toStdString();
    }
}

} // namespace
} // namespace brenvik
