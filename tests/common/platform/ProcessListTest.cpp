// Reading processes from /proc (the real one and a made-up tree) and ending
// them. Signals only ever go to a recording stand-in, never to a process.
#include "common/platform/LinuxProcessList.h"
#include "tests/fakes/FakeCommandRunner.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>

namespace brenvik {
namespace {

// Converts a UTF-8 literal to QString.
QString s(const char* text)
{
    return QString::fromUtf8(text);
}

// A /proc/PID/stat line; fields that this code does not read are zero.
QByteArray statLine(qint64 pid, const QByteArray& comm, char state, qint64 startTicks, quint64 flags = 0x400000)
{
    // Builds "pid (comm) state" followed by fields 4 to 44. Field 9 holds the flags and field 22
    // the start time in ticks, the positions used by /proc/PID/stat.
    QByteArray line = QByteArray::number(pid) + " (" + comm + ") " + state;
    for (int field = 4; field <= 44; ++field) {
        line += ' ';
        if (field == 9) {
            line += QByteArray::number(flags);
        } else if (field == 22) {
            line += QByteArray::number(startTicks);
        } else {
            line += '0';
        }
    }
    // Ends with a newline, as a line read from /proc does.
    return line + '\n';
}

TEST(ProcessStatTest, ParsesFieldsAroundAnyCommandName)
{
    struct Case
    {
        QByteArray line;
        const char* comm;
        char state;
        qint64 startTicks;
    };
    // The third name contains ") S 1 2 (", so the parser cannot take the first ")" as the end of
    // the name. The expected comm keeps the inner parentheses and spaces. An empty name must also
    // parse.
    const QList<Case> cases = {
        {statLine(12, "bash", 'S', 4711), "bash", 'S', 4711},
        {statLine(13, "my prog", 'R', 5), "my prog", 'R', 5},
        {statLine(14, "a) S 1 2 (b", 'Z', 99), "a) S 1 2 (b", 'Z', 99},
        {statLine(15, "", 'D', 0), "", 'D', 0},
    };
    for (const Case& c : cases) {
        const auto stat = LinuxProcessList::parseStat(c.line);
        ASSERT_TRUE(stat.has_value()) << c.line.constData();
        EXPECT_EQ(stat->comm, s(c.comm));
        EXPECT_EQ(stat->state, c.state);
        EXPECT_EQ(stat->startTicks, c.startTicks);
    }
    // The flags come from field 9 and must parse as the full value given.
    EXPECT_EQ(LinuxProcessList::parseStat(statLine(16, "k", 'I', 7, 0x208040))->flags, 0x208040U);
}

TEST(ProcessStatTest, RejectsMalformedLines)
{
    // The cases, in order: an empty line, a name without parentheses, too few fields, a non-number
    // where a number belongs, and a state of two characters. In the fourth case, " 1 0" first
    // occurs at field 22, so the start time becomes "x".
    const QList<QByteArray> cases = {
        "",
        "12 bash S 1 2 3",
        "12 (bash) S 1 2 3 4 5 6",
        statLine(12, "bash", 'S', 1).replace(" 1 0", " x 0"),
        statLine(12, "bash", 'S', 1).replace(") S ", ") SS "),
    };
    for (const QByteArray& line : cases) {
        EXPECT_FALSE(LinuxProcessList::parseStat(line).has_value()) << line.constData();
    }
}

// A folder laid out like /proc, and a stand-in for kill(2) that records the
// signals and lets each test decide what the "process" does with them.
class FakeProcTest : public ::testing::Test
{
protected:
    // What the fake process does when deliver sends it a signal.
    enum class Reaction
    {
        Exit,
        Ignore,
        BecomeZombie,
        PidReused,
        NotPermitted,
        AlreadyGone
    };

