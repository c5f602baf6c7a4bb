/*
 * Reads the machine's clocks: local wall time, UTC milliseconds, and steady_clock milliseconds,
 * whose origin is unspecified, so only differences of monotonicMs mean anything.
 */
#include "common/Clock.h"

#include <chrono>

namespace brenvik {

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

qint64 SystemClock::utcMs() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

qint64 SystemClock::monotonicMs() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace brenvik
