// Back-ups and restores of the data source; see BackupJob.h.
#include "bakmora/BackupJob.h"

#include "bakmora/PostgresTools.h"
#include "bakmora/SqliteBackup.h"
#include "common/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace brenvik {

namespace {

using Engine = DataSourceSettings::Engine;

// A failed SQLite copy may leave a journal, WAL or shared-memory file beside the ".part" file. All
// four names are tried, and a name that does not exist is simply not removed.
void removeWithCompanions(const QString& file)
{
    for (const QString& suffix :
         {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        QFile::remove(file + suffix);
    }
}

// Gives a result with ok false and no file, carrying only the message.
BackupJob::Result failure(const QString& error)
{
    BackupJob::Result result;
    result.error = error;
    return result;
}

} // namespace

// The folder is only a path at this point; nothing is created until backUp calls prepare().
BackupJob::BackupJob(DataSourceSettings settings, const QString& dataFolder, const Clock& clock)
    : m_settings(std::move(settings))
    , m_folder(dataFolder)
    , m_clock(clock)
{}

bool BackupJob::supported() const
{
    return m_settings.engine != Engine::ODBC;
}

QString BackupJob::unsupportedMessage() const
{
    if (supported()) {
        return {};
    }
    return QStringLiteral("数据源 %1 是 ODBC 数据源：它的备份和恢复请用该数据库自己的工具进行。")
        .arg(m_settings.describe());
}

QString BackupJob::extension() const
{
    return m_settings.engine == Engine::PostgreSQL ? QStringLiteral("dump") : QStringLiteral("db");
}

QList<BackupFolder::Entry> BackupJob::backups() const
{
    if (!supported()) {
        return {};
    }
    return m_folder.entries(extension());
}

// Progress is optional; without a callback the work runs without reporting.
void BackupJob::report(qint64 done, qint64 total) const
{
    if (m_progress) {
        m_progress(done, total);
    }
}

BackupJob::Result BackupJob::backup()
{
    return backUp({});
}

// Shared by backup() (no suffix) and restore() (safety suffix). The steps run in order: make the
// folder ready, choose a free name, write to "<name>.part", check the copy, then rename it. Only
// the renamed file shows in the list, because the filter in entries() needs the name to end in the
// extension.
BackupJob::Result BackupJob::backUp(const QString& suffix)
{
    if (!supported()) {
        return failure(unsupportedMessage());
    }
    if (const QString error = m_folder.prepare(); !error.isEmpty()) {
        return failure(error);
    }
    const QString target = m_folder.newFile(m_clock.now(), extension(), suffix);
    // Written under a name of its own until it has passed the check.
    const QString part = target + BackupFolder::partSuffix();
    QString error;
    if (m_settings.engine == Engine::SQLite) {
        error =
            SqliteBackup::copy(m_settings.sqliteFile, part, [this](qint64 done, qint64 total) { report(done, total); });
        if (error.isEmpty()) {
            // No required table is passed: a fresh copy is checked only for soundness. The table
            // check happens in checkBackup before a restore.
            error = SqliteBackup::check(part);
        }
    } else {
        // pg_dump reports no progress, so the bar shows "amount unknown" until report(1, 1) below.
        report(0, 0);
        const PostgresTools tools(m_settings);
        error = tools.dump(part);
        if (error.isEmpty()) {
            // Reading the archive's table of contents shows that pg_restore accepts the file; the
            // contents themselves are not needed here.
            error = tools.list(part, nullptr);
        }
    }
    if (error.isEmpty() && !QFile::rename(part, target)) {
        error =
            QStringLiteral("无法把 %1 改名为 %2。").arg(QDir::toNativeSeparators(part), QFileInfo(target).fileName());
    }
    if (!error.isEmpty()) {
        removeWithCompanions(part);
        return failure(error);
    }
    // The SQLite copy has already reported its last step, with done equal to total.
    if (m_settings.engine != Engine::SQLite) {
        report(1, 1);
    }
    Result result;
    result.ok = true;
    result.file = target;
    return result;
}

QString BackupJob::checkBackup(const QString& file) const
{
    if (!supported()) {
        return unsupportedMessage();
    }
    if (!QFileInfo(file).isFile()) {
        return QStringLiteral("备份文件 %1 不存在。").arg(QDir::toNativeSeparators(file));
    }
    if (m_settings.engine == Engine::SQLite) {
        return SqliteBackup::check(file, requiredTable());
    }
    QString contents;
    if (const QString error = PostgresTools(m_settings).list(file, &contents); !error.isEmpty()) {
        return QStringLiteral("%1 不是可用的数据备份：%2").arg(QDir::toNativeSeparators(file), error);
    }
    // A line of the table of contents: "215; 1259 16386 TABLE public uselog brenvik".
    const QRegularExpression table(QStringLiteral("\\sTABLE\\s+\\S+\\s+%1\\s").arg(requiredTable()),
                                   QRegularExpression::CaseInsensitiveOption);
    if (!table.match(contents).hasMatch()) {
        return QStringLiteral("%1 不是本系统的数据备份（没有表 %2）。")
            .arg(QDir::toNativeSeparators(file), requiredTable());
    }
    return {};
}

BackupJob::Result BackupJob::restore(const QString& chosen)
{
    const QString file = QFileInfo(chosen).absoluteFilePath();
    if (const QString error = checkBackup(file); !error.isEmpty()) {
        return failure(error);
    }
    const bool sqlite = m_settings.engine == Engine::SQLite;
    const QFileInfo live(m_settings.sqliteFile);
    // Comparing canonical paths also catches the live file when it is reached through a link or
    // another spelling of its path.
    if (sqlite && live.exists() && live.canonicalFilePath() == QFileInfo(file).canonicalFilePath()) {
        return failure(QStringLiteral("%1 就是当前的数据库，不能用它恢复。").arg(QDir::toNativeSeparators(file)));
    }

    // The data as it is now, in case the wrong back-up was chosen. A missing
    // SQLite file has nothing to keep.
    Result result;
    result.file = file;
    // PostgreSQL always gets a safety dump; SQLite gets one only when the live file exists. The
    // safety back-up reports through the same progress callback, so the bar first shows that copy.
    if (!sqlite || live.exists()) {
        const Result safety = backUp(BackupFolder::safetySuffix());
        if (!safety.ok) {
            return failure(QStringLiteral("无法先保存当前的数据，没有恢复：%1").arg(safety.error));
        }
        result.safetyFile = safety.file;
    }

    report(0, 0);
    const QString error =
        sqlite ? SqliteBackup::restore(file, m_settings.sqliteFile) : PostgresTools(m_settings).restore(file);
    // On failure the result still carries file and safetyFile, so the caller can say where the
    // data from before the restore was kept.
    if (!error.isEmpty()) {
        result.error = error;
        return result;
    }
    report(1, 1);
    result.ok = true;
    return result;
}

} // namespace brenvik
