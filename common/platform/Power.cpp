/*
 * Turns exit flags into an ExitRequest; the order of the checks gives each action its priority.
 */
#include "common/platform/Power.h"

namespace brenvik {

ExitRequest decodeExitFlags(int flags)
{
    ExitRequest request;
    request.forced = (flags & (Power::forceFlag | Power::forceIfHungFlag)) != 0;
    // Flags 11 (1+2+8) yield Reboot, unforced; flags 12 (8+4) yield PowerOff, forced.
    if ((flags & Power::rebootFlag) != 0) {
        request.action = PowerAction::Reboot;
    } else if ((flags & Power::powerOffFlag) != 0) {
        request.action = PowerAction::PowerOff;
    } else if ((flags & Power::shutDownFlag) != 0) {
        request.action = PowerAction::ShutDown;
    } else {
        request.action = PowerAction::LogOff;
    }
    return request;
}

} // namespace brenvik
