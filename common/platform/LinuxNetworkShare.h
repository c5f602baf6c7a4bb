// Folder shares through Samba's user shares (`net usershare`). The Samba
// server must be installed and allow user shares with guest access
// ("usershare allow guests = yes").
#pragma once

#include "common/platform/NetworkShare.h"

namespace brenvik {

class CommandRunner;

class LinuxNetworkShare final : public NetworkShare
{
public:
    explicit LinuxNetworkShare(CommandRunner& runner);

    // Refuses an empty name, a name or comment starting with '-' (net would
    // read it as an option), and a folder that does not exist.
    PlatformResult share(const QString& name, const QString& folder, const QString& comment) override;
    PlatformResult unshare(const QString& name) override;

private:
    CommandRunner& m_runner;
};

} // namespace brenvik
