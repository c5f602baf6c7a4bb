// "History.net": what the clients report of their use, three lines a record
// (when Server received it, the event text, the computer), CR LF line ends,
// GB18030. Records are only ever appended.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

namespace brenvik {

class ClientHistoryFile
{
public:
    struct Record
    {
        QString received; // date and time text
        QString event;
        QString computer;
    };

    static QString fileName() { return QStringLiteral("History.net"); }

    explicit ClientHistoryFile(QString filePath);

    // Appends one record with a single write, so that a record is either
    // wholly in the file or not at all; false when the file cannot be written.
    bool append(const QDateTime& received, const QString& event, const QString& computer);

    // The records in file order; an incomplete last record has empty fields.
    QList<Record> read() const;

    const QString& path() const { return m_path; }

private:
    QString m_path;
};

} // namespace brenvik
