// The PC's name on the network: reading it, and renaming the PC.
#pragma once

#include "common/platform/PlatformResult.h"

#include <QString>

namespace brenvik {

class HostName
{
public:
    virtual ~HostName() = default;

    virtual QString hostName() const = 0;
    virtual PlatformResult setHostName(const QString& name) = 0;
};

} // namespace brenvik
