/*
 * Admits or drops each history record by a per-computer one-second window, then appends the
 * admitted ones to the history file and checks the file's size. record() first asks admit() with
 * the monotonic clock and only then writes with the wall-clock time. admit() keeps the windows in
 * m_windows under the upper-cased name and prunes that table when it grows large. m_sizeWarned
 * carries from call to call: it is set when a write first finds the file above WarningBytes and
 * cleared when a later write finds it at or below.
 */
#include "server/records/ClientHistoryRecorder.h"

#include "common/Clock.h"
#include "server/members/ClientHistoryFile.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcClientHistory, "brenvik.server.history.limits")

namespace brenvik {

namespace {

// The length of a rate window, in monotonic milliseconds.
constexpr qint64 WindowMs = 1000;
// Windows of computers that stayed quiet are let go (at most once a second)
// once there are this many.
constexpr qsizetype KeptWindows = 512;

} // namespace

ClientHistoryRecorder::ClientHistoryRecorder(const QString& dataFolder, const Clock& clock)
    : m_path(QDir(dataFolder).filePath(ClientHistoryFile::fileName()))
    , m_clock(clock)
{}

qint64 ClientHistoryRecorder::dropped(const QString& computer) const
{
    // Names are compared upper-cased, so "pc01" and "PC01" share one window and one count.
    const auto found = m_windows.constFind(computer.toUpper());
    return found == m_windows.cend() ? 0 : found->droppedInAll;
}

bool ClientHistoryRecorder::admit(const QString& computer, qint64 nowMs)
{
    // Pruning needs both at least KeptWindows windows and a second since the last prune. For
    // example, with 512 windows, m_prunedMs at 4500 and nowMs at 5000, it is skipped until 5500.
    if (m_windows.size() >= KeptWindows && nowMs - m_prunedMs >= WindowMs) {
        forgetQuietComputers(nowMs);
        m_prunedMs = nowMs;
    }
    Window& window = m_windows[computer.toUpper()];
    // Only a window just created by operator[] has both counts at zero, because a reset window is
    // at once given a written record below.
    if (window.written == 0 && window.dropped == 0) {
        window.startMs = nowMs;
    } else if (nowMs - window.startMs >= WindowMs) {
        if (window.dropped > 0) {
            qCWarning(lcClientHistory).noquote()
                << QStringLiteral("%1: %2 history records dropped in one second (more than %3)")
                       .arg(computer)
                       .arg(window.dropped)
                       .arg(RecordsPerSecond);
        }
        window.startMs = nowMs;
        window.written = 0;
        window.dropped = 0;
    }
    // With RecordsPerSecond at 10, records 1 to 10 of a window are written, the 11th logs the
    // warning below and is dropped, and later ones are dropped silently.
    if (window.written < RecordsPerSecond) {
        ++window.written;
        return true;
    }
    if (window.dropped == 0) {
        qCWarning(lcClientHistory).noquote()
            << QStringLiteral("%1 sends more than %2 history records a second: the rest of this second is dropped")
                   .arg(computer)
                   .arg(RecordsPerSecond);
    }
    // droppedInAll survives window resets and answers dropped(computer); m_dropped counts every
    // computer.
    ++window.dropped;
    ++window.droppedInAll;
    ++m_dropped;
    return false;
}

void ClientHistoryRecorder::forgetQuietComputers(qint64 nowMs)
{
    for (auto it = m_windows.begin(); it != m_windows.end();) {
        // A window with drops is kept until its count is logged.
        if (nowMs - it->startMs >= WindowMs && it->dropped == 0) {
            it = m_windows.erase(it);
        } else {
            ++it;
        }
    }
}

ClientHistoryRecorder::Outcome ClientHistoryRecorder::record(const QString& event, const QString& computer)
{
    Outcome outcome;
    if (!admit(computer, m_clock.monotonicMs())) {
        outcome.dropped = true;
        return outcome;
    }
    // ClientHistoryFile::append blanks the control characters of both texts.
    outcome.written = ClientHistoryFile(m_path).append(m_clock.now(), event, computer);
    // The size is read even when append reports failure.
    outcome.fileSize = QFileInfo(m_path).size();
    if (outcome.fileSize <= WarningBytes) {
        m_sizeWarned = false; // emptied (or never that large): warn again next time
    } else if (!m_sizeWarned) {
        m_sizeWarned = true;
        outcome.passedWarningSize = true;
        qCWarning(lcClientHistory).noquote()
            << QStringLiteral("%1 has grown to %2 bytes").arg(m_path).arg(outcome.fileSize);
    }
    return outcome;
}

} // namespace brenvik
