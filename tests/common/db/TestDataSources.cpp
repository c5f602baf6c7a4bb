/*
 * Builds the databases a test may run on. An SQLite file in the given folder always comes first. A
 * PostgreSQL source follows when BRENVIK_TEST_PG holds a connection string. Then there is one ODBC
 * source per name in BRENVIK_TEST_ODBC. testDataSource rebuilds this list on each call and picks
 * an entry by label, so a label this environment does not offer gives no value.
 */
#include "tests/common/db/TestDataSources.h"

#include <QDir>

namespace brenvik::test {

QList<TestDataSource> testDataSources(const QString& sqliteFolder)
{
    QList<TestDataSource> sources;
    DataSourceSettings sqlite;
    sqlite.sqliteFile = QDir(sqliteFolder).filePath(DataSourceSettings::defaultFileName());
    sources.append({QStringLiteral("sqlite"), sqlite});

    const QString pg = qEnvironmentVariable("BRENVIK_TEST_PG");
    if (!pg.isEmpty()) {
        DataSourceSettings settings = DataSourceSettings::fromConnectionString(pg);
        settings.password = qEnvironmentVariable("BRENVIK_TEST_PG_PASSWORD");
        sources.append({QStringLiteral("postgresql"), settings});
    }
    // Empty parts are skipped, so an unset variable or doubled spaces add no ODBC source. A name
    // ending in -pg also takes the PostgreSQL test password.
    for (const QString& dsn : qEnvironmentVariable("BRENVIK_TEST_ODBC").split(u' ', Qt::SkipEmptyParts)) {
        DataSourceSettings settings;
        settings.engine = DataSourceSettings::Engine::ODBC;
        settings.dataSourceName = dsn;
        if (dsn.endsWith(QStringLiteral("-pg"))) {
            settings.odbcPassword = qEnvironmentVariable("BRENVIK_TEST_PG_PASSWORD");
        }
        sources.append({QStringLiteral("odbc:") + dsn, settings});
    }
    return sources;
}

std::optional<TestDataSource> testDataSource(const QString& sqliteFolder, const char* label)
{
    for (const TestDataSource& source : testDataSources(sqliteFolder)) {
        if (source.label == QLatin1String(label)) {
            return source;
        }
    }
    return std::nullopt;
}

} // namespace brenvik::test
