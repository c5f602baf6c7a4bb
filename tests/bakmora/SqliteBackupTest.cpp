// Back-ups and restores of the SQLite data source: the round trip with its
// safety copy, consistency while Server writes, refusing what is not a sound
// back-up, and failing cleanly where nothing can be written.
#include "bakmora/SqliteBackup.h"

#include "bakmora/BackupJob.h"
#include "common/Clock.h"
#include "common/DataFolder.h"
#include "common/Registry.h"
#include "tests/bakmora/CafeData.h"
#include "tests/fakes/TestClock.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryFile>

#include <functional>
#include <gtest/gtest.h>
#include <iostream>

namespace brenvik {
namespace {

using test::CafeData;

class SqliteBackupTest : public ::testing::Test
{
protected:
    // Read anew from the registry on each call, so it follows whatever the folder holds at that
    // moment.
    DataSourceSettings settings() const
    {
        const Registry registry(DataFolder::registryFile(m_dir.path()));
        return DataSourceSettings::load(registry, m_dir.path());
    }
    BackupJob job() const { return {settings(), m_dir.path(), m_clock}; }
    QString backupFolder() const { return m_dir.filePath(QStringLiteral("backups")); }
    QStringList backupFiles() const
    {
        // Hidden and system files are listed too, so a journal or temporary file left beside a
        // back-up would show.
        return QDir(backupFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

    test::TempDir m_dir;
    TestClock m_clock{QDateTime(QDate(2026, 1, 5), QTime(9, 0, 0))};
};

TEST_F(SqliteBackupTest, RestoreBringsBackTheBackupAndKeepsWhatItReplaced)
{
    CafeData server(settings());
    server.addVisits(3, QStringLiteral("kept"));
    const QStringList atBackup = server.visits();

    const BackupJob::Result backup = job().backup();
    ASSERT_TRUE(backup.ok) << backup.error.toStdString();
    EXPECT_EQ(backup.file, QDir(backupFolder()).filePath(QStringLiteral("brenvik-20260105-090000.db")));
    // One plain file: no journal, no log, nothing half written beside it.
    EXPECT_EQ(backupFiles(), QStringList{QStringLiteral("brenvik-20260105-090000.db")});
    // An empty string from check means the file is a sound database with the named table.
    EXPECT_EQ(SqliteBackup::check(backup.file, QStringLiteral("uselog")), QString());
    EXPECT_EQ(CafeData::visitsInFile(backup.file), atBackup);

    server.addVisits(2, QStringLiteral("later"));
    server.retag(QStringLiteral("kept"), QStringLiteral("changed"));
    const QStringList beforeRestore = server.visits();
    // Ensures the restore has something to change.
    ASSERT_NE(beforeRestore, atBackup);

    // Five minutes on, the safety copy gets stamp 090500.
    m_clock.advanceMinutes(5);
    const BackupJob::Result restored = job().restore(backup.file);
    ASSERT_TRUE(restored.ok) << restored.error.toStdString();
    // Server's open connection sees the data of the back-up.
    EXPECT_EQ(server.visits(), atBackup);
    EXPECT_EQ(restored.safetyFile,
              QDir(backupFolder()).filePath(QStringLiteral("brenvik-20260105-090500-before-restore.db")));
    // The safety copy holds the data just before the restore.
    EXPECT_EQ(CafeData::visitsInFile(restored.safetyFile), beforeRestore);

    // The data is still a sound database Server goes on writing to.
    server.addVisits(1, QStringLiteral("after"));
    EXPECT_EQ(server.visits().size(), atBackup.size() + 1);
    // The live file still passes the same check after the restore and a new write.
    EXPECT_EQ(SqliteBackup::check(settings().sqliteFile, QStringLiteral("uselog")), QString());

    // The wrong back-up was chosen: the safety copy undoes the restore.
    m_clock.advanceMinutes(1);
    const BackupJob::Result undone = job().restore(restored.safetyFile);
    ASSERT_TRUE(undone.ok) << undone.error.toStdString();
    EXPECT_EQ(server.visits(), beforeRestore);
}

TEST_F(SqliteBackupTest, NamesAreUniqueAndTheListIsNewestFirst)
{
    CafeData server(settings());
    server.addVisits(1, QStringLiteral("a"));
    QStringList made;
    for (int i = 0; i < 3; ++i) {
        const BackupJob::Result result = job().backup();
        ASSERT_TRUE(result.ok) << result.error.toStdString();
        made.append(QFileInfo(result.file).fileName());
    }
    // Three back-ups in the same clock second: the first takes the bare stamp, the next ones -1
    // and -2.
    EXPECT_EQ(made,
              (QStringList{QStringLiteral("brenvik-20260105-090000.db"), QStringLiteral("brenvik-20260105-090000-1.db"),
                           QStringLiteral("brenvik-20260105-090000-2.db")}));
    // A later time, whose back-up must come first in the list.
    m_clock.set(QDateTime(QDate(2026, 1, 6), QTime(8, 30, 15)));
    ASSERT_TRUE(job().backup().ok);
    // What is not a finished back-up is not listed.
    m_dir.write(QStringLiteral("backups/brenvik-20270101-000000.db.part"), "half");
    m_dir.write(QStringLiteral("backups/notes.txt"), "notes");
    // Stamped later than anything else, so it would head the list if such files were counted.
    m_dir.write(QStringLiteral("backups/brenvik-20270101-000000.dump"), "another engine's");

    const QList<BackupFolder::Entry> entries = job().backups();
    QStringList names;
    for (const BackupFolder::Entry& entry : entries) {
        names.append(entry.fileName);
        EXPECT_GT(entry.size, 0) << entry.fileName.toStdString();
        // Each entry points to its file in the back-up folder and is not empty.
        EXPECT_EQ(entry.filePath, QDir(backupFolder()).filePath(entry.fileName));
    }
    EXPECT_EQ(
        names,
        (QStringList{QStringLiteral("brenvik-20260106-083015.db"), QStringLiteral("brenvik-20260105-090000-2.db"),
                     QStringLiteral("brenvik-20260105-090000-1.db"), QStringLiteral("brenvik-20260105-090000.db")}));
    ASSERT_FALSE(entries.isEmpty());
    // The entry's time is that of the stamp in its name.
    EXPECT_EQ(entries.first().time, QDateTime(QDate(2026, 1, 6), QTime(8, 30, 15)));
}

TEST_F(SqliteBackupTest, BackupIsTheStateAtItsStartWhileServerCommitsMeanwhile)
{
    CafeData server(settings());
    // Many more pages than one step copies.
    server.addVisits(3000, QStringLiteral("early"));
    const QStringList atStart = server.visits();
    // A second connection that commits while the back-up runs.
    CafeData writer(settings());

    BackupJob backupJob = job();
    int steps = 0;
    qint64 lastDone = 0;
    qint64 lastTotal = 0;
    backupJob.setProgress([&](qint64 done, qint64 total) {
        // Only on the first step: 500 new rows and every old row retagged, both committed before
        // the copy ends.
        if (++steps == 1) {
            writer.addVisits(500, QStringLiteral("late"));
            writer.retag(QStringLiteral("early"), QStringLiteral("rewritten"));
        }
        // Progress never goes back, and the last call must report everything done.
        EXPECT_GE(done, lastDone);
        lastDone = done;
        lastTotal = total;
    });
    const BackupJob::Result result = backupJob.backup();
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    // More than two steps show that the copy really was split and the writer's commits fell in
    // between.
    EXPECT_GT(steps, 2);
    EXPECT_EQ(lastDone, lastTotal);

    EXPECT_EQ(SqliteBackup::check(result.file, QStringLiteral("uselog")), QString());
    // The back-up still holds only what was there at its start, while Server sees 3500 rows.
    EXPECT_EQ(CafeData::visitsInFile(result.file), atStart);
    EXPECT_EQ(server.visits().size(), atStart.size() + 500);
}

TEST_F(SqliteBackupTest, BackupCompletesWhileAnotherConnectionHoldsAnOpenWriteTransaction)
{
    CafeData server(settings());
    server.addVisits(200, QStringLiteral("committed"));
    const QStringList committed = server.visits();

    CafeData writer(settings());
    QSqlDatabase connection = writer.database().connection();
    QSqlQuery query(connection);
    // BEGIN IMMEDIATE takes SQLite's write lock at once; the UPDATE stays uncommitted through the
    // back-up.
    ASSERT_TRUE(query.exec(QStringLiteral("BEGIN IMMEDIATE")));
    ASSERT_TRUE(query.exec(QStringLiteral("UPDATE uselog SET smemo = 'pending'")));

    const BackupJob::Result result = job().backup();
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(SqliteBackup::check(result.file, QStringLiteral("uselog")), QString());
    // Only committed data is in the back-up: nothing marked pending.
    EXPECT_EQ(CafeData::visitsInFile(result.file), committed);

    // The writer was not disturbed: its transaction still commits.
    ASSERT_TRUE(query.exec(QStringLiteral("COMMIT")));
    // After the commit every visit is marked pending, so the list differs.
    EXPECT_NE(server.visits(), committed);
}

TEST_F(SqliteBackupTest, RefusesToRestoreWhatIsNotASoundBackup)
{
    CafeData server(settings());
    server.addVisits(300, QStringLiteral("live"));
    const QStringList live = server.visits();

    const BackupJob::Result good = job().backup();
    ASSERT_TRUE(good.ok) << good.error.toStdString();
    QByteArray damaged = m_dir.read(QStringLiteral("backups/") + QFileInfo(good.file).fileName());
    // Every page but the first and the last overwritten.
    constexpr qsizetype PageSize = 4096;
    ASSERT_GT(damaged.size(), 3 * PageSize);
    const qsizetype middle = damaged.size() - 2 * PageSize;
    damaged.replace(PageSize, middle, QByteArray(middle, 'Z'));

    // A sound SQLite database without a uselog table.
    QString otherDatabase = m_dir.filePath(QStringLiteral("other.db"));
    {
        const QString name = CafeData::uniqueConnectionName();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(otherDatabase);
            ASSERT_TRUE(db.open());
            ASSERT_TRUE(QSqlQuery(db).exec(QStringLiteral("CREATE TABLE notes (line TEXT)")));
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    struct Case
    {
        const char* what;
        std::function<QString()> file;
    };
    const Case cases[] = {
        {"a text file",
         [&] {
             // Some kilobytes of text.
             return m_dir.write(QStringLiteral("notes.txt"), QByteArray("这不是数据库\n").repeated(500));
         }},
        {"an empty file",
         [&] {
             return m_dir.write(QStringLiteral("empty.db"), QByteArray());
         }},
        {"a database of something else",
         [&] {
             return otherDatabase;
         }},
        {"a damaged back-up",
         [&] {
             return m_dir.write(QStringLiteral("damaged.db"), damaged);
         }},
        {"a file that is not there",
         [&] {
             return m_dir.filePath(QStringLiteral("missing.db"));
         }},
        {"the live database itself",
         [&] {
             // The live database cannot be its own back-up.
             return settings().sqliteFile;
         }},
    };
    // Every case must fail with a message, make no safety copy, leave the data unchanged, and
    // leave only the good back-up in the folder.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BackupJob::Result result = job().restore(c.file());
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.error.isEmpty());
        EXPECT_TRUE(result.safetyFile.isEmpty());
        EXPECT_EQ(server.visits(), live);
        // Nothing restored, so nothing needed saving.
        EXPECT_EQ(backupFiles(), QStringList{QFileInfo(good.file).fileName()});
    }
}

TEST_F(SqliteBackupTest, BackupWhereNothingCanBeWrittenFailsAndLeavesNothing)
{
    CafeData server(settings());
    server.addVisits(50, QStringLiteral("live"));

    struct Case
    {
        const char* what;
        // tidy runs whether or not the case could be arranged, so the next case starts from no
        // back-up folder.
        std::function<bool()> arrange; // false: the case cannot be arranged here
        std::function<void()> tidy;
    };
    const QString folder = backupFolder();
    const Case cases[] = {
        {"the back-up folder is a file", [&] { return !m_dir.write(QStringLiteral("backups"), "a file").isEmpty(); },
         [&] {
             QFile::remove(folder);
         }},
        {"the back-up folder is read-only",
         [&] {
             QDir().mkpath(folder);
             // Read and execute for the owner only; the probe finds out whether files can still be
             // created there.
             QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
             // Root writes anyway.
             QTemporaryFile probe(QDir(folder).filePath(QStringLiteral("probe-XXXXXX")));
             return !probe.open();
         },
         [&] {
             // Write permission first, or removeRecursively could not delete inside the folder.
             QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
             QDir(folder).removeRecursively();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.arrange()) {
            c.tidy();
            // Written in Google Test's own style; the case is passed over, not failed.
            std::cout << "[ SKIPPED  ] " << c.what << ": this user writes there anyway\n";
            continue;
        }
        const BackupJob::Result result = job().backup();
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.error.isEmpty());
        EXPECT_TRUE(result.file.isEmpty());
        // A failed back-up must leave no file behind, not even a partial one.
        EXPECT_EQ(backupFiles(), QStringList());
        c.tidy();
    }

    // Without the data there is nothing to back up, and no file is left.
    server.database().close();
    QFile::remove(settings().sqliteFile);
    const BackupJob::Result result = job().backup();
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.contains(QFileInfo(settings().sqliteFile).fileName())) << result.error.toStdString();
    EXPECT_EQ(backupFiles(), QStringList());
}

} // namespace
} // namespace brenvik
