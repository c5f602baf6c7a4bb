// PostgreSQL's own tools for back-ups: pg_dump writes an archive of the
// database, pg_restore puts one back. Host, port, user and database come
// from the settings; the password travels only in the PGPASSWORD variable
// of the tool's own environment, never on its command line and never in a
// message.
#pragma once

#include "common/db/DataSourceSettings.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace brenvik {

class PostgresTools
{
public:
    explicit PostgresTools(DataSourceSettings settings);

    // Writes the database into file (pg_dump's custom format). An error
    // message, empty on success.
    QString dump(const QString& file) const;
    // Replaces the database's objects with those of the archive, in one
    // transaction: on failure the database stays as it was. An error
    // message, empty on success.
    QString restore(const QString& file) const;
    // Reads the archive's table of contents into contents. An error message,
    // empty when file is an archive pg_restore can read.
    QString list(const QString& file, QString* contents) const;

    // What the tools are started with.
    QStringList dumpArguments(const QString& file) const;
    QStringList restoreArguments(const QString& file) const;
    QProcessEnvironment environment() const;

private:
    QStringList connectionArguments() const;
    QString run(const QString& tool, const QStringList& arguments, QByteArray* output = nullptr) const;

    DataSourceSettings m_settings;
};

} // namespace brenvik
