/*
 * Keeps an append-only text log, one GB18030 line per event, stamped with the local time of the
 * injected clock. Each append opens, writes, flushes and syncs the file and then closes it, so no
 * handle stays open between events. The message of the last failure stays in m_error until the
 * next successful append. lines reads the file back line by line, and clear deletes it.
 */
#include "common/EventLogFile.h"

#include "common/AnsiText.h"
#include "common/Clock.h"
#include "common/DateTime.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace brenvik {

EventLogFile::EventLogFile(const QString& folder, const Clock& clock)
    : m_path(QDir(folder).filePath(fileName()))
    , m_clock(clock)
{}

QString EventLogFile::formatLine(const QDateTime& when, const QString& text)
{
    // Line breaks inside the text become blanks so each event stays on one line. "\r\n" is
    // replaced first so that it gives one blank, not two.
    QString flat = text;
    flat.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    flat.replace(u'\r', u' ');
    flat.replace(u'\n', u' ');
    // The line is the date, a blank, the time, five blanks, then the text.
    return DateTime::shortDate(when.date()) + u' ' + DateTime::longTime(when.time()) + QStringLiteral("     ") + flat;
}

bool EventLogFile::append(const QString& text)
{
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        m_error = file.errorString();
        return false;
    }
    // One write per line: lines from two writers never interleave.
    const QByteArray line = AnsiText::encode(formatLine(m_clock.now(), text)) + "\r\n";
    if (file.write(line) != line.size() || !file.flush()) {
        m_error = file.errorString();
        return false;
    }
    // The log survives a power cut right after the event.
    ::fsync(file.handle());
    // A success clears the error left by an earlier failed append.
    m_error.clear();
    return true;
}

QStringList EventLogFile::lines() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        // A file that cannot be opened, including one that does not exist, reads as an empty list.
        return {};
    }
    QStringList result;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        // Both '\n' and '\r' are stripped, so lines ending in either read the same.
        while (line.endsWith('\n') || line.endsWith('\r')) {
            line.chop(1);
        }
        result.append(AnsiText::decode(line));
    }
    return result;
}

bool EventLogFile::clear()
{
    // A missing file counts as already cleared.
    return !QFile::exists(m_path) || QFile::remove(m_path);
}

} // namespace brenvik
