// Playing a sound file to its end (the programs' alerts and announcements).
#pragma once

#include "common/platform/PlatformResult.h"

#include <QString>

namespace brenvik {

class SoundPlayer
{
public:
    virtual ~SoundPlayer() = default;

    // Plays a WAV file and returns once it has finished. Fails for a missing
    // or unreadable file and when there is no working audio output.
    virtual PlatformResult playAndWait(const QString& wavFile) = 0;
};

} // namespace brenvik
