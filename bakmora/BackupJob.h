// A back-up or a restore of the data source Server uses, as its settings
// say: an SQLite file is copied with SQLite's backup API, a PostgreSQL
// database with pg_dump and pg_restore. An ODBC data source is backed up
// with that database's own tools, not here.
//
// Back-ups go into the folder "backups" of Server's data folder (see
// BackupFolder) and are checked before they count as made. A restore checks
// the chosen back-up first, then saves the current data under a
// "-before-restore" name, then replaces the data in one step.
//
// The work runs on the calling thread; progress is reported through the
// callback from that thread.
#pragma once

#include "bakmora/BackupFolder.h"
#include "common/db/DataSourceSettings.h"

#include <QList>
#include <QString>

#include <functional>

namespace brenvik {

class Clock;

class BackupJob
{
public:
    // Work done and work in all; a total of 0 means "going on, amount unknown".
    using Progress = std::function<void(qint64 done, qint64 total)>;

    struct Result
    {
        bool ok = false;
        // The back-up made, or the one restored from.
        QString file;
        // The copy of the data as it was before a restore.
        QString safetyFile;
        // What went wrong, for the operator; empty on success.
        QString error;
    };

    // The table every back-up of the café's data has.
    static QString requiredTable() { return QStringLiteral("uselog"); }

    // dataFolder is Server's data folder; the clock names the back-ups and
    // must outlive the job.
    BackupJob(DataSourceSettings settings, const QString& dataFolder, const Clock& clock);

    void setProgress(Progress progress) { m_progress = std::move(progress); }

    const DataSourceSettings& settings() const { return m_settings; }
    const BackupFolder& folder() const { return m_folder; }

    // False for a data source this program cannot back up (ODBC);
    // unsupportedMessage() says why.
    bool supported() const;
    QString unsupportedMessage() const;
    // The extension of this engine's back-ups, without the dot.
    QString extension() const;
    // The back-ups of this engine in the folder, newest first.
    QList<BackupFolder::Entry> backups() const;

    Result backup();
    Result restore(const QString& chosen);

    // Checks that file is a sound back-up of this engine with the café's
    // tables. An error message, empty when it is.
    QString checkBackup(const QString& file) const;

private:
    Result backUp(const QString& suffix);
    void report(qint64 done, qint64 total) const;

    DataSourceSettings m_settings;
    BackupFolder m_folder;
    const Clock& m_clock;
    Progress m_progress;
};

} // namespace brenvik
