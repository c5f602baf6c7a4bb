/*
 * Defines start order: earlier start tick first, with pid breaking ties within one tick.
 */
#include "common/platform/ProcessList.h"

namespace brenvik {

bool startedBefore(const ProcessInfo& first, const ProcessInfo& second)
{
    if (first.startTicks != second.startTicks) {
        return first.startTicks < second.startTicks;
    }
    return first.pid < second.pid;
}

} // namespace brenvik
