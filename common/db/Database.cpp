#include "common/db/Database.h"

#include "common/DataFolder.h"
#include "common/db/EDataSourceError.h"
#include "common/db/Schema.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

Q_LOGGING_CATEGORY(lcDatabase, "brenvik.db")

namespace brenvik {

namespace {

void runOrRaise(QSqlDatabase& connection, const QString& statement)
{
    QSqlQuery query(connection);
    if (!query.exec(statement)) {
        throw EDataSourceError::fromSqlError(query.lastError(), statement);
    }
}

} // namespace

Database::Database(DataSourceSettings settings, QString connectionName)
    : m_settings(std::move(settings))
    , m_connectionName(std::move(connectionName))
{}

Database::~Database()
{
    close();
}

QSqlDatabase Database::connection() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

bool Database::isOpen() const
{
    return QSqlDatabase::contains(m_connectionName) && connection().isOpen();
}

void Database::open()
{
    close();
    QSqlDatabase db;
    switch (m_settings.engine) {
    case DataSourceSettings::Engine::SQLite:
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        db.setDatabaseName(m_settings.sqliteFile);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        break;
    case DataSourceSettings::Engine::PostgreSQL:
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connectionName);
        db.setHostName(m_settings.host);
        db.setPort(m_settings.port);
        db.setDatabaseName(m_settings.database);
        db.setUserName(m_settings.user);
        db.setPassword(m_settings.password);
        db.setConnectOptions(QStringLiteral("connect_timeout=5"));
        break;
    case DataSourceSettings::Engine::ODBC:
        db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_connectionName);
        db.setDatabaseName(m_settings.dataSourceName); // the driver makes "DSN=…" of it
        db.setPassword(m_settings.odbcPassword);
        break;
    }
    if (!db.isValid()) {
        const QString driver = db.driverName();
        QSqlDatabase::removeDatabase(m_connectionName);
        throw EDataSourceError({QStringLiteral("没有可用的数据库驱动 %1").arg(driver), m_settings.describe()});
    }
    if (m_settings.engine == DataSourceSettings::Engine::SQLite) {
        // A missing folder is an error, not a new empty database somewhere.
        const QFileInfo file(m_settings.sqliteFile);
        if (!file.absoluteDir().exists()) {
            QSqlDatabase::removeDatabase(m_connectionName);
            throw EDataSourceError({QStringLiteral("数据库文件的文件夹不存在：%1").arg(file.absolutePath())});
        }
        keepSqliteFilesPrivate();
    }
    if (!db.open()) {
        const EDataSourceError error = EDataSourceError::fromSqlError(db.lastError(), m_settings.describe());
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
        throw error;
    }
    m_postgres = m_settings.engine == DataSourceSettings::Engine::PostgreSQL ||
                 db.driver()->dbmsType() == QSqlDriver::PostgreSQL;
    try {
        if (m_settings.engine == DataSourceSettings::Engine::SQLite) {
            configureSqlite();
        }
        if (m_postgres) {
            // "already exists, skipping" for every table at every start is noise.
            QSqlQuery(db).exec(QStringLiteral("SET client_min_messages TO warning"));
        }
        createSchema();
    } catch (...) {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
        throw;
    }
    m_query = std::make_unique<Query>(db, m_postgres ? DataSourceSettings::Engine::PostgreSQL : m_settings.engine);
}

void Database::keepSqliteFilesPrivate() const
{
    // The file holds the members' password hashes and all money. SQLite
    // gives its journal, WAL and shared-memory files the mode of the
    // database file, so a database file made 0600 before SQLite first opens
    // it keeps them all private; older ones are tightened here.
    const QString& file = m_settings.sqliteFile;
    if (const Result<> made = DataFolder::preparePrivateFile(file); !made) {
        qCWarning(lcDatabase).noquote() << made.error();
    }
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        if (const Result<> made = DataFolder::makePrivate(file + QLatin1String(suffix)); !made) {
            qCWarning(lcDatabase).noquote() << made.error();
        }
    }
}

void Database::configureSqlite()
{
    QSqlDatabase db = connection();
    // Cafés lose power: every commit reaches the disk.
    runOrRaise(db, QStringLiteral("PRAGMA journal_mode=WAL"));
    runOrRaise(db, QStringLiteral("PRAGMA synchronous=FULL"));
    runOrRaise(db, QStringLiteral("PRAGMA foreign_keys=ON"));
    // Room for the pages of a year's statistics (32 MiB; the default is 2).
    runOrRaise(db, QStringLiteral("PRAGMA cache_size=-32768"));
}

void Database::createSchema()
{
    QSqlDatabase db = connection();
    const Schema::Dialect dialect = m_postgres ? Schema::Dialect::PostgreSQL : Schema::Dialect::SQLite;
    const bool odbc = m_settings.engine == DataSourceSettings::Engine::ODBC;
    for (const QString& statement : Schema::statements(dialect)) {
        if (!odbc) {
            runOrRaise(db, statement);
        } else {
            // Behind ODBC may be a database that speaks another dialect and
            // was set up with its own tools: try, then check below.
            QSqlQuery(db).exec(statement);
        }
    }
    if (odbc) {
        for (const QString& table : Schema::tableNames()) {
            runOrRaise(db, QStringLiteral("SELECT * FROM %1 WHERE 1=0").arg(table));
        }
    }
}

void Database::close()
{
    m_query.reset();
    if (QSqlDatabase::contains(m_connectionName)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
            if (db.isOpen()) {
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(m_connectionName);
    }
    m_transactionDepth = 0;
}

Query& Database::query()
{
    if (!m_query) {
        throw EDataSourceError({QStringLiteral("数据源没有打开"), m_settings.describe()});
    }
    return *m_query;
}

void Database::transaction(const std::function<void()>& work)
{
    QSqlDatabase db = connection();
    if (!db.isOpen()) {
        throw EDataSourceError({QStringLiteral("数据源没有打开"), m_settings.describe()});
    }
    if (m_transactionDepth > 0) {
        // Inside a unit already: part of it.
        work();
        return;
    }
    const bool sqlite = m_settings.engine == DataSourceSettings::Engine::SQLite;
    if (sqlite) {
        // Take the write lock at once, so that two programs writing at the
        // same moment queue up instead of failing half way.
        runOrRaise(db, QStringLiteral("BEGIN IMMEDIATE"));
    } else if (!db.transaction()) {
        throw EDataSourceError::fromSqlError(db.lastError(), QStringLiteral("BEGIN"));
    }
    ++m_transactionDepth;
    try {
        work();
    } catch (...) {
        --m_transactionDepth;
        if (m_query) {
            m_query->clear();
        }
        if (sqlite) {
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        } else {
            db.rollback();
        }
        throw;
    }
    --m_transactionDepth;
    if (sqlite) {
        runOrRaise(db, QStringLiteral("COMMIT"));
    } else if (!db.commit()) {
        const EDataSourceError error = EDataSourceError::fromSqlError(db.lastError(), QStringLiteral("COMMIT"));
        db.rollback();
        throw error;
    }
}

} // namespace brenvik
