// Back-ups of a PostgreSQL data source with pg_dump and pg_restore. How the
// tools are started is checked everywhere; the round trip needs a server,
// named by BRENVIK_TEST_PG, and is skipped without one.
#include "bakmora/BackupJob.h"
#include "bakmora/PostgresTools.h"
#include "common/Clock.h"
#include "common/DataFolder.h"
#include "common/Registry.h"
#include "tests/bakmora/CafeData.h"
#include "tests/fakes/TestClock.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTcpServer>

#include <gtest/gtest.h>

namespace brenvik {
namespace {

using test::CafeData;

// Must never show in arguments, error messages or the test process's environment.
const QString Password = QStringLiteral("Kassen-Geheimnis-42");

// Settings for no real server; only the arguments built from them are looked at.
DataSourceSettings withPassword()
{
    DataSourceSettings settings;
    settings.engine = DataSourceSettings::Engine::PostgreSQL;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = 5499;
    settings.user = QStringLiteral("kasse");
    settings.database = QStringLiteral("cafe");
    settings.password = Password;
    return settings;
}

QStringList backupFilesOf(const QString& dataFolder)
{
    return QDir(QDir(dataFolder).filePath(QStringLiteral("backups"))).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

TEST(PostgresTools, ThePasswordTravelsOnlyInTheToolsOwnEnvironment)
{
    // Kept to show that building the tools leaves this process's PGPASSWORD alone.
    const QByteArray ownBefore = qgetenv("PGPASSWORD");
    const PostgresTools tools(withPassword());
    const QStringList dump = tools.dumpArguments(QStringLiteral("/tmp/x.dump"));
    const QStringList restore = tools.restoreArguments(QStringLiteral("/tmp/x.dump"));
    for (const QStringList& arguments : {dump, restore}) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        for (const QString& argument : arguments) {
            EXPECT_FALSE(argument.contains(Password));
        }
        EXPECT_TRUE(arguments.contains(QStringLiteral("--host=127.0.0.1")));
        EXPECT_TRUE(arguments.contains(QStringLiteral("--port=5499")));
        EXPECT_TRUE(arguments.contains(QStringLiteral("--username=kasse")));
        EXPECT_TRUE(arguments.contains(QStringLiteral("--dbname=cafe")));
        // --no-password, so the tools never stop to ask for one.
        EXPECT_TRUE(arguments.contains(QStringLiteral("--no-password")));
    }
    EXPECT_TRUE(dump.contains(QStringLiteral("--format=custom")));
    for (const char* option : {"--clean", "--if-exists", "--single-transaction"}) {
        EXPECT_TRUE(restore.contains(QString::fromLatin1(option))) << option;
    }
    // The password reaches the tools only through the environment they are started with.
    EXPECT_EQ(tools.environment().value(QStringLiteral("PGPASSWORD")), Password);
    EXPECT_EQ(qgetenv("PGPASSWORD"), ownBefore);
}

TEST(PostgresBackup, AServerThatCannotBeReachedFailsCleanly)
{
    // The failure is only meaningful when pg_dump can actually be started.
    if (QStandardPaths::findExecutable(QStringLiteral("pg_dump")).isEmpty()) {
        GTEST_SKIP() << "pg_dump is not installed";
    }
    // A loopback port nobody listens on any more.
    quint16 port = 0;
    {
        QTcpServer server;
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
        // The port stays reserved only while the server listens; leaving the scope closes it.
        port = server.serverPort();
    }
    test::TempDir dir;
    DataSourceSettings settings = withPassword();
    settings.port = port;
    const TestClock clock;
    // The job must fail, name pg_dump in its error without the password, and leave no file in the
    // back-up folder.
    const BackupJob::Result result = BackupJob(settings, dir.path(), clock).backup();
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.contains(QStringLiteral("pg_dump"))) << result.error.toStdString();
    EXPECT_FALSE(result.error.contains(Password));
    EXPECT_EQ(backupFilesOf(dir.path()), QStringList());
}

// A database of its own on the test server, dropped afterwards, so that the
// restores here touch nobody else's tables. Falls back on the server's
// database when the user may not create databases.
class PostgresBackupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::optional<DataSourceSettings> server = test::postgresUnderTest();
        if (!server) {
            // With the set-up skipped, TearDown finds m_ownDatabase empty and drops nothing.
            GTEST_SKIP() << "BRENVIK_TEST_PG is not set";
        }
        m_settings = *server;
        const QString own = m_settings.database + QStringLiteral("_bakmora_test");
        // Dropped first so that a database left behind does not make CREATE fail; if either
        // statement fails, m_ownDatabase stays empty and the tests use the server's database.
        if (administer({QStringLiteral("DROP DATABASE IF EXISTS \"%1\"").arg(own),
                        QStringLiteral("CREATE DATABASE \"%1\"").arg(own)})) {
            m_ownDatabase = own;
            m_settings.database = own;
        }
        Registry registry(DataFolder::registryFile(m_dir.path()));
        // Saved into the data folder's registry, so the command-line test finds the same server
        // through --data-dir.
        ASSERT_TRUE(m_settings.save(registry, m_clock));
    }
    void TearDown() override
    {
        if (!m_ownDatabase.isEmpty()) {
            administer({QStringLiteral("DROP DATABASE IF EXISTS \"%1\"").arg(m_ownDatabase)});
        }
    }

    // Runs statements on the server's own database; false when one fails.
    bool administer(const QStringList& statements)
    {
        // Connects to the server's own database, never to m_settings, because PostgreSQL will not
        // drop a database with open connections; only called after SetUp found the variable set.
        const std::optional<DataSourceSettings> server = test::postgresUnderTest();
        const QString name = CafeData::uniqueConnectionName();
        bool ok = true;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            db.setHostName(server->host);
            db.setPort(server->port);
            db.setUserName(server->user);
            db.setPassword(server->password);
            db.setDatabaseName(server->database);
            ok = db.open();
            for (const QString& statement : statements) {
                // Short-circuits: after the first failure the remaining statements are not run.
                ok = ok && QSqlQuery(db).exec(statement);
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return ok;
    }

    // A fresh job per call, on the same settings, folder and clock.
    BackupJob job() const { return {m_settings, m_dir.path(), m_clock}; }

    DataSourceSettings m_settings;
    QString m_ownDatabase;
    test::TempDir m_dir;
    // The fixed clock sets the time stamp that every expected file name carries.
    TestClock m_clock{QDateTime(QDate(2026, 1, 5), QTime(9, 0, 0))};
};

