// Ending the PC's session: log off, shut down, power off or restart, asked
// for with the Windows exit flags the programs exchange (shut down 1,
// reboot 2, force 4, power off 8, added together; 0 is a log-off).
#pragma once

#include "common/platform/PlatformResult.h"

namespace brenvik {

enum class PowerAction
{
    LogOff,
    ShutDown,
    PowerOff,
    Reboot
};

struct ExitRequest
{
    PowerAction action = PowerAction::LogOff;
    // Go ahead even if programs object (unsaved work, inhibitor locks).
    bool forced = false;

    bool operator==(const ExitRequest&) const = default;
};

// Reads exit flags. When several action bits are set, reboot wins over
// power off, and power off over a plain shut-down. The force-if-hung bit
// (16) counts as forced. Other bits are ignored.
ExitRequest decodeExitFlags(int flags);

class Power
{
public:
    static constexpr int shutDownFlag = 1;
    static constexpr int rebootFlag = 2;
    static constexpr int forceFlag = 4;
    static constexpr int powerOffFlag = 8;
    static constexpr int forceIfHungFlag = 16;

    virtual ~Power() = default;

    // Ends the session as the flags say. On success the machine is on its
    // way down (or the user is being logged off); the caller should not
    // count on running much longer.
    virtual PlatformResult winExit(int flags) = 0;
};

} // namespace brenvik
