// The command lines that the clock, host-name and network-share services
// would run, what they refuse to run, and how a failing command is reported.
#include "common/platform/LinuxHostName.h"
#include "common/platform/LinuxNetworkShare.h"
#include "common/platform/LinuxSystemTime.h"
#include "tests/fakes/FakeCommandRunner.h"
#include "tests/support/TempDir.h"

#include <QDir>

#include <functional>
#include <gtest/gtest.h>

namespace brenvik {
namespace {

// Converts a UTF-8 literal to QString.
QString s(const char* text)
{
    return QString::fromUtf8(text);
}

// Pairs a label for failure messages, a call into one Linux service, and the single command line
// expected from it, program first.
struct CommandCase
{
    const char* what;
    // The call receives the runner, so each loop can build the service around a fresh
    // FakeCommandRunner.
    std::function<PlatformResult(FakeCommandRunner&)> call;
    QStringList command;
};

class LinuxCommandsTest : public ::testing::Test
{
protected:
    // Cases that run exactly one command.
    QList<CommandCase> commandCases() const
    {
        // The temporary folder exists and is absolute, so share accepts it. It then appears
        // unchanged as the fifth element of the net command.
        const QString folder = m_dir.path();
        // The host-name cases show that a name with a space, an accented letter, ";", "$(...)" or
        // "$" reaches hostnamectl as one argument. An empty comment still takes its own position,
        // so "Everyone:R" and "guest_ok=y" keep their places.
        return {
            {"set the clock",
             [](FakeCommandRunner& r) {
                 // The local date and time are passed to timedatectl as one argument, with
                 // zero-padded fields and a space between date and time.
                 return LinuxSystemTime(r).setLocalTime(QDateTime(QDate(2026, 3, 9), QTime(7, 5, 3)));
             },
             {s("timedatectl"), s("set-time"), s("2026-03-09 07:05:03")}},
            {"rename",
             [](FakeCommandRunner& r) { return LinuxHostName(r).setHostName(s("Café PC 7")); },
             {s("hostnamectl"), s("set-hostname"), s("Café PC 7")}},
            {"rename with shell characters",
             [](FakeCommandRunner& r) { return LinuxHostName(r).setHostName(s("pc; reboot $(id)")); },
             {s("hostnamectl"), s("set-hostname"), s("pc; reboot $(id)")}},
            {"share",
             [folder](FakeCommandRunner& r) { return LinuxNetworkShare(r).share(s("Games"), folder, s("Game files")); },
             {s("net"), s("usershare"), s("add"), s("Games"), folder, s("Game files"), s("Everyone:R"),
              s("guest_ok=y")}},
            {"share with an empty comment",
             [folder](FakeCommandRunner& r) { return LinuxNetworkShare(r).share(s("Games"), folder, QString()); },
             {s("net"), s("usershare"), s("add"), s("Games"), folder, QString(), s("Everyone:R"), s("guest_ok=y")}},
            {"unshare",
             [](FakeCommandRunner& r) { return LinuxNetworkShare(r).unshare(s("Games")); },
             {s("net"), s("usershare"), s("delete"), s("Games")}},
        };
    }

