// What the clients report of their use ("上机记录…"), written to History.net
// in Server's data folder: one record per report, the received time from
// Server's clock. The clients send one-line texts, so a PC that floods is
// either broken or hostile: at most RecordsPerSecond records a second are
// kept from one computer, the rest dropped, counted and logged. The file only
// grows; once it passes WarningBytes the caller is told (once, until the file
// is emptied) so that the operator can back it up and empty it.
//
//   ClientHistoryRecorder history(dataFolder, clock);
//   if (history.record(text, sender).passedWarningSize) …
#pragma once

#include <QHash>
#include <QString>

namespace brenvik {

class Clock;

class ClientHistoryRecorder
{
public:
    static constexpr int RecordsPerSecond = 10;
    static constexpr qint64 WarningBytes = 100LL * 1024 * 1024;

    struct Outcome
    {
        bool written = false;
        bool dropped = false; // over the computer's rate
        // This record took the file past WarningBytes (reported once).
        bool passedWarningSize = false;
        qint64 fileSize = 0; // after the write
    };

    ClientHistoryRecorder(const QString& dataFolder, const Clock& clock);

    // Appends one record unless the computer is over its rate. The event
    // text and the name lose their control characters (a line break inside
    // would spread the record over more lines).
    Outcome record(const QString& event, const QString& computer);

    const QString& path() const { return m_path; }
    // Records dropped for the rate since Server started, in all and of one
    // computer.
    qint64 dropped() const { return m_dropped; }
    qint64 dropped(const QString& computer) const;

private:
    struct Window
    {
        qint64 startMs = 0; // monotonic
        int written = 0;
        int dropped = 0;
        qint64 droppedInAll = 0;
    };

    bool admit(const QString& computer, qint64 nowMs);
    void forgetQuietComputers(qint64 nowMs);

    QString m_path;
    const Clock& m_clock;
    QHash<QString, Window> m_windows;
    qint64 m_prunedMs = 0;
    qint64 m_dropped = 0;
    bool m_sizeWarned = false;
};

} // namespace brenvik
