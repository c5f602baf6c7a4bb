// The fakes that other parts' tests lean on: scripted answers, recorded
// requests and the state they keep.
#include "common/platform/DeviceChannel.h"
#include "tests/fakes/FakeAutostart.h"
#include "tests/fakes/FakeCommandRunner.h"
#include "tests/fakes/FakeHostName.h"
#include "tests/fakes/FakeProcessList.h"
#include "tests/fakes/FakeVolume.h"

#include <gtest/gtest.h>

namespace brenvik {
namespace {

// Converts a UTF-8 literal to QString, which keeps the expectations short.
QString s(const char* text)
{
    return QString::fromUtf8(text);
}

TEST(FakeCommandRunnerTest, QueuedAnswersComeFirstThenPerProgramThenDefault)
{
    // Three levels of answer are set up: a queued result, a per-program result for "pactl", and a
    // default for everything else.
    FakeCommandRunner runner;
    runner.setDefaultResult(CommandResult::exited(7));
    runner.setResult(s("pactl"), CommandResult::exited(3));
    runner.pushResult(CommandResult::notStarted(s("first")));

    // The queued result answers the first call whatever the program and is then used up. The
    // second "pactl" call therefore falls back to the per-program result 3, and "amixer" has none,
    // so it gets the default 7.
    EXPECT_EQ(runner.run(s("pactl"), {s("a")}, 1).errorText, s("first"));
    EXPECT_EQ(runner.run(s("pactl"), {s("b")}, 1).exitCode, 3);
    EXPECT_EQ(runner.run(s("amixer"), {}, 1).exitCode, 7);
    // Every call is recorded as the program followed by its arguments, including the one answered
    // from the queue.
    const QList<QStringList> expected = {{s("pactl"), s("a")}, {s("pactl"), s("b")}, {s("amixer")}};
    EXPECT_EQ(runner.calls(), expected);
}

TEST(FakeProcessListTest, SuccessfulTerminationRemovesTheProcess)
{
    FakeProcessList processes;
    const ProcessInfo client{10, s("/opt/brenvik/client"), s("client"), 100};
    const ProcessInfo game{11, s("/opt/game"), s("game"), 200};
    processes.setProcesses({client, game});

    // With a failure text set, terminate reports an error and leaves both processes in the list.
    processes.setFailure(s("denied"));
    EXPECT_FALSE(processes.terminate(11, 500).ok());
    EXPECT_EQ(processes.snapshot(), (QList<ProcessInfo>{client, game}));

    // An empty QString clears the failure, so the next terminate succeeds and removes pid 11.
    processes.setFailure(QString());
    EXPECT_TRUE(processes.terminate(11, 1000).ok());
    EXPECT_EQ(processes.snapshot(), QList<ProcessInfo>{client});
    // Both attempts are recorded with their pid and wait value, the failed one with 500 included.
    const QList<FakeProcessList::Termination> expected = {{11, 500}, {11, 1000}};
    EXPECT_EQ(processes.terminations(), expected);
}

TEST(FakeStateTest, FailedRequestsAreRecordedButChangeNothing)
{
    // The fake starts with "PC01". A failed rename leaves the name unchanged, but requestedNames
    // still lists "PC02".
    FakeHostName host(s("PC01"));
    host.setFailure(s("no"));
    EXPECT_FALSE(host.setHostName(s("PC02")).ok());
    EXPECT_EQ(host.hostName(), s("PC01"));
    host.setFailure(QString());
    EXPECT_TRUE(host.setHostName(s("PC03")).ok());
    EXPECT_EQ(host.hostName(), s("PC03"));
    EXPECT_EQ(host.requestedNames(), (QStringList{s("PC02"), s("PC03")}));

    FakeVolume volume;
    // The volume starts unknown. A request of 70000 is stored as 65535, while requestedLevels
    // keeps the raw 70000. After a failed request the volume reads as unknown again rather than
    // keeping 65535.
    EXPECT_EQ(volume.volume(), std::nullopt);
    EXPECT_TRUE(volume.setVolume(70000).ok());
    EXPECT_EQ(volume.volume(), 65535);
    volume.setFailure(s("no mixer"));
    EXPECT_FALSE(volume.setVolume(0).ok());
    EXPECT_EQ(volume.volume(), std::nullopt);
    EXPECT_EQ(volume.requestedLevels(), (QList<int>{70000, 0}));

    // DeviceChannel also records each control. With setFailing(true) control returns false, yet
    // the "keys" request still appears in recorded().
    DeviceChannel channel;
    EXPECT_TRUE(channel.control(s("guard"), 1));
    channel.setFailing(true);
    EXPECT_FALSE(channel.control(s("keys"), 2));
    const QList<DeviceChannel::Control> expected = {{s("guard"), 1}, {s("keys"), 2}};
    EXPECT_EQ(channel.recorded(), expected);
}

TEST(FakeAutostartTest, KeepsEntriesUntilDisabledOrLoggedIn)
{
    FakeAutostart autostart;
    EXPECT_TRUE(autostart.setRunOnce(s("update"), s("/opt/setup"), {s("--quiet")}).ok());
    EXPECT_TRUE(autostart.setStartWithSession(s("client"), true, s("/opt/client"), {}).ok());
    EXPECT_TRUE(autostart.isRunOnceSet(s("update")));
    EXPECT_EQ(autostart.runOnceCommand(s("update")), (QStringList{s("/opt/setup"), s("--quiet")}));
    EXPECT_TRUE(autostart.startsWithSession(s("client")));

    // logIn drops run-once entries, as a login would consume them, but keeps entries that start
    // with the session.
    autostart.logIn();
    EXPECT_FALSE(autostart.isRunOnceSet(s("update")));
    EXPECT_TRUE(autostart.startsWithSession(s("client")));

    EXPECT_TRUE(autostart.setStartWithSession(s("client"), false, QString(), {}).ok());
    EXPECT_FALSE(autostart.startsWithSession(s("client")));
    // Three requests were made: the run-once, the enable and the disable. logIn adds none, and the
    // last request is the disabling StartWithSession.
    ASSERT_EQ(autostart.requests().size(), 3);
    EXPECT_EQ(autostart.requests().last().kind, FakeAutostart::Request::Kind::StartWithSession);
    EXPECT_FALSE(autostart.requests().last().enabled);
}

} // namespace
} // namespace brenvik
