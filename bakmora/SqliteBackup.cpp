// Copies through SQLite's backup API; see SqliteBackup.h.
#include "bakmora/SqliteBackup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <optional>
#include <sqlite3.h>

namespace brenvik {

namespace {

// How long a connection waits for another one's lock before giving up.
constexpr int BusyTimeoutMs = 5000;
// How often a step that met a lock (after waiting BusyTimeoutMs) is tried again.
constexpr int BusyRetries = 3;

// Paths in messages use the platform's own separators.
QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// One connection of SQLite's own API, closed when it goes.
class Connection
{
public:
    Connection() = default;
    ~Connection() { close(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // sqlite3_open_v2 usually returns a handle even when opening fails, so error() can read its
    // message and the destructor still closes it. The busy timeout and extended codes are set only
    // when opening succeeds.
    bool open(const QString& file, int flags)
    {
        const QByteArray path = QFile::encodeName(file);
        const int rc = sqlite3_open_v2(path.constData(), &m_db, flags, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_busy_timeout(m_db, BusyTimeoutMs);
            sqlite3_extended_result_codes(m_db, 1);
        }
        return rc == SQLITE_OK;
    }

    // Closes now; false when SQLite could not finish with the file.
    bool close()
    {
        // sqlite3_close on a null handle does nothing, so closing here and again in the destructor
        // is harmless.
        const int rc = sqlite3_close(m_db);
        m_db = nullptr;
        return rc == SQLITE_OK;
    }

    sqlite3* handle() const { return m_db; }

    QString error() const
    {
        // A null handle after a failed open means SQLite could not allocate a connection.
        return m_db != nullptr ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
    }

    bool exec(const char* sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

    // The first column of every row the statement returns; nothing when it fails.
    std::optional<QStringList> rows(const char* sql)
    {
        sqlite3_stmt* statement = nullptr;
        // A length of -1 means the statement text runs up to its terminating zero.
        if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK) {
            return std::nullopt;
        }
        QStringList result;
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            // A NULL value becomes an empty string, so the list keeps one entry per row.
            result.append(QString::fromUtf8(text != nullptr ? text : ""));
        }
        sqlite3_finalize(statement);
        // A step that ends in an error rather than SQLITE_DONE throws away the rows read so far.
        if (rc != SQLITE_DONE) {
            return std::nullopt;
        }
        return result;
    }

private:
    sqlite3* m_db = nullptr;
};

// A finished step that met another connection's lock.
bool isBusy(int rc)
{
    // Extended result codes keep the primary code in their low eight bits, so an extended busy or
    // locked code counts here too.
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// What SQLite says about a failed call, once.
QString describe(int rc, const Connection& connection)
{
    const QString general = QString::fromUtf8(sqlite3_errstr(rc));
    const QString specific = connection.error();
    // The connection's message is added in full-width brackets only when it says more than the
    // code's own text. "not an error" comes from a connection whose last call succeeded.
    return specific.isEmpty() || specific == general || specific == QStringLiteral("not an error")
               ? general
               : general + u'（' + specific + u'）';
}

void removeDatabaseFiles(const QString& file)
{
    for (const QString& suffix :
         {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        QFile::remove(file + suffix);
    }
}

QString copyInto(const QString& source, const QString& target, const SqliteBackup::Progress& progress)
{
    // The source must already exist, because the open below has no SQLITE_OPEN_CREATE and would
    // otherwise fail with SQLite's own message.
    if (!QFileInfo(source).isFile()) {
        return QStringLiteral("数据库文件 %1 不存在。").arg(native(source));
    }
    // The copy never writes into a file that is already there.
    if (QFileInfo::exists(target)) {
        return QStringLiteral("备份文件 %1 已经存在。").arg(native(target));
    }
    Connection from;
    if (!from.open(source, SQLITE_OPEN_READWRITE)) {
        return QStringLiteral("无法打开数据库 %1：%2").arg(native(source), from.error());
    }
    // One read transaction for the whole copy: it fixes the state being
    // copied, so writes of other connections neither get into the copy half
    // way nor make it start over.
    if (!from.exec("BEGIN") || !from.rows("SELECT count(*) FROM sqlite_master")) {
        // Reached when the read transaction could not start. BEGIN alone takes no lock, so the
        // count query is the first read; it opens the transaction before any page is copied.
        return QStringLiteral("无法读取数据库 %1：%2").arg(native(source), from.error());
    }
    Connection to;
    if (!to.open(target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) {
        return QStringLiteral("无法创建备份文件 %1：%2").arg(native(target), to.error());
    }
    // Both sides use "main", the database each connection opened. A null return leaves its error
    // on the destination connection, hence to.error().
    sqlite3_backup* backup = sqlite3_backup_init(to.handle(), "main", from.handle(), "main");
    if (backup == nullptr) {
        return QStringLiteral("无法开始备份：%1").arg(to.error());
    }
    int rc = SQLITE_OK;
    int retries = 0;
    for (;;) {
        // Example: a 1000-page database takes 16 steps of 64 pages. After the first step,
        // pagecount 1000 and remaining 936 give progress(64, 1000).
        rc = sqlite3_backup_step(backup, SqliteBackup::PagesPerStep);
        if (rc == SQLITE_OK || rc == SQLITE_DONE) {
            retries = 0;
            if (progress) {
                const qint64 total = sqlite3_backup_pagecount(backup);
                progress(total - sqlite3_backup_remaining(backup), total);
            }
            if (rc == SQLITE_DONE) {
                break;
            }
        } else if (isBusy(rc) && ++retries <= BusyRetries) {
            sqlite3_sleep(100);
        } else {
            break;
        }
    }
    // Always called, to free the backup object; its own code matters only when every step
    // succeeded.
    const int finished = sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE || finished != SQLITE_OK) {
        return QStringLiteral("备份中断：%1").arg(describe(rc != SQLITE_DONE ? rc : finished, to));
    }
    // Ends the read transaction on the source and closes it before the copy is finished.
    from.exec("COMMIT");
    from.close();
    // The copy is a file of its own: it carries no write-ahead log along.
    const auto mode = to.rows("PRAGMA journal_mode=DELETE");
    if (!mode || mode->value(0).compare(QStringLiteral("delete"), Qt::CaseInsensitive) != 0) {
        return QStringLiteral("无法完成备份文件 %1：%2").arg(native(target), to.error());
    }
    // The copy counts as done only when SQLite closes the file cleanly.
    if (!to.close()) {
        return QStringLiteral("无法完成备份文件 %1。").arg(native(target));
    }
    return {};
}

} // namespace

QString SqliteBackup::copy(const QString& source, const QString& target, const Progress& progress)
{
    // When the target already existed, copyInto refused before touching it, and that file is left
    // alone. Otherwise, anything a failed copy created is removed, including its side files.
    const bool existed = QFileInfo::exists(target);
    QString error = copyInto(source, target, progress);
    if (!error.isEmpty() && !existed) {
        removeDatabaseFiles(target);
    }
    return error;
}

QString SqliteBackup::check(const QString& file, const QString& requiredTable)
{
    if (!QFileInfo(file).isFile()) {
        return QStringLiteral("备份文件 %1 不存在。").arg(native(file));
    }
    Connection db;
    // Opened read-only, so a check never changes the file.
    if (!db.open(file, SQLITE_OPEN_READONLY)) {
        return QStringLiteral("无法打开 %1：%2").arg(native(file), db.error());
    }
    const auto integrity = db.rows("PRAGMA integrity_check");
    if (!integrity) {
        return QStringLiteral("%1 不是可用的数据库：%2").arg(native(file), db.error());
    }
    // A sound database gives exactly one row, "ok". Otherwise at most the first three problem rows
    // go into the message.
    if (*integrity != QStringList{QStringLiteral("ok")}) {
        return QStringLiteral("%1 已损坏：%2").arg(native(file), integrity->mid(0, 3).join(QStringLiteral("; ")));
    }
    // An empty name skips the table check; backUp relies on this when it checks a fresh copy.
    if (!requiredTable.isEmpty()) {
        const auto tables = db.rows("SELECT name FROM sqlite_master WHERE type = 'table'");
        if (!tables) {
            return QStringLiteral("%1 不是可用的数据库：%2").arg(native(file), db.error());
        }
        // The comparison ignores case, as SQLite does for table names.
        if (!tables->contains(requiredTable, Qt::CaseInsensitive)) {
            return QStringLiteral("%1 不是本系统的数据备份（没有表 %2）。").arg(native(file), requiredTable);
        }
    }
    return {};
}

QString SqliteBackup::restore(const QString& backup, const QString& live)
{
    Connection from;
    if (!from.open(backup, SQLITE_OPEN_READONLY)) {
        return QStringLiteral("无法打开 %1：%2").arg(native(backup), from.error());
    }
    Connection to;
    // SQLITE_OPEN_CREATE lets a restore recreate a live database file that is missing.
    if (!to.open(live, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) {
        return QStringLiteral("无法打开数据库 %1：%2").arg(native(live), to.error());
    }
    sqlite3_backup* copy = sqlite3_backup_init(to.handle(), "main", from.handle(), "main");
    if (copy == nullptr) {
        return QStringLiteral("无法开始恢复：%1").arg(to.error());
    }
    // All pages in one step: one write transaction of the live database,
    // committed whole or not at all.
    int rc = SQLITE_OK;
    for (int retries = 0;; ++retries) {
        // -1 copies all remaining pages in this one step. If every try meets a lock, there are
        // four steps with three 100 ms sleeps between them.
        rc = sqlite3_backup_step(copy, -1);
        if (!isBusy(rc) || retries >= BusyRetries) {
            break;
        }
        sqlite3_sleep(100);
    }
    const int finished = sqlite3_backup_finish(copy);
    if (rc != SQLITE_DONE || finished != SQLITE_OK) {
        const int failed = rc != SQLITE_DONE ? rc : finished;
        // A lock held by another connection to the live database gets a "try again later" message
        // instead of SQLite's text.
        if (isBusy(failed)) {
            return QStringLiteral("数据库 %1 正在被使用，请稍后再试。").arg(native(live));
        }
        return QStringLiteral("无法恢复：%1").arg(describe(failed, to));
    }
    return {};
}

} // namespace brenvik