    // Writes PID/stat under the temporary folder, which makes the process appear in the fake
    // /proc.
    void addProcess(qint64 pid, const QByteArray& comm, qint64 startTicks, char state = 'S', quint64 flags = 0x400000)
    {
        m_dir.write(QString::number(pid) + s("/stat"), statLine(pid, comm, state, startTicks, flags));
    }
    void setExe(qint64 pid, const QString& target)
    {
        // Creates PID/exe as a symbolic link to target. The target need not exist, because only
        // the link text is read.
        QFile::link(target, m_dir.filePath(QString::number(pid) + s("/exe")));
    }
    void setCmdline(qint64 pid, const QByteArray& cmdline)
    {
        // Writes PID/cmdline as raw bytes, so embedded NULs are kept.
        m_dir.write(QString::number(pid) + s("/cmdline"), cmdline);
    }

    // Builds a new LinuxProcessList that reads the temporary folder in place of /proc and sends
    // signals through deliver.
    LinuxProcessList list()
    {
        return {m_dir.path(), [this](qint64 pid, int signal) {
                    return deliver(pid, signal);
                }};
    }

    // Records every signal before reacting, so signals that fail are counted too. Returns 0 or an
    // errno value, the form the process list expects from its signal sender.
    int deliver(qint64 pid, int signal)
    {
        m_signals.append({pid, signal});
        // Any signal other than SIGTERM uses the reaction set for SIGKILL.
        const Reaction reaction = signal == SIGTERM ? m_onTerm : m_onKill;
        const QString stat = m_dir.filePath(QString::number(pid) + s("/stat"));
        switch (reaction) {
        case Reaction::Exit:
            // Removing stat makes the process look gone to the next read.
            QFile::remove(stat);
            return 0;
        case Reaction::Ignore:
            return 0;
        case Reaction::BecomeZombie:
            // State 'Z' with the same start ticks (100) as the victim added by the terminate test:
            // the same process, now a zombie.
            m_dir.write(QString::number(pid) + s("/stat"), statLine(pid, "victim", 'Z', 100));
            return 0;
        case Reaction::PidReused:
            // The same pid with start ticks 999 instead of 100 is a different process, so the
            // original counts as ended.
            m_dir.write(QString::number(pid) + s("/stat"), statLine(pid, "newcomer", 'S', 999));
            return 0;
        case Reaction::NotPermitted:
            return EPERM;
        case Reaction::AlreadyGone:
            // The process vanishes and the signal reports ESRCH.
            QFile::remove(stat);
            return ESRCH;
        }
        return 0;
    }

