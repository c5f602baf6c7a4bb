// Where the programs take the time from. Nothing reads the system clock
// directly: a Clock is handed in, so that tests can set and move time.
#pragma once

#include <QDateTime>
#include <QtGlobal>

namespace brenvik {

class Clock
{
public:
    virtual ~Clock() = default;

    // Local wall-clock time.
    virtual QDateTime now() const = 0;
    // The same instant as milliseconds since 1970-01-01 UTC. Cheaper than
    // now() when no local time is needed: no time-zone lookup.
    virtual qint64 utcMs() const = 0;
    // Milliseconds of a clock that never jumps (not related to the wall clock).
    virtual qint64 monotonicMs() const = 0;

    QDate today() const { return now().date(); }
};

// The machine's clock.
class SystemClock final : public Clock
{
public:
    QDateTime now() const override;
    qint64 utcMs() const override;
    qint64 monotonicMs() const override;
};

// A clock that stands still until it is set or moved. Moving it advances the
// monotonic clock too; setting it is a jump of the wall clock only (as when
// somebody changes the PC's time).
class TestClock final : public Clock
{
public:
    explicit TestClock(QDateTime start = QDateTime(QDate(2026, 1, 5), QTime(9, 0)));

    QDateTime now() const override { return m_now; }
    qint64 utcMs() const override { return m_now.toMSecsSinceEpoch(); }
    qint64 monotonicMs() const override { return m_monotonic; }

    void set(const QDateTime& now) { m_now = now; }
    void advanceMs(qint64 ms);
    void advanceSecs(qint64 secs) { advanceMs(secs * 1000); }
    void advanceMinutes(qint64 minutes) { advanceMs(minutes * 60 * 1000); }

private:
    QDateTime m_now;
    qint64 m_monotonic = 1'000'000;
};

} // namespace brenvik
