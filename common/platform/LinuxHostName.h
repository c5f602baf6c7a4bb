// Reads the host name from the system and renames the PC with hostnamectl.
#pragma once

#include "common/platform/HostName.h"

namespace brenvik {

class CommandRunner;

class LinuxHostName final : public HostName
{
public:
    explicit LinuxHostName(CommandRunner& runner);

    QString hostName() const override;
    // Refuses empty names, names starting with '-' (hostnamectl would read
    // them as an option) and names with control characters. hostnamectl
    // checks the rest.
    PlatformResult setHostName(const QString& name) override;

private:
    CommandRunner& m_runner;
};

} // namespace brenvik
