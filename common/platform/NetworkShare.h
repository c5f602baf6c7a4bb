// Sharing a folder on the LAN under a name, read-only and open to guests.
#pragma once

#include "common/platform/PlatformResult.h"

#include <QString>

namespace brenvik {

class NetworkShare
{
public:
    virtual ~NetworkShare() = default;

    // Shares `folder` as `name` for everyone to read. Sharing a name again
    // replaces the earlier share.
    virtual PlatformResult share(const QString& name, const QString& folder, const QString& comment) = 0;
    virtual PlatformResult unshare(const QString& name) = 0;
};

} // namespace brenvik