TEST_F(PostgresBackupTest, RestoreBringsBackTheBackupAndKeepsWhatItReplaced)
{
    CafeData server(m_settings);
    server.addVisits(30, QStringLiteral("kept"));
    const QStringList atBackup = server.visits();

    const BackupJob::Result backup = job().backup();
    ASSERT_TRUE(backup.ok) << backup.error.toStdString();
    // The clock's stamp and, for PostgreSQL, the .dump extension.
    EXPECT_EQ(QFileInfo(backup.file).fileName(), QStringLiteral("brenvik-20260105-090000.dump"));
    // An empty string means the file is a sound back-up.
    EXPECT_EQ(job().checkBackup(backup.file), QString());
    EXPECT_EQ(backupFilesOf(m_dir.path()), QStringList{QStringLiteral("brenvik-20260105-090000.dump")});

    server.addVisits(5, QStringLiteral("later"));
    server.retag(QStringLiteral("kept"), QStringLiteral("changed"));
    const QStringList beforeRestore = server.visits();

    // Server's connection stays open meanwhile.
    m_clock.advanceMinutes(5);
    const BackupJob::Result restored = job().restore(backup.file);
    ASSERT_TRUE(restored.ok) << restored.error.toStdString();
    EXPECT_EQ(QFileInfo(restored.safetyFile).fileName(), QStringLiteral("brenvik-20260105-090500-before-restore.dump"));
    EXPECT_EQ(server.visits(), atBackup);

    m_clock.advanceMinutes(1);
    // Restoring the safety copy brings back the data as it was before the first restore.
    const BackupJob::Result undone = job().restore(restored.safetyFile);
    ASSERT_TRUE(undone.ok) << undone.error.toStdString();
    EXPECT_EQ(server.visits(), beforeRestore);
}

