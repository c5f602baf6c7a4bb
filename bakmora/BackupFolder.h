// The folder "backups" in Server's data folder, where the back-ups of the
// data source are kept. A back-up is named after the moment it was made:
// "brenvik-YYYYMMDD-HHMMSS.db" (SQLite) or ".dump" (PostgreSQL); the safety
// copy taken before a restore carries "-before-restore"; a name that is
// taken already gets "-1", "-2", … A back-up being written carries ".part"
// until it has been checked, so the list never shows half a file.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

namespace brenvik {

class BackupFolder
{
public:
    struct Entry
    {
        QString filePath;
        QString fileName;
        qint64 size = 0;
        // When the back-up was made: from its name, else the file's time.
        QDateTime time;
    };

    explicit BackupFolder(const QString& dataFolder);

    static QString folderName() { return QStringLiteral("backups"); }
    static QString partSuffix() { return QStringLiteral(".part"); }
    static QString safetySuffix() { return QStringLiteral("-before-restore"); }

    QString path() const { return m_path; }

    // Creates the folder when missing; a message naming it when that fails,
    // empty otherwise.
    QString prepare() const;

    // The path of a new back-up made at the given time: a name that neither
    // a back-up nor a back-up being written uses yet. The extension has no dot.
    QString newFile(const QDateTime& time, const QString& extension, const QString& suffix = {}) const;

    // The back-ups with the extension, newest first.
    QList<Entry> entries(const QString& extension) const;

private:
    QString m_path;
};

} // namespace brenvik
