// The master volume of the default PulseAudio/PipeWire output (pactl), or of
// ALSA's Master control (amixer) where there is no sound server.
#pragma once

#include "common/platform/Volume.h"

#include <QString>

namespace brenvik {

class CommandRunner;

class LinuxVolume final : public Volume
{
public:
    explicit LinuxVolume(CommandRunner& runner);

    PlatformResult setVolume(int level) override;
    std::optional<int> volume() override;

    // The volume in percent shown in `pactl get-sink-volume` or `amixer sget`
    // output: the average of the channels, or nothing when no percentage is
    // found.
    static std::optional<int> percentFromPactl(const QString& output);
    static std::optional<int> percentFromAmixer(const QString& output);

private:
    CommandRunner& m_runner;
};

} // namespace brenvik