TEST_F(PostgresBackupTest, ARestoreThatFailsHalfWayLeavesTheDataAsItWas)
{
    CafeData server(m_settings);
    server.addVisits(10, QStringLiteral("backed-up"));
    const BackupJob::Result backup = job().backup();
    ASSERT_TRUE(backup.ok) << backup.error.toStdString();

    server.retag(QStringLiteral("backed-up"), QStringLiteral("current"));
    server.addVisits(3, QStringLiteral("current"));
    const QStringList current = server.visits();
    // Something the back-up does not know depends on a table it replaces:
    // dropping that table fails after the restore has begun.
    QSqlQuery query(server.database().connection());
    ASSERT_TRUE(query.exec(QStringLiteral("CREATE VIEW recent_visits AS SELECT * FROM uselog")))
        << query.lastError().text().toStdString();

    m_clock.advanceMinutes(1);
    const BackupJob::Result result = job().restore(backup.file);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.contains(QStringLiteral("pg_restore"))) << result.error.toStdString();
    // The safety copy was made before pg_restore failed, yet the data and the view must be as
    // before the restore.
    EXPECT_FALSE(result.safetyFile.isEmpty());
    EXPECT_EQ(server.visits(), current);
    EXPECT_TRUE(query.exec(QStringLiteral("SELECT count(*) FROM recent_visits")));
    EXPECT_TRUE(query.exec(QStringLiteral("DROP VIEW recent_visits")));
}

TEST_F(PostgresBackupTest, RefusesWhatIsNotABackupAndLeavesTheDataAsItWas)
{
    CafeData server(m_settings);
    server.addVisits(10, QStringLiteral("live"));
    const QStringList live = server.visits();

    // Neither is a pg_dump archive: one is text, one is empty.
    const QString cases[] = {
        m_dir.write(QStringLiteral("notes.dump"), "not an archive"),
        m_dir.write(QStringLiteral("empty.dump"), QByteArray()),
    };
    for (const QString& file : cases) {
        SCOPED_TRACE(file.toStdString());
        const BackupJob::Result result = job().restore(file);
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.error.isEmpty());
        // Refused before anything was done, so no safety copy and an empty back-up folder.
        EXPECT_TRUE(result.safetyFile.isEmpty());
        EXPECT_EQ(server.visits(), live);
        EXPECT_EQ(backupFilesOf(m_dir.path()), QStringList());
    }
}

TEST_F(PostgresBackupTest, TheCommandLineBacksUpTheServerOfTheSettings)
{
    CafeData server(m_settings);
    server.addVisits(3, QStringLiteral("a"));
    QProcess process;
    // The program finds the server through the registry that SetUp saved in the data folder.
    process.start(QStringLiteral(BAKMORA_PROGRAM),
                  {QStringLiteral("--data-dir"), m_dir.path(), QStringLiteral("--backup")});
    ASSERT_TRUE(process.waitForFinished(120000));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), 0) << err.toStdString();
    const QString file = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    EXPECT_TRUE(file.endsWith(QStringLiteral(".dump"))) << file.toStdString();
    EXPECT_EQ(job().checkBackup(file), QString());
    // Checked only when there is a password, since an empty one is contained in any text.
    if (!m_settings.password.isEmpty()) {
        EXPECT_FALSE(err.contains(m_settings.password));
    }
}

} // namespace
} // namespace brenvik
