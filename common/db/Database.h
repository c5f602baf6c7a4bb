// The program's one connection to the data source and its one query object.
// open() connects with the settings and creates the five tables (and the
// indexes their statements need) when they are missing. An SQLite file and
// its journal, WAL and shared-memory files are private to the owner (0600).
#pragma once

#include "common/db/DataSourceSettings.h"
#include "common/db/Query.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <memory>

namespace brenvik {

class Database
{
public:
    // connectionName tells the connections of one process apart.
    explicit Database(DataSourceSettings settings, QString connectionName = QStringLiteral("brenvik"));
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Connects and makes sure the tables exist. Raises EDataSourceError.
    void open();
    void close();
    bool isOpen() const;

    const DataSourceSettings& settings() const { return m_settings; }
    DataSourceSettings::Engine engine() const { return m_settings.engine; }
    // True when the engine behind the connection speaks PostgreSQL (directly
    // or through ODBC).
    bool isPostgreSQL() const { return m_postgres; }

    // The query object. Raises EDataSourceError while not open.
    Query& query();

    // Runs work as one unit: everything it wrote stays, or, when it raises,
    // nothing does (and the error is raised again).
    void transaction(const std::function<void()>& work);

    QSqlDatabase connection() const;

private:
    void keepSqliteFilesPrivate() const;
    void configureSqlite();
    void createSchema();

    DataSourceSettings m_settings;
    QString m_connectionName;
    std::unique_ptr<Query> m_query;
    bool m_postgres = false;
    int m_transactionDepth = 0;
};

} // namespace brenvik
