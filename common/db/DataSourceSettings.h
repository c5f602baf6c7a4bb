// Where the café's records are: an SQLite file (the default), a PostgreSQL
// server, or an ODBC data source. The settings are values of the key
// "\SOFTWARE\Velmora\Brenvik网管软件服务器端\DataSource" in Server's settings;
// Grafmont and Anaqor read the same ones, so all three use one data source.
//
//   "Engine"      "sqlite" | "postgresql" | "odbc"              (sqlite)
//   "SQLiteFile"  the database file                            (brenvik.db in the data folder)
//   "Host", "Port", "Database", "User", "Password"             (127.0.0.1, 5432, brenvik, brenvik, none)
//   "DSN", "OdbcPassword"                                      (vexaria, kerny)
//
// The passwords are stored scrambled, as the other passwords of the settings.
#pragma once

#include <QString>

namespace brenvik {

class Clock;
class Registry;

struct DataSourceSettings
{
    enum class Engine
    {
        SQLite,
        PostgreSQL,
        ODBC
    };

    Engine engine = Engine::SQLite;
    QString sqliteFile;
    QString host = QStringLiteral("127.0.0.1");
    int port = 5432;
    QString database = QStringLiteral("brenvik");
    QString user = QStringLiteral("brenvik");
    QString password;
    QString dataSourceName = QStringLiteral("vexaria");
    QString odbcPassword = QStringLiteral("kerny");

    static QString key();
    static QString defaultFileName() { return QStringLiteral("brenvik.db"); }

    // The settings stored in the registry of Server's data folder, with the
    // defaults for what is missing.
    static DataSourceSettings load(const Registry& registry, const QString& dataFolder);
    bool save(Registry& registry, const Clock& clock) const;
    // PostgreSQL settings from a libpq connection string
    // ("host=… port=… user=… dbname=… password=…", values may be quoted).
    static DataSourceSettings fromConnectionString(const QString& text);

    static QString engineName(Engine engine);
    // What the settings point at, for messages: the file, server or DSN.
    QString describe() const;
};

} // namespace brenvik
