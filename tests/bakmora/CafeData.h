// The café's records for the back-up tests: a Server-like connection to the
// data source that writes and reads visits (rows of uselog), plus reading
// the visits of a back-up file and the PostgreSQL server of the tests.
#pragma once

#include "common/db/DataSourceSettings.h"
#include "common/db/Database.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace brenvik::test {

class CafeData
{
public:
    // Opens the data source (creating the tables) and keeps it open, as
    // Server does.
    explicit CafeData(const DataSourceSettings& settings);
    ~CafeData();

    Database& database() { return *m_database; }

    // Adds count visits marked with tag, in one transaction. Each row carries
    // some padding so that a few thousand make a database of many pages.
    void addVisits(int count, const QString& tag);
    // Marks every visit of one tag with another.
    void retag(const QString& from, const QString& to);
    // Every visit as "computer:tag", sorted.
    QStringList visits();

    // The visits in an SQLite file, read without changing it.
    static QStringList visitsInFile(const QString& file);

    // A connection name no other connection of the process uses.
    static QString uniqueConnectionName();

private:
    std::unique_ptr<Database> m_database;
    int m_added = 0;
};

// The PostgreSQL server of the tests, from BRENVIK_TEST_PG (a libpq
// connection string such as "host=127.0.0.1 port=5433 user=brenvik
// dbname=brenvik", the password there or in BRENVIK_TEST_PG_PASSWORD or
// PGPASSWORD); nothing when the variable is not set.
std::optional<DataSourceSettings> postgresUnderTest();

} // namespace brenvik::test
