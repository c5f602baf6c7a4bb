// Exit-flag decoding and the commands LinuxPower would run for them.
#include "common/platform/LinuxPower.h"
#include "tests/fakes/FakeCommandRunner.h"

#include <gtest/gtest.h>

namespace brenvik {
namespace {

// Holds one exit-flag value and the action and force state it must decode to.
struct DecodeCase
{
    int flags;
    PowerAction action;
    bool forced;
};

TEST(ExitFlagsTest, DecodesActionAndForce)
{
    // As the cases show, bit 1 means shut down, 2 reboot, 8 power off, and 4 or 16 forced. With no
    // action bit the result is log off, and 32 is ignored. When several action bits are set,
    // reboot beats power off, which beats shut down. For example, 11 = 8+2+1 gives Reboot, and 13
    // = 8+4+1 gives forced PowerOff.
    const QList<DecodeCase> cases = {
        {0, PowerAction::LogOff, false},
        {4, PowerAction::LogOff, true},
        {1, PowerAction::ShutDown, false},
        {5, PowerAction::ShutDown, true},
        {2, PowerAction::Reboot, false},
        {6, PowerAction::Reboot, true},
        {8, PowerAction::PowerOff, false},
        {9, PowerAction::PowerOff, false},
        {13, PowerAction::PowerOff, true},
        {12, PowerAction::PowerOff, true},
        // Reboot wins over power off and shut-down.
        {11, PowerAction::Reboot, false},
        {15, PowerAction::Reboot, true},
        // Force-if-hung counts as forced; unknown bits are ignored.
        {16, PowerAction::LogOff, true},
        {17, PowerAction::ShutDown, true},
        {32, PowerAction::LogOff, false},
        {32 + 2, PowerAction::Reboot, false},
    };
    for (const DecodeCase& c : cases) {
        const ExitRequest request = decodeExitFlags(c.flags);
        EXPECT_EQ(request, (ExitRequest{c.action, c.forced})) << "flags " << c.flags;
    }
}

struct CommandCase
{
    int flags;
    QString sessionId;
    QStringList command;
};

TEST(LinuxPowerTest, RunsTheSystemdCommandForEachRequest)
{
    const auto s = [](const char* text) {
        return QString::fromUtf8(text);
    };
    // Shut down and power off both run "systemctl poweroff", and a forced request adds "-i". Log
    // off terminates the given session. With an empty session id it terminates the user identified
    // by the number passed to the constructor, 1234 here.
    const QList<CommandCase> cases = {
        {13, s("c2"), {s("systemctl"), s("poweroff"), s("-i")}},
        {9, s("c2"), {s("systemctl"), s("poweroff")}},
        {1, s("c2"), {s("systemctl"), s("poweroff")}},
        {6, s("c2"), {s("systemctl"), s("reboot"), s("-i")}},
        {2, s("c2"), {s("systemctl"), s("reboot")}},
        {4, s("c2"), {s("loginctl"), s("terminate-session"), s("c2")}},
        {0, s("c2"), {s("loginctl"), s("terminate-session"), s("c2")}},
        {4, QString(), {s("loginctl"), s("terminate-user"), s("1234")}},
    };
    for (const CommandCase& c : cases) {
        FakeCommandRunner runner;
        // A fresh runner per case, so calls() holds only this case's command.
        LinuxPower power(runner, c.sessionId, 1234);
        EXPECT_TRUE(power.winExit(c.flags).ok()) << "flags " << c.flags;
        EXPECT_EQ(runner.calls(), QList<QStringList>{c.command}) << "flags " << c.flags;
    }
}

TEST(LinuxPowerTest, FailureCarriesTheCommandsError)
{
    FakeCommandRunner runner;
    // 13 decodes to forced power off. The command's standard-error text must reach the returned
    // error.
    runner.setDefaultResult(CommandResult::exited(1, {}, QStringLiteral("Access denied\n")));
    LinuxPower power(runner, QString(), 1000);
    const PlatformResult result = power.winExit(13);
    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(result.error().contains(QStringLiteral("Access denied"))) << result.error().toStdString();

    // The same LinuxPower object is reused with a new default. A command that never started must
    // also have its error text carried, here for a forced reboot (6).
    runner.setDefaultResult(CommandResult::notStarted(QStringLiteral("systemctl not found")));
    EXPECT_TRUE(power.winExit(6).error().contains(QStringLiteral("systemctl not found")));
}

} // namespace
} // namespace brenvik
