// The real command runner, exercised with harmless programs (printf, sh,
// cat, sleep).
#include "common/platform/ProcessCommandRunner.h"

#include <gtest/gtest.h>

namespace brenvik {
namespace {

TEST(ProcessCommandRunnerTest, ArgumentsReachTheProgramUnchangedWithoutAShell)
{
    ProcessCommandRunner runner;
    // Any shell would expand "$HOME", glob "*", strip the quotes or run "echo y" and "`date`".
    // printf reuses "%s|" for each of the seven remaining arguments, so each appears once followed
    // by "|". The null QString arrives as an empty argument, which gives the final "||".
    const QStringList arguments = {
        QStringLiteral("%s|"),      QStringLiteral("a b"),       QStringLiteral("$HOME"),  QStringLiteral("*"),
        QStringLiteral("'quoted'"), QStringLiteral("x; echo y"), QStringLiteral("`date`"), QString()};
    // The third argument is the timeout; 10000 is far more than printf needs, whereas the timeout
    // test passes 200 to stop a 60-second sleep.
    const CommandResult result = runner.run(QStringLiteral("printf"), arguments, 10000);
    ASSERT_TRUE(result.succeeded()) << result.failureText().toStdString();
    EXPECT_EQ(result.standardOutput, QStringLiteral("a b|$HOME|*|'quoted'|x; echo y|`date`||"));
}

TEST(ProcessCommandRunnerTest, ReportsExitCodeAndBothOutputs)
{
    ProcessCommandRunner runner;
    const CommandResult result = runner.run(
        QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo out; echo 'went wrong' >&2; exit 3")}, 10000);
    EXPECT_TRUE(result.started);
    EXPECT_FALSE(result.succeeded());
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.standardOutput, QStringLiteral("out\n"));
    // Standard error was "went wrong\n", so failureText returns that text without its trailing
    // newline. Standard output keeps its newline.
    EXPECT_EQ(result.failureText(), QStringLiteral("went wrong"));
}

TEST(ProcessCommandRunnerTest, MissingProgramIsNotStarted)
{
    ProcessCommandRunner runner;
    // A path that does not exist must leave started false and still fill errorText, so callers can
    // tell "never ran" from "ran and failed".
    const CommandResult result = runner.run(QStringLiteral("/nonexistent/brenvik-no-such-program"), {}, 10000);
    EXPECT_FALSE(result.started);
    EXPECT_FALSE(result.succeeded());
    EXPECT_FALSE(result.errorText.isEmpty());
}

TEST(ProcessCommandRunnerTest, ProgramReadingInputSeesItsEndAtOnce)
{
    // With an open input pipe cat would wait for the whole timeout.
    ProcessCommandRunner runner;
    // cat with no arguments copies its input until end of input. It finishes long before the 60000
    // timeout only if the runner closes the input instead of leaving it open.
    const CommandResult result = runner.run(QStringLiteral("cat"), {}, 60000);
    EXPECT_TRUE(result.succeeded()) << result.failureText().toStdString();
    EXPECT_FALSE(result.timedOut);
}

TEST(ProcessCommandRunnerTest, ProgramOutlivingTheTimeoutIsStoppedAndReported)
{
    ProcessCommandRunner runner;
    // sleep does start, so started is true, but it is stopped after 200. It then counts as timed
    // out, not successful, and errorText must explain why.
    const CommandResult result = runner.run(QStringLiteral("sleep"), {QStringLiteral("60")}, 200);
    EXPECT_TRUE(result.started);
    EXPECT_TRUE(result.timedOut);
    EXPECT_FALSE(result.succeeded());
    EXPECT_FALSE(result.errorText.isEmpty());
}

} // namespace
} // namespace brenvik