    // A fresh temporary directory for each test, used as the folder to share.
    test::TempDir m_dir;
};

// Every case expects exactly one recorded command and success when the fake runner is given no
// result to return.
TEST_F(LinuxCommandsTest, RunsOneCommandWithEachValueAsOneArgument)
{
    for (const CommandCase& c : commandCases()) {
        FakeCommandRunner runner;
        const PlatformResult result = c.call(runner);
        EXPECT_TRUE(result.ok()) << c.what << ": " << result.error().toStdString();
        EXPECT_EQ(runner.calls(), QList<QStringList>{c.command}) << c.what;
    }
}

TEST_F(LinuxCommandsTest, FailingCommandIsReportedWithItsError)
{
    // Covers two failure forms: a command that ran and exited 1 with its message on standard
    // error, and a command that never started. Both must surface "Access denied" in the service's
    // error.
    const QList<CommandResult> failures = {
        CommandResult::exited(1, {}, s("Access denied\n")),
        CommandResult::notStarted(s("Access denied: no such program")),
    };
    for (const CommandResult& failure : failures) {
        for (const CommandCase& c : commandCases()) {
            FakeCommandRunner runner;
            // The default result answers every call, so each service's single command fails.
            runner.setDefaultResult(failure);
            const PlatformResult result = c.call(runner);
            EXPECT_FALSE(result.ok()) << c.what;
            EXPECT_TRUE(result.error().contains(s("Access denied"))) << c.what << ": " << result.error().toStdString();
        }
    }
}

// Each refusal must fail with a message before anything runs. An empty runner call list proves
// that no command was started.
TEST_F(LinuxCommandsTest, RefusesValuesThatWouldBeReadAsOptionsOrMakeNoSense)
{
    const QString folder = m_dir.path();
    // A value starting with "-" would be read as an option by the command that receives it. An
    // invalid QDateTime, an empty name or a line break in a host name has no sensible meaning
    // there.
    const QList<std::pair<const char*, std::function<PlatformResult(FakeCommandRunner&)>>> refusals = {
        {"invalid time",
         [](FakeCommandRunner& r) {
             return LinuxSystemTime(r).setLocalTime(QDateTime());
         }},
        {"empty host name",
         [](FakeCommandRunner& r) {
             return LinuxHostName(r).setHostName(QString());
         }},
        {"host name as option",
         [](FakeCommandRunner& r) {
             return LinuxHostName(r).setHostName(s("--static"));
         }},
        {"host name with line break",
         [](FakeCommandRunner& r) {
             return LinuxHostName(r).setHostName(s("pc\n7"));
         }},
        {"empty share name",
         [folder](FakeCommandRunner& r) {
             return LinuxNetworkShare(r).share(QString(), folder, s("c"));
         }},
        {"share name as option",
         [folder](FakeCommandRunner& r) {
             return LinuxNetworkShare(r).share(s("-l"), folder, s("c"));
         }},
        {"comment as option",
         [folder](FakeCommandRunner& r) {
             return LinuxNetworkShare(r).share(s("Games"), folder, s("--long"));
         }},
        {"missing folder",
         [folder](FakeCommandRunner& r) {
             // "/missing" does not exist inside the fresh temporary folder, so the folder check
             // fails before any command is built.
             return LinuxNetworkShare(r).share(s("Games"), folder + s("/missing"), s("c"));
         }},
        {"unshare option",
         [](FakeCommandRunner& r) {
             return LinuxNetworkShare(r).unshare(s("--help"));
         }},
    };
    for (const auto& [what, call] : refusals) {
        FakeCommandRunner runner;
        const PlatformResult result = call(runner);
        EXPECT_FALSE(result.ok()) << what;
        EXPECT_FALSE(result.error().isEmpty()) << what;
        EXPECT_TRUE(runner.calls().isEmpty()) << what;
    }
}

TEST_F(LinuxCommandsTest, SharedFolderIsPassedAsAnAbsolutePath)
{
    // The current directory is process-wide. It is changed here only so "public" can resolve as a
    // relative path.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    QDir().mkdir(s("public"));
    FakeCommandRunner runner;
    const PlatformResult result = LinuxNetworkShare(runner).share(s("Public"), s("public"), s("c"));
    // The expected path is taken while still inside the folder, and the old directory is restored
    // before any ASSERT. A failing ASSERT returns early and would otherwise leave later tests in
    // the wrong directory.
    const QString expected = QDir::currentPath() + s("/public");
    QDir::setCurrent(previous);
    ASSERT_TRUE(result.ok());
    ASSERT_EQ(runner.calls().size(), 1);
    // Index 4 is the folder: net, usershare, add, share name, folder.
    EXPECT_EQ(runner.calls().first().at(4), expected);
}

} // namespace
} // namespace brenvik
