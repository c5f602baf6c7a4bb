// The data sources the database tests run against: an SQLite file always,
// and the PostgreSQL cluster and ODBC data sources that
// scripts/with-test-databases provides when it runs the tests.
#pragma once

#include "common/db/DataSourceSettings.h"

#include <QList>
#include <QString>

#include <gtest/gtest.h>
#include <optional>
#include <string>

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

// The labels of every engine a run may offer, for tests run on each of them.
inline auto allTestDataSources()
{
    return ::testing::Values("sqlite", "postgresql", "odbc:vexaria", "odbc:vexaria-pg");
}

// A label as a test name ("odbc:vexaria-pg" → "odbc_vexaria_pg").
inline std::string testDataSourceName(const ::testing::TestParamInfo<const char*>& info)
{
    std::string name = info.param;
    for (char& c : name) {
        if (c == ':' || c == '-') {
            c = '_';
        }
    }
    return name;
}

} // namespace brenvik::test