    test::TempDir m_dir;
    // Both reactions default to Exit, and each terminate case overrides them.
    Reaction m_onTerm = Reaction::Exit;
    Reaction m_onKill = Reaction::Exit;
    QList<std::pair<qint64, int>> m_signals;
};

TEST_F(FakeProcTest, SnapshotFindsProgramPathsAndLeavesOutWhatIsNoProgram)
{
    // The expected order is by start ticks, then by pid: 400 and 500 at 200, 300 at 500, then 200
    // at 900. The zombie 600, the 'I' process 700 with its flags, 800 with no stat file and the
    // non-numeric "self" are left out.
    addProcess(300, "firefox-esr", 500);
    setExe(300, s("/usr/lib/firefox-esr/firefox-esr"));
    addProcess(200, "game", 900);
    // The " (deleted)" suffix of the link text is stripped from the path.
    setExe(200, s("/opt/games/game (deleted)"));
    // Another user's process: no exe link, but a command line.
    addProcess(400, "python3", 200);
    // The length 30 keeps both embedded NULs, since a plain C string would end at the first. The
    // first NUL-separated element becomes the path.
    setCmdline(400, QByteArray("/usr/bin/python3\0/opt/tool.py\0", 30));
    // No exe link and an empty command line: only the name is known.
    addProcess(500, "agent", 200);
    // With no exe link and an empty command line, the process name is used as the path.
    setCmdline(500, QByteArray());
    addProcess(600, "defunct", 100, 'Z');
    addProcess(700, "kworker/0:1", 50, 'I', 0x04208060);
    // Gone between listing the folder and reading it.
    QDir(m_dir.path()).mkdir(s("800"));
    QDir(m_dir.path()).mkdir(s("self"));

    const QList<ProcessInfo> expected = {
        {400, s("/usr/bin/python3"), s("python3"), 200},
        {500, s("agent"), s("agent"), 200},
        {300, s("/usr/lib/firefox-esr/firefox-esr"), s("firefox-esr"), 500},
        {200, s("/opt/games/game"), s("game"), 900},
    };
    EXPECT_EQ(list().snapshot(), expected);
}

TEST_F(FakeProcTest, TerminateSendsKillOnlyToAProcessThatOutlastsTheWait)
{
    struct Case
    {
        const char* what;
        Reaction onTerm;
        Reaction onKill;
        bool ok;
        QList<int> expectedSignals;
    };
    // SIGKILL follows only when the same process is still alive after the wait. A zombie, a reused
    // pid or a vanished process counts as ended. EPERM on either signal, or surviving SIGKILL, is
    // a failure.
    const QList<Case> cases = {
        {"ends when asked", Reaction::Exit, Reaction::Exit, true, {SIGTERM}},
        {"left a zombie", Reaction::BecomeZombie, Reaction::Exit, true, {SIGTERM}},
        {"pid taken by a new process", Reaction::PidReused, Reaction::Exit, true, {SIGTERM}},
        {"was already gone", Reaction::AlreadyGone, Reaction::Exit, true, {SIGTERM}},
        {"not ours", Reaction::NotPermitted, Reaction::Exit, false, {SIGTERM}},
        {"ignores SIGTERM", Reaction::Ignore, Reaction::Exit, true, {SIGTERM, SIGKILL}},
        {"survives SIGKILL", Reaction::Ignore, Reaction::Ignore, false, {SIGTERM, SIGKILL}},
        {"kill not permitted", Reaction::Ignore, Reaction::NotPermitted, false, {SIGTERM, SIGKILL}},
    };
    for (const Case& c : cases) {
        // Rewriting stat each time restores the victim that the previous case may have removed or
        // changed.
        addProcess(4242, "victim", 100);
        m_signals.clear();
        m_onTerm = c.onTerm;
        m_onKill = c.onKill;
        const PlatformResult result = list().terminate(4242, 50);
        EXPECT_EQ(result.ok(), c.ok) << c.what << ": " << result.error().toStdString();
        // The error text is empty exactly when the result is ok.
        EXPECT_EQ(result.error().isEmpty(), c.ok) << c.what;
        QList<int> sent;
        for (const auto& [pid, signal] : m_signals) {
            EXPECT_EQ(pid, 4242) << c.what;
            sent.append(signal);
        }
        EXPECT_EQ(sent, c.expectedSignals) << c.what;
    }
}

TEST(ProcessSignalsAsAccountTest, WhatThisProgramMayNotSignalIsSignalledAsTheAccount)
{
    FakeCommandRunner runner;
    QList<std::pair<qint64, int>> direct;
    // 10 is the customer's, 20 this program's own, 30 ends before sudo runs.
    const LinuxProcessList::SignalSender send =
        LinuxProcessList::signalsAs(s("customer"), runner, [&](qint64 pid, int signal) {
            // Records direct signals and plays three pids: 20 may be signalled directly, 10 and 30
            // return EPERM, and pid 30 answers a signal-0 probe with ESRCH.
            direct.append({pid, signal});
            if (pid == 30 && signal == 0) {
                return ESRCH;
            }
            return pid == 20 ? 0 : EPERM;
        });

    // A direct success needs no sudo.
    EXPECT_EQ(send(20, SIGTERM), 0);
    EXPECT_TRUE(runner.calls().isEmpty());

    // Pid 10 fails directly with EPERM, so each signal is retried as "sudo -n -u customer -- kill
    // -s NAME pid", with TERM or KILL as the name. The fake runner's default success makes the
    // result 0.
    EXPECT_EQ(send(10, SIGTERM), 0);
    EXPECT_EQ(send(10, SIGKILL), 0);
    EXPECT_EQ(runner.calls(),
              (QList<QStringList>{
                  {s("sudo"), s("-n"), s("-u"), s("customer"), s("--"), s("kill"), s("-s"), s("TERM"), s("10")},
                  {s("sudo"), s("-n"), s("-u"), s("customer"), s("--"), s("kill"), s("-s"), s("KILL"), s("10")}}));

    // sudo refused (or the process is not the customer's either).
    runner.setDefaultResult(CommandResult::exited(1, {}, s("sudo: a password is required")));
    // When sudo fails, the original EPERM is returned. For pid 30 the signal-0 probe reports
    // ESRCH, so the process counts as gone rather than refused.
    EXPECT_EQ(send(10, SIGTERM), EPERM);
    EXPECT_EQ(send(30, SIGTERM), ESRCH);

    // Without an account nothing goes through sudo.
    runner.clearCalls();
    // With an empty account the direct result passes through unchanged and no command is run.
    const LinuxProcessList::SignalSender own =
        LinuxProcessList::signalsAs(QString(), runner, [](qint64, int) { return EPERM; });
    EXPECT_EQ(own(10, SIGTERM), EPERM);
    EXPECT_TRUE(runner.calls().isEmpty());
}

TEST_F(FakeProcTest, TerminateNeverSignalsGroupsInitOrItself)
{
    const qint64 self = QCoreApplication::applicationPid();
    addProcess(1, "systemd", 1);
    addProcess(self, "platform_test", 10);
    // Each value is refused before any signal: 0 and negative pids, which kill would treat as
    // groups or as every process, pid 1, this test's own pid, and the very large 1<<40.
    for (const qint64 pid : {qint64(0), qint64(-1), qint64(-4242), qint64(1), self, qint64(1) << 40}) {
        const PlatformResult result = list().terminate(pid, 50);
        EXPECT_FALSE(result.ok()) << "pid " << pid;
    }
    EXPECT_TRUE(m_signals.isEmpty());
}

TEST_F(FakeProcTest, TerminatingAMissingProcessSucceedsWithoutSignals)
{
    // No stat file and a zombie both count as already ended: success with no signal sent.
    EXPECT_TRUE(list().terminate(4242, 50).ok());
    addProcess(4243, "defunct", 100, 'Z');
    EXPECT_TRUE(list().terminate(4243, 50).ok());
    EXPECT_TRUE(m_signals.isEmpty());
}

TEST(LinuxProcessListTest, RealSnapshotHoldsThisProgramBeforeItsChild)
{
    // The child ends by itself once its input is closed.
    QProcess child;
    // Starts a real child, so the snapshot holds a process that started after this one.
    child.start(s("cat"), {});
    ASSERT_TRUE(child.waitForStarted());

    const qint64 childPid = child.processId();
    const QList<ProcessInfo> processes = LinuxProcessList().snapshot();
    // Closing cat's input lets it exit after the snapshot has been taken.
    child.closeWriteChannel();
    child.waitForFinished();

    const qint64 self = QCoreApplication::applicationPid();
    const auto findPid = [&](qint64 pid) {
        return std::find_if(processes.cbegin(), processes.cend(), [pid](const ProcessInfo& p) { return p.pid == pid; });
    };
    const auto me = findPid(self);
    const auto mine = findPid(childPid);
    ASSERT_NE(me, processes.cend());
    ASSERT_NE(mine, processes.cend());
    // For this program, the path and name come from the real /proc.
    EXPECT_EQ(me->path, QCoreApplication::applicationFilePath());
    EXPECT_EQ(me->name, QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    EXPECT_EQ(mine->name, s("cat"));
    EXPECT_TRUE(startedBefore(*me, *mine));
    // Comparing iterators checks list position: this program comes before its child.
    EXPECT_LT(me, mine);
    EXPECT_TRUE(std::is_sorted(processes.cbegin(), processes.cend(), startedBefore));
}

TEST(ProcessOrderTest, SameTickIsOrderedByPid)
{
    // startedBefore compares start ticks first and pid only on a tie. It is false for equal
    // values, as a strict ordering for std::is_sorted requires.
    const ProcessInfo early{900, {}, {}, 10};
    const ProcessInfo sameTickLowPid{100, {}, {}, 20};
    const ProcessInfo sameTickHighPid{101, {}, {}, 20};
    EXPECT_TRUE(startedBefore(early, sameTickLowPid));
    EXPECT_TRUE(startedBefore(sameTickLowPid, sameTickHighPid));
    EXPECT_FALSE(startedBefore(sameTickHighPid, sameTickLowPid));
    EXPECT_FALSE(startedBefore(early, early));
}

} // namespace
} // namespace brenvik
