/*
 * Reads and writes the database connection settings under the server key's DataSource subkey. load
 * starts from a default-constructed value and overrides only the values present, and it
 * unscrambles the two passwords. save writes every value in one batch and scrambles the passwords,
 * so load can read them back. fromConnectionString fills PostgreSQL settings from a key=value
 * text.
 */
#include "common/db/DataSourceSettings.h"

#include "common/Clock.h"
#include "common/Registry.h"
#include "common/RegistryKeys.h"
#include "common/Scramble.h"

#include <QDir>

namespace brenvik {

QString DataSourceSettings::key()
{
    return RegistryKeys::server() + QStringLiteral("\\DataSource");
}

QString DataSourceSettings::engineName(Engine engine)
{
    switch (engine) {
    case Engine::SQLite:
        return QStringLiteral("sqlite");
    case Engine::PostgreSQL:
        return QStringLiteral("postgresql");
    case Engine::ODBC:
        return QStringLiteral("odbc");
    }
    return {};
}

DataSourceSettings DataSourceSettings::load(const Registry& registry, const QString& dataFolder)
{
    DataSourceSettings settings;
    // The file in the data folder is kept unless SQLiteFile names another one.
    settings.sqliteFile = QDir(dataFolder).filePath(defaultFileName());
    const QString k = key();
    // Trimmed and lowercased, so " PostgreSQL " matches. A missing or unknown name keeps the
    // default-constructed engine.
    const QString engine = registry.readText(k, QStringLiteral("Engine"), QString()).trimmed().toLower();
    if (engine == engineName(Engine::PostgreSQL)) {
        settings.engine = Engine::PostgreSQL;
    } else if (engine == engineName(Engine::ODBC)) {
        settings.engine = Engine::ODBC;
    }
    const QString file = registry.readText(k, QStringLiteral("SQLiteFile"), QString());
    if (!file.isEmpty()) {
        // A relative path is resolved against the data folder, and an absolute one is kept as it
        // is.
        settings.sqliteFile = QDir(dataFolder).absoluteFilePath(file);
    }
    settings.host = registry.readText(k, QStringLiteral("Host"), settings.host);
    settings.port = registry.readInteger(k, QStringLiteral("Port"), settings.port);
    settings.database = registry.readText(k, QStringLiteral("Database"), settings.database);
    settings.user = registry.readText(k, QStringLiteral("User"), settings.user);
    // Unscrambled only when the value exists. A malformed value gives an empty password.
    if (const auto stored = registry.readText(k, QStringLiteral("Password"))) {
        settings.password = Unscramble(*stored);
    }
    settings.dataSourceName = registry.readText(k, QStringLiteral("DSN"), settings.dataSourceName);
    if (const auto stored = registry.readText(k, QStringLiteral("OdbcPassword"))) {
        settings.odbcPassword = Unscramble(*stored);
    }
    return settings;
}

bool DataSourceSettings::save(Registry& registry, const Clock& clock) const
{
    const QString k = key();
    // All values are committed together, and the result tells whether the write took effect.
    Registry::Batch batch(registry);
    registry.writeText(k, QStringLiteral("Engine"), engineName(engine));
    registry.writeText(k, QStringLiteral("SQLiteFile"), sqliteFile);
    registry.writeText(k, QStringLiteral("Host"), host);
    registry.writeInteger(k, QStringLiteral("Port"), port);
    registry.writeText(k, QStringLiteral("Database"), database);
    registry.writeText(k, QStringLiteral("User"), user);
    // The same password is scrambled to new digits on each save, because the header comes from the
    // clock.
    registry.writeText(k, QStringLiteral("Password"), Scramble(password, clock));
    registry.writeText(k, QStringLiteral("DSN"), dataSourceName);
    registry.writeText(k, QStringLiteral("OdbcPassword"), Scramble(odbcPassword, clock));
    return batch.commit();
}

DataSourceSettings DataSourceSettings::fromConnectionString(const QString& text)
{
    DataSourceSettings settings;
    settings.engine = DataSourceSettings::Engine::PostgreSQL;
    qsizetype i = 0;
    const auto skipSpaces = [&] {
        while (i < text.size() && text[i].isSpace()) {
            ++i;
        }
    };
    for (;;) {
        skipSpaces();
        if (i >= text.size()) {
            break;
        }
        QString key;
        while (i < text.size() && text[i] != u'=' && !text[i].isSpace()) {
            key += text[i++];
        }
        skipSpaces();
        // The '=' is optional: "host db" sets host to "db" just as "host=db" does.
        if (i < text.size() && text[i] == u'=') {
            ++i;
        }
        skipSpaces();
        QString value;
        if (i < text.size() && text[i] == u'\'') {
            ++i;
            while (i < text.size() && text[i] != u'\'') {
                // A backslash takes the next character literally, inside quotes and outside them.
                // The closing quote is skipped.
                if (text[i] == u'\\' && i + 1 < text.size()) {
                    ++i;
                }
                value += text[i++];
            }
            ++i;
        } else {
            while (i < text.size() && !text[i].isSpace()) {
                if (text[i] == u'\\' && i + 1 < text.size()) {
                    ++i;
                }
                value += text[i++];
            }
        }
        // Unknown keys are read and ignored. hostaddr and host both set host, and the later one
        // wins.
        if (key == QStringLiteral("host") || key == QStringLiteral("hostaddr")) {
            settings.host = value;
        } else if (key == QStringLiteral("port")) {
            // A port that is not a number becomes 0.
            settings.port = value.toInt();
        } else if (key == QStringLiteral("user")) {
            settings.user = value;
        } else if (key == QStringLiteral("dbname")) {
            settings.database = value;
        } else if (key == QStringLiteral("password")) {
            settings.password = value;
        }
    }
    return settings;
}

QString DataSourceSettings::describe() const
{
    switch (engine) {
    case Engine::SQLite:
        return QDir::toNativeSeparators(sqliteFile);
    case Engine::PostgreSQL:
        return QStringLiteral("postgresql://%1@%2:%3/%4").arg(user, host).arg(port).arg(database);
    case Engine::ODBC:
        return QStringLiteral("DSN=%1").arg(dataSourceName);
    }
    return {};
}

} // namespace brenvik
