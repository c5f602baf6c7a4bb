/*
 * Records each control request in order and reports success unless the channel was set to fail.
 */
#include "common/platform/DeviceChannel.h"

#include "common/platform/PlatformLog.h"

namespace brenvik {

bool DeviceChannel::control(const QString& device, int code)
{
    qCDebug(lcPlatform) << "device control" << device << code;
    m_recorded.append({device, code});
    return !m_failing;
}

} // namespace brenvik
