// Plays WAV files through Qt Multimedia.
#pragma once

#include "common/platform/SoundPlayer.h"

#include <QtGlobal>

#include <optional>

namespace brenvik {

class LinuxSoundPlayer final : public SoundPlayer
{
public:
    // `maxWaitMs` bounds every playAndWait, so that a stuck audio device
    // cannot hang the program. A file whose length can be read from its
    // header gets its own length plus a margin for loading instead, if that
    // is shorter.
    explicit LinuxSoundPlayer(int maxWaitMs = 60000);

    // Waits in a local event loop that leaves out user input: timers and
    // sockets keep being served while the sound plays.
    PlatformResult playAndWait(const QString& wavFile) override;

    // The playing time of a PCM WAV file from its header; nothing when the
    // file is not a WAV file or its header is incomplete.
    static std::optional<qint64> waveDurationMs(const QString& wavFile);

private:
    int m_maxWaitMs;
};

} // namespace brenvik
