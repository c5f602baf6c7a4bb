/*
 * setVolume logs the level as given, then stores it clamped unless a failure is set; volume()
 * reports nothing while failing.
 */
#include "tests/fakes/FakeVolume.h"

#include <QtGlobal>

namespace brenvik {

PlatformResult FakeVolume::setVolume(int level)
{
    m_requested.append(level);
    if (!m_failure.isEmpty()) {
        return PlatformResult::failure(m_failure);
    }
    // For example, a level of -5 is kept as 0, and anything above maxLevel is kept as maxLevel.
    m_current = qBound(0, level, maxLevel);
    return PlatformResult::success();
}

std::optional<int> FakeVolume::volume()
{
    if (!m_failure.isEmpty()) {
        return std::nullopt;
    }
    return m_current;
}

} // namespace brenvik
