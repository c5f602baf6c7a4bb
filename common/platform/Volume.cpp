/*
 * Converts between 0..65535 levels and percent, clamping input and rounding half up.
 */
#include "common/platform/Volume.h"

#include <QtGlobal>

namespace brenvik {

int Volume::levelToPercent(int level)
{
    const int clamped = qBound(0, level, maxLevel);
    return (clamped * 100 + maxLevel / 2) / maxLevel;
}

int Volume::percentToLevel(int percent)
{
    const int clamped = qBound(0, percent, 100);
    // Percent 50 gives (3276750 + 50) / 100 = 32768.
    return (clamped * maxLevel + 50) / 100;
}

} // namespace brenvik
