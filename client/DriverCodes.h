// The control codes Client sends to the two drivers of the PC (through
// DeviceChannel): the shell guard, opened at program start, and the disk
// protection, which is paused while Client writes its settings or its
// history log. DiskGuardPause does the pause and the resume as a pair.
#pragma once

#include "common/platform/DeviceChannel.h"

#include <QString>

namespace brenvik::DriverCodes {

inline QString shellGuard()
{
    return QStringLiteral("vexaria.vxd");
}
inline QString diskGuard()
{
    return QStringLiteral("Quelvar.vxd");
}

// Shell guard: at program start, and once the main window is up (also when
// the network fails to open).
constexpr int ShellGuardStart = 1;
constexpr int ShellGuardReady = 2;

// Disk protection: pause (5 then 8) and resume (6 then 7) around writes;
// 3 once start-up is done.
constexpr int DiskPauseFirst = 5;
constexpr int DiskPauseSecond = 8;
constexpr int DiskResumeFirst = 6;
constexpr int DiskResumeSecond = 7;
constexpr int DiskStarted = 3;

inline void pauseDiskGuard(DeviceChannel& devices)
{
    devices.control(diskGuard(), DiskPauseFirst);
    devices.control(diskGuard(), DiskPauseSecond);
}

inline void resumeDiskGuard(DeviceChannel& devices)
{
    devices.control(diskGuard(), DiskResumeFirst);
    devices.control(diskGuard(), DiskResumeSecond);
}

// Pauses the disk protection for the lifetime of the object.
class DiskGuardPause
{
public:
    explicit DiskGuardPause(DeviceChannel& devices)
        : m_devices(devices)
    {
        pauseDiskGuard(m_devices);
    }
    ~DiskGuardPause() { resumeDiskGuard(m_devices); }
    DiskGuardPause(const DiskGuardPause&) = delete;
    DiskGuardPause& operator=(const DiskGuardPause&) = delete;

private:
    DeviceChannel& m_devices;
};

} // namespace brenvik::DriverCodes
