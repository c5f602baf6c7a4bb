/*
 * winExit logs the flags, then returns the set failure or success.
 */
#include "tests/fakes/FakePower.h"

namespace brenvik {

PlatformResult FakePower::winExit(int flags)
{
    m_exits.append(flags);
    return m_failure.isEmpty() ? PlatformResult::success() : PlatformResult::failure(m_failure);
}

} // namespace brenvik
