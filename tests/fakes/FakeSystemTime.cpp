/*
 * setLocalTime logs the time, then returns the set failure, or success when none is set.
 */
#include "tests/fakes/FakeSystemTime.h"

namespace brenvik {

PlatformResult FakeSystemTime::setLocalTime(const QDateTime& localTime)
{
    m_times.append(localTime);
    return m_failure.isEmpty() ? PlatformResult::success() : PlatformResult::failure(m_failure);
}

} // namespace brenvik
