// The data sources the database tests run against: an SQLite file always,
// and the PostgreSQL cluster and ODBC data sources that
// scripts/with-test-databases provides when it runs the tests.
#pragma once

#include "common/db/DataSourceSettings.h"

#include <QList>
#include <QString>

#include <optional>

namespace brenvik::test {

struct TestDataSource
{
    QString label;
    DataSourceSettings settings;
};

// SQLite in the given folder, then whatever the environment offers.
QList<TestDataSource> testDataSources(const QString& sqliteFolder);
// The one of them with this label ("sqlite", "postgresql", "odbc:<dsn>"),
// or nothing when this run does not offer it.
std::optional<TestDataSource> testDataSource(const QString& sqliteFolder, const char* label);

} // namespace brenvik::test
