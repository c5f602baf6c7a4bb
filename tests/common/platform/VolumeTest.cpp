// The volume scale mapping, and the mixer commands with their fallback.
#include "common/platform/LinuxVolume.h"
#include "tests/fakes/FakeCommandRunner.h"

#include <gtest/gtest.h>

namespace brenvik {
namespace {

QString s(const char* text)
{
    return QString::fromUtf8(text);
}

TEST(VolumeMappingTest, LevelToPercentIsLinearRoundedAndClamped)
{
    const QList<std::pair<int, int>> cases = {
        {0, 0},   {65535, 100}, {32768, 50}, {32767, 50},  {655, 1},         {327, 0},
        {328, 1}, {-1, 0},      {-65535, 0}, {65536, 100}, {1'000'000, 100},
    };
    for (const auto& [level, percent] : cases) {
        EXPECT_EQ(Volume::levelToPercent(level), percent) << "level " << level;
    }
}

TEST(VolumeMappingTest, PercentToLevelIsLinearRoundedAndClamped)
{
    // 50% is 32767.5, which rounds to 32768; 1% is 655.35, which gives 655; percentages above 100
    // or below 0 clamp.
    const QList<std::pair<int, int>> cases = {{0, 0}, {50, 32768}, {100, 65535}, {1, 655}, {101, 65535}, {-5, 0}};
    for (const auto& [percent, level] : cases) {
        EXPECT_EQ(Volume::percentToLevel(percent), level) << "percent " << percent;
    }
    // Reading back what was set gives the same percentage.
    for (int percent = 0; percent <= 100; ++percent) {
        // The round trip is checked for every percentage, so any change to the rounding on either
        // side must keep the two functions inverse.
        EXPECT_EQ(Volume::levelToPercent(Volume::percentToLevel(percent)), percent);
    }
}

TEST(LinuxVolumeTest, SetsTheDefaultSinkInPercent)
{
    // The level is turned into a percentage and passed to pactl with a '%' suffix; 99999 and -3
    // show that clamping happens first.
    const QList<std::pair<int, const char*>> cases = {
        {0, "0%"}, {65535, "100%"}, {32768, "50%"}, {99999, "100%"}, {-3, "0%"}};
    for (const auto& [level, percent] : cases) {
        // A fresh runner per case, so calls() holds only this case's command.
        FakeCommandRunner runner;
        EXPECT_TRUE(LinuxVolume(runner).setVolume(level).ok());
        const QList<QStringList> expected = {{s("pactl"), s("set-sink-volume"), s("@DEFAULT_SINK@"), s(percent)}};
        EXPECT_EQ(runner.calls(), expected) << "level " << level;
    }
}

TEST(LinuxVolumeTest, FallsBackToAlsaWhenPactlFails)
{
    FakeCommandRunner runner;
    // Once pactl cannot start, amixer is asked to set the same 50% on the Master control.
    runner.setResult(s("pactl"), CommandResult::notStarted(s("pactl: not found")));
    EXPECT_TRUE(LinuxVolume(runner).setVolume(32768).ok());
    const QList<QStringList> expected = {
        {s("pactl"), s("set-sink-volume"), s("@DEFAULT_SINK@"), s("50%")},
        {s("amixer"), s("-q"), s("sset"), s("Master"), s("50%")},
    };
    EXPECT_EQ(runner.calls(), expected);

    // The runner keeps its pactl failure; with amixer failing too, the error must carry both
    // tools' messages.
    runner.setResult(s("amixer"), CommandResult::exited(1, {}, s("Unable to find simple control")));
    const PlatformResult result = LinuxVolume(runner).setVolume(32768);
    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(result.error().contains(s("pactl: not found"))) << result.error().toStdString();
    EXPECT_TRUE(result.error().contains(s("Unable to find simple control"))) << result.error().toStdString();
}

TEST(LinuxVolumeTest, ReadsTheVolumeFromPactlOrAmixer)
{
    const QString pactlStereo = s("Volume: front-left: 32768 /  50% / -18.06 dB,   front-right: 32768 /  50% / "
                                  "-18.06 dB\n        balance 0.00\n");
    const QString amixerOutput = s("Simple mixer control 'Master',0\n"
                                   "  Capabilities: pvolume pswitch pswitch-joined\n"
                                   "  Limits: Playback 0 - 65536\n"
                                   "  Front Left: Playback 26214 [40%] [on]\n"
                                   "  Front Right: Playback 26214 [40%] [on]\n");
    struct Case
    {
        const char* what;
        CommandResult pactl;
        CommandResult amixer;
        std::optional<int> level;
    };
    // In the "pactl" case amixer is set to fail, so the 50% can only come from pactl. When pactl
    // cannot start, or prints no numbers, the amixer 40% is used. With both failing, no level is
    // given.
    const QList<Case> cases = {
        {"pactl", CommandResult::exited(0, pactlStereo), CommandResult::exited(1), Volume::percentToLevel(50)},
        {"no sound server", CommandResult::notStarted(s("no pactl")), CommandResult::exited(0, amixerOutput),
         Volume::percentToLevel(40)},
        {"pactl without numbers", CommandResult::exited(0, s("Volume: n/a")), CommandResult::exited(0, amixerOutput),
         Volume::percentToLevel(40)},
        {"nothing works", CommandResult::exited(1), CommandResult::notStarted(s("no amixer")), std::nullopt},
    };
    for (const Case& c : cases) {
        FakeCommandRunner runner;
        runner.setResult(s("pactl"), c.pactl);
        runner.setResult(s("amixer"), c.amixer);
        EXPECT_EQ(LinuxVolume(runner).volume(), c.level) << c.what;
        ASSERT_FALSE(runner.calls().isEmpty());
        // pactl get-sink-volume is always the first command tried, whatever the later fallback.
        EXPECT_EQ(runner.calls().first(), (QStringList{s("pactl"), s("get-sink-volume"), s("@DEFAULT_SINK@")}));
    }
}

TEST(LinuxVolumeTest, ParsesMixerOutput)
{
    // Level 65536 still reads as 100%. The stereo case expects 51, between its channels' 40% and
    // 61%; their mean of 50.5 rounds to it. Empty output and error text give no value.
    const QList<std::pair<const char*, std::optional<int>>> pactlCases = {
        {"Volume: mono: 65536 / 100% / 0.00 dB\n", 100},
        {"Volume: front-left: 26214 /  40% / -23.88 dB,   front-right: 39977 /  61% / -12.88 dB\n"
         "        balance 0.21\n",
         51},
        {"", std::nullopt},
        {"Connection failure: Connection refused\n", std::nullopt},
    };
    for (const auto& [output, percent] : pactlCases) {
        EXPECT_EQ(LinuxVolume::percentFromPactl(s(output)), percent) << output;
    }
    // amixer's bracketed percentages are read, and both channels at 0% give 0. A Limits line alone
    // carries no percentage, so it gives none.
    const QList<std::pair<const char*, std::optional<int>>> amixerCases = {
        {"  Mono: Playback 87 [100%] [0.00dB] [on]\n", 100},
        {"  Limits: Playback 0 - 87\n  Front Left: Playback 0 [0%] [off]\n  Front Right: Playback 0 [0%] [off]\n", 0},
        {"  Limits: Playback 0 - 65536\n", std::nullopt},
    };
    for (const auto& [output, percent] : amixerCases) {
        EXPECT_EQ(LinuxVolume::percentFromAmixer(s(output)), percent) << output;
    }
}

} // namespace
} // namespace brenvik
