// A client's history log "Event.Log": one line per event, appended in the
// order things happen, each the date and time ("yyyy-MM-dd HH:mm:ss"), five
// blanks and the event text, ending in CR LF, in GB18030.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace brenvik {

class Clock;

class EventLogFile
{
public:
    static QString fileName() { return QStringLiteral("Event.Log"); }

    // The log in the given folder.
    EventLogFile(const QString& folder, const Clock& clock);

    QString path() const { return m_path; }

    // Appends one line stamped with the clock's time; line breaks inside the
    // text become blanks so that one event stays one line. False (with
    // error()) when the file could not be written.
    bool append(const QString& text);
    // The lines of the file without their line ends; empty when there is no file.
    QStringList lines() const;
    // Removes the file; true when it is gone.
    bool clear();

    QString error() const { return m_error; }

    // The line that append() writes for a text at a moment (without CR LF).
    static QString formatLine(const QDateTime& when, const QString& text);

private:
    QString m_path;
    const Clock& m_clock;
    QString m_error;
};

} // namespace brenvik
