// Sets the clock through systemd's timedatectl.
#pragma once

#include "common/platform/SystemTime.h"

namespace brenvik {

class CommandRunner;

class LinuxSystemTime final : public SystemTime
{
public:
    explicit LinuxSystemTime(CommandRunner& runner);

    // Fails while network time synchronisation is switched on: timedatectl
    // refuses then, and the error text says so.
    PlatformResult setLocalTime(const QDateTime& localTime) override;

private:
    CommandRunner& m_runner;
};

} // namespace brenvik
