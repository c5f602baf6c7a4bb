// A clock for tests, benchmarks and fuzzing: it stands still until it is
// set or moved. Moving it advances the monotonic clock too; setting it is a
// jump of the wall clock only (as when somebody changes the PC's time).
#pragma once

#include "common/Clock.h"

#include <utility>

namespace brenvik {

class TestClock final : public Clock
{
public:
    explicit TestClock(QDateTime start = QDateTime(QDate(2026, 1, 5), QTime(9, 0)))
        : m_now(std::move(start))
    {}

    QDateTime now() const override { return m_now; }
    qint64 utcMs() const override { return m_now.toMSecsSinceEpoch(); }
    qint64 monotonicMs() const override { return m_monotonic; }

    void set(const QDateTime& now) { m_now = now; }
    void advanceMs(qint64 ms)
    {
        m_now = m_now.addMSecs(ms);
        m_monotonic += ms;
    }
    void advanceSecs(qint64 secs) { advanceMs(secs * 1000); }
    void advanceMinutes(qint64 minutes) { advanceMs(minutes * 60 * 1000); }

private:
    QDateTime m_now;
    qint64 m_monotonic = 1'000'000;
};

} // namespace brenvik
