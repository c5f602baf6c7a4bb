// Setting the PC's clock (the server keeps the clients' clocks in step with
// its own).
#pragma once

#include "common/platform/PlatformResult.h"

#include <QDateTime>

namespace brenvik {

class SystemTime
{
public:
    virtual ~SystemTime() = default;

    // Sets the clock so that the local time reads `localTime` (a date-time
    // in UTC or another zone is converted to local time first).
    virtual PlatformResult setLocalTime(const QDateTime& localTime) = 0;
};

} // namespace brenvik
