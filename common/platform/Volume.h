// The PC's master volume, in the 0..65535 scale the programs use.
#pragma once

#include "common/platform/PlatformResult.h"

#include <optional>

namespace brenvik {

class Volume
{
public:
    static constexpr int maxLevel = 65535;

    virtual ~Volume() = default;

    // Sets the master volume; `level` outside 0..65535 is clamped.
    virtual PlatformResult setVolume(int level) = 0;
    // The current master volume, when it can be read.
    virtual std::optional<int> volume() = 0;

    // The linear mapping between the 0..65535 scale and the mixer's 0..100 %,
    // rounded to the nearest step.
    static int levelToPercent(int level);
    static int percentToLevel(int percent);
};

} // namespace brenvik
