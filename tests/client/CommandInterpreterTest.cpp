/*
 * Drives CommandInterpreter with commands as Server sends them and checks what it does on the PC,
 * through fakes and a ClientHost that writes every call down, and exactly which datagrams it sends
 * back. A real ClientMessenger runs on a reserved loopback port while a RoomPeer overhears
 * everything the PC sends; sent() fences that traffic so each check sees only the replies since
 * the last call. A table of CommandCase rows covers one command each, as arrange, run, expected
 * datagrams and a final check. The fixtures after it cover sessions, launching, language texts,
 * the datagram limit of the task list, ending programs, passwords, updates through a shell-script
 * file replacer, and clean-up of folders named in the registry.
 */
#include "client/CommandInterpreter.h"

#include "client/CleanUp.h"
#include "client/ClientHost.h"
#include "client/ClientMessenger.h"
#include "client/Language.h"
#include "common/AnsiText.h"
#include "common/Clock.h"
#include "common/PasswordHash.h"
#include "common/Registry.h"
#include "common/RegistryKeys.h"
#include "common/ShellServices.h"
#include "common/net/Envelope.h"
#include "common/platform/DeviceChannel.h"
#include "tests/fakes/FakeAutostart.h"
#include "tests/fakes/FakeDialogs.h"
#include "tests/fakes/FakeHostName.h"
#include "tests/fakes/FakeLauncher.h"
#include "tests/fakes/FakePower.h"
#include "tests/fakes/FakeProcessList.h"
#include "tests/fakes/FakeSoundPlayer.h"
#include "tests/fakes/FakeSystemFigures.h"
#include "tests/fakes/FakeSystemTime.h"
#include "tests/fakes/FakeVolume.h"
#include "tests/fakes/TestClock.h"
#include "tests/support/EnrolledRoom.h"
#include "tests/support/ReservedPort.h"
#include "tests/support/RoomPeer.h"
#include "tests/support/TempDir.h"
#include "tests/support/Wait.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>

#include <functional>
#include <gtest/gtest.h>

using namespace brenvik;

namespace {

// The sender of every command and of every reply Server hears.
const QString Counter = QStringLiteral("COUNTER");
const QString Pc = QStringLiteral("PC01");
// The request name the PC sends to mark the end of what a test is waiting for.
const QString Fence = QStringLiteral("FENCE");

QString s(const char* utf8)
{
    // Turns a UTF-8 literal, such as the Chinese command lines, into a QString.
    return QString::fromUtf8(utf8);
}

// A PC's keys as its file holds them.
RoomKeys clientKeysOf(const RoomKeys& pc)
{
    // The temporary folder is removed when this returns; only the keys loaded from it are kept.
    QTemporaryDir dir;
    pc.saveEnrolment(dir.filePath(QStringLiteral("enrol")));
    return *RoomKeys::load(dir.filePath(QStringLiteral("enrol")));
}

// The rest of Client, as far as the interpreter can see it: every call is written down.
class TestHost final : public ClientHost
{
public:
    QString sessionMode() const override { return mode; }
    // The new mode is kept, so sessionMode reads it back, and also written down.
    void setSessionMode(const QString& newMode) override
    {
        mode = newMode;
        calls << QStringLiteral("mode ") + newMode;
    }
    void LockComputer() override { calls << QStringLiteral("lock"); }
    void UnlockComputer() override { calls << QStringLiteral("unlock"); }
    void notice(const QString& text) override { calls << QStringLiteral("notice ") + text; }
    void setGamesShown(bool shown) override
    {
        calls << (shown ? QStringLiteral("games shown") : QStringLiteral("games hidden"));
    }
    void closeNetwork() override { calls << QStringLiteral("close network"); }
    bool reportToServer() const override { return reporting; }
    // Fixed, so the system report's resolution reads "1280X1024".
    QSize screenSize() const override { return {1280, 1024}; }
    void showNewMessage(const QString& entry) override { calls << QStringLiteral("message ") + entry; }

    // The mode the host starts in, before any command.
    QString mode = QStringLiteral("nolim");
    bool reporting = false;
    QStringList calls;
};

// startTicks defaults to 100; a different value with the same pid stands for a new process that
// took an old pid.
ProcessInfo process(qint64 pid, const QString& path, qint64 startTicks = 100)
{
    ProcessInfo info;
    info.pid = pid;
    info.path = path;
    info.name = QFileInfo(path).fileName();
    info.startTicks = startTicks;
    return info;
}

// What Server hears as the reply to a command: "M", the sender, then the lines.
QStringList replyOf(const QStringList& lines)
{
    // The lines go through joinLines and splitLines as they would on the network, so a line
    // holding "\r" comes back as several lines, just as the PC's reply does.
    return QStringList{QStringLiteral("M"), Counter} +
           Envelope::splitLines(Envelope::joinLines(QStringList{Envelope::commandTag()} + lines));
}

// A file replacer for tests: notes its arguments beside itself and copies
// the named files from the first folder to the second.
const QByteArray FakeUpswap = "#!/bin/sh\n"
                              "printf '%s\\n' \"$@\" > \"$0.args\"\n"
                              "src=\"$1\"; dst=\"$2\"; shift 2\n"
                              "for name in \"$@\"; do cp \"$src$name\" \"$dst$name\"; done\n";

} // namespace

// Members are built in declaration order, so each one can take those declared above it; the
// interpreter comes last because it takes nearly all of them.
class InterpreterTest : public ::testing::Test
{
public:
    InterpreterTest()
    {
        // The client folder has to exist before anything is written into it.
        QDir().mkpath(clientFolder);
        // The replacer script must be executable by its owner to be started.
        QFile::setPermissions(dir.write(QStringLiteral("upswap.sh"), FakeUpswap),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Sending and receiving on the same reserved port, broadcast on loopback, lets the
        // RoomPeer on that port hear everything the PC sends.
        messenger.commandSocket().setLocalSocketNumber(port.port());
        messenger.commandSocket().setRemoteSocketNumber(port.port());
        messenger.commandSocket().setBroadcastAddress(QHostAddress(QStringLiteral("127.255.255.255")));
        messenger.start();
        // No delay before exits, so the restart and shut-down cases finish quickly.
        interpreter.setExitDelayMs(0);
        // A current level means a volume device exists; one case takes it away to see volume
        // commands ignored.
        volume.setCurrent(20000);
        // Drains whatever the messenger sends as it starts, so each test's first sent() holds only
        // its own replies.
        sent();
    }

    void run(const QStringList& commandAndArguments)
    {
        interpreter.execute(Counter, QStringList{Envelope::commandTag()} + commandAndArguments);
    }

    // Everything this PC sent since the last call, without its own name:
    // ends with a datagram of its own that every earlier one is heard before.
    // The PC may send more after it (nobody answers its "TIME?" here, so it
    // asks again, late when a command kept it busy): that is left for the
    // next call.
    QList<QStringList> sent()
    {
        // The fence: a datagram the PC sends after anything sent so far.
        messenger.SendRequest(Fence);
        // Looks for the fence only past what earlier calls have already taken, so an older fence
        // is never found again.
        const auto fenceAt = [this]() -> qsizetype {
            const auto heard = peer.heardFrom(Pc);
            for (qsizetype i = m_heardBefore; i < heard.size(); ++i) {
                // In what the peer hears, the third line of a datagram holds the request name.
                if (heard.at(i).lines.value(2) == Fence) {
                    return i;
                }
            }
            return -1;
        };
        EXPECT_TRUE(test::waitUntil([&] { return fenceAt() >= 0; }));
        const qsizetype fence = fenceAt();
        const auto heard = peer.heardFrom(Pc);
        QList<QStringList> result;
        // Everything heard before the fence, and after the previous fence, belongs to this call.
        for (qsizetype i = m_heardBefore; i < fence; ++i) {
            // The first line is the PC's own name, which every expected reply leaves out.
            const QStringList lines = heard.at(i).lines.mid(1);
            // The PC's own requests for the time are dropped, since nothing here answers them and
            // they come at no fixed moment.
            if (!lines.value(1).startsWith(QStringLiteral("TIME?"))) {
                result.append(lines);
            }
        }
        // Anything heard after this fence is left for the next call.
        m_heardBefore = fence + 1;
        return result;
    }
    // Index into peer.heardFrom(Pc) where the next call starts looking.
    qsizetype m_heardBefore = 0;

    test::ReservedPort port;
    test::TempDir dir;
    // Built from dir, which is declared above; moving it above dir would read an unbuilt member.
    QString clientFolder = dir.filePath(QStringLiteral("client"));
    TestClock clock{QDateTime(QDate(2026, 1, 5), QTime(9, 0))};
    Registry registry{dir.filePath(QStringLiteral("registry.ini"))};
    FakeDialogs dialogs;
    FakeSoundPlayer sound;
    FakePower power;
    FakeHostName hostName{Pc};
    FakeSystemTime systemTime;
    FakeVolume volume;
    FakeProcessList processes;
    FakeLauncher launcher;
    DeviceChannel devices;
    FakeAutostart autostart;
    // "brenvik-client" is the program name; it shows up in the refusal to end Client itself and in
    // the default temporary folder.
    ShellServices shell{
        {power, registry, dialogs, autostart, clock}, clientFolder, QStringLiteral("brenvik-client"), {}};
    Language language;
    FakeSystemFigures figures;
    TestHost host;
    test::EnrolledRoom room{{Pc}};
    // The PC's keys as read from its file, its name always Pc, and the second callback always
    // false.
    ClientMessenger messenger{clientKeysOf(room.pc(Pc)), clock, [] { return Pc; },
                              [] {
                                  return false;
                              }};
    // Overhears every PC of the room on the same port, under the same clock.
    test::RoomPeer peer{room.allPcs(), clock, port.port()};
    CommandInterpreter interpreter{{clock, registry, sound, power, hostName, systemTime, volume, processes, launcher,
                                    devices, autostart, shell, language, figures},
                                   messenger,
                                   host,
                                   clientFolder,
                                   dir.filePath(QStringLiteral("upswap.sh"))};
};

namespace {

struct CommandCase
{
    // The case's test name, also what PrintTo shows.
    const char* name;
    QStringList command; // the command line and its arguments
    // Runs before the command; it may run commands of its own and drain their replies with sent().
    std::function<void(InterpreterTest&)> arrange;
    // Compared with everything sent() returns after the command.
    QList<QStringList> expectedSent;
    // Runs last, to check what the command did on the PC.
    std::function<void(InterpreterTest&)> check;
};

// Lets gtest print a case by its name instead of as raw bytes.
void PrintTo(const CommandCase& c, std::ostream* os)
{
    *os << c.name;
}

void nothing(InterpreterTest&)
{}

// Nothing at all happened on the PC.
void untouched(InterpreterTest& t)
{
    // Each fake must show no request at all; the host's calls are printed joined by "|" when some
    // were made.
    EXPECT_TRUE(t.host.calls.isEmpty()) << t.host.calls.join(u'|').toStdString();
    EXPECT_TRUE(t.power.exits().isEmpty());
    EXPECT_TRUE(t.hostName.requestedNames().isEmpty());
    EXPECT_TRUE(t.systemTime.times().isEmpty());
    EXPECT_TRUE(t.volume.requestedLevels().isEmpty());
    EXPECT_TRUE(t.processes.terminations().isEmpty());
    EXPECT_TRUE(t.launcher.requests().isEmpty());
    EXPECT_TRUE(t.sound.played().isEmpty());
    EXPECT_TRUE(t.dialogs.shown().isEmpty());
    EXPECT_TRUE(t.devices.recorded().isEmpty());
    EXPECT_TRUE(t.autostart.requests().isEmpty());
}

// Checks the host calls in order, and that no exit was asked for.
std::function<void(InterpreterTest&)> hostCalls(const QStringList& expected)
{
    return [expected](InterpreterTest& t) {
        EXPECT_EQ(t.host.calls, expected);
        EXPECT_TRUE(t.power.exits().isEmpty());
    };
}

std::function<void(InterpreterTest&)> volumeLevels(const QList<int>& expected)
{
    return [expected](InterpreterTest& t) {
        EXPECT_EQ(t.volume.requestedLevels(), expected);
    };
}

// Two tasks listed, the list's reply already taken.
void twoTasksListed(InterpreterTest& t)
{
    // Index 0 is pid 501 and index 1 is pid 777 in the list the interpreter keeps from the command
    // below.
    t.processes.setProcesses(
        {process(501, QStringLiteral("/usr/bin/xterm")), process(777, QStringLiteral("/usr/bin/gedit"))});
    t.run({s("命令：返回任务列表!!")});
    // The list's one reply is taken here, so the case's own expectedSent holds only the end-task
    // reply.
    ASSERT_EQ(t.sent().size(), 1);
}

void terminations(InterpreterTest& t, const QList<FakeProcessList::Termination>& expected)
{
    EXPECT_EQ(t.processes.terminations(), expected);
}

std::function<void(InterpreterTest&)> exitsAfterClosing(const QList<int>& expected)
{
    // Closing the network is the only host call, and it happens before the exit.
    return [expected](InterpreterTest& t) {
        EXPECT_EQ(t.host.calls, QStringList{QStringLiteral("close network")});
        // The exit is requested later through the event loop, even with a delay of 0, so it is
        // waited for.
        ASSERT_TRUE(test::waitUntil([&] { return !t.power.exits().isEmpty(); }));
        EXPECT_EQ(t.power.exits(), expected);
    };
}

// Sizes go in units of 1,024,000 bytes, rounded down: 2,048,000,000 bytes read as 2000M, and
// 10×1,024,000+1,023,999 as 10M. The free memory percent follows from total and free: 6000 of 8000
// gives 75%; with a page file of 0 the percent reads 0%.
const QString ResourceReport =
    s("/home: 可用空间:2000M\r/: 可用空间:10M\r\r"
      "被使用的内存百分比:25\r总共物理内存大小:8000\r剩余的物理内存大小:6000\r剩余物理内存百分比:75%\r\r"
      "总共页面文件大小:0\r剩余的页面文件大小:0\r剩余页面文件百分比:0%\r\r");

const QList<CommandCase>& commandCases()
{
    // Built once and kept, since the test names and parameters come from it.
    static const QList<CommandCase> cases{
        {"NewMessageKeepsALeadingEmptyLineUnderFortyFourDashes",
         {s("命令：新消息!!"), QString(), s("第二行"), s("第三行")},
         nothing,
         {},
         [](InterpreterTest& t) {
             // The message sound is MsgSound.wav in the client folder.
             EXPECT_EQ(t.sound.played(), QStringList{t.clientFolder + QStringLiteral("/MsgSound.wav")});
             // The header (sender, four blanks, send time, CRLF) is followed by 44 dashes and a
             // CRLF, then the lines joined by CRLF; the leading empty line is what gives
             // "\r\n\r\n" after the dashes.
             EXPECT_EQ(t.host.calls, QStringList{s("message 发件人：COUNTER    发送时间：2026-01-05 09:00:00\r\n") +
                                                 QString(44, u'-') + s("\r\n\r\n第二行\r\n第三行")});
         }},
        {"NewMessageWithoutSoundStillArrives",
         {s("命令：新消息!!"), s("你好")},
         [](InterpreterTest& t) { t.sound.setFailure(QStringLiteral("no audio")); },
         {},
         [](InterpreterTest& t) {
             // The failing sound does not stop the message.
             ASSERT_EQ(t.host.calls.size(), 1);
             EXPECT_TRUE(t.host.calls.first().endsWith(QString(44, u'-') + s("\r\n你好")));
         }},
        {"RenameThenForcedLogOffAndRestart",
         {s("命令：修改选定计算机名称!!"), QStringLiteral("PC07")},
         nothing,
         {},
         [](InterpreterTest& t) {
             EXPECT_EQ(t.hostName.requestedNames(), QStringList{QStringLiteral("PC07")});
             // The two exit codes, in this order, after the rename.
             EXPECT_EQ(t.power.exits(), (QList<int>{4, 2}));
         }},
        {"RenameWithoutNameDoesNothing", {s("命令：修改选定计算机名称!!")}, nothing, {}, untouched},
        {"GamesShownOnTrue",
         {QStringLiteral("clgame"), QStringLiteral("true")},
         nothing,
         {},
         hostCalls({QStringLiteral("games shown")})},
        {"GamesHiddenOnAnythingElse",
         {QStringLiteral("clgame"), QStringLiteral("TRUE")},
         nothing,
         {},
         hostCalls({QStringLiteral("games hidden")})},
        {"GamesWithoutLineDoesNothing", {QStringLiteral("clgame")}, nothing, {}, untouched},
        {"EndSessionLocksWithNoMode", {s("命令：立刻下机")}, nothing, {}, hostCalls({s("mode 没开始"), s("lock")})},
        {"StartSessionNetUnlocks",
         {s("命令：上机了"), QStringLiteral("net")},
         nothing,
         {},
         hostCalls({QStringLiteral("mode net"), QStringLiteral("unlock")})},
        {"StartSessionGameUnlocks",
         {s("命令：上机了"), QStringLiteral("game")},
         nothing,
         {},
         hostCalls({QStringLiteral("mode game"), QStringLiteral("unlock")})},
        {"StartSessionUnknownModeUnlocksNothing", {s("命令：上机了"), QStringLiteral("NET")}, nothing, {}, untouched},
        {"StartSessionPaddedModeUnlocksNothing", {s("命令：上机了"), QStringLiteral("nolim ")}, nothing, {}, untouched},
        {"StartSessionWithoutModeUnlocksNothing", {s("命令：上机了")}, nothing, {}, untouched},
        {"ResourceReportLastFileSystemFirst",
         {s("命令：返回资源情况!!")},
         [](InterpreterTest& t) {
             // The last file system set comes first in the report; the 1,023,999 extra bytes still
             // read as 10M.
             t.figures.setFileSystems(
                 {{QStringLiteral("/"), 10 * 1'024'000 + 1'023'999}, {QStringLiteral("/home"), 2'048'000'000}});
             t.figures.setMemory({25, 8000, 6000, 0, 0});
         },
         {replyOf({s("执行：返回资源情况!!"), ResourceReport})},
         untouched},
        {"VolumeSet", {QStringLiteral("vol"), QStringLiteral("65535")}, nothing, {}, volumeLevels({65535})},
        {"VolumeZeroSet", {QStringLiteral("vol"), QStringLiteral("0")}, nothing, {}, volumeLevels({0})},
        {"VolumeOutOfRangeIgnored", {QStringLiteral("vol"), QStringLiteral("65536")}, nothing, {}, volumeLevels({})},
        {"VolumeNegativeIgnored", {QStringLiteral("vol"), QStringLiteral("-1")}, nothing, {}, volumeLevels({})},
        {"VolumeNotANumberIgnored", {QStringLiteral("vol"), QStringLiteral("loud")}, nothing, {}, volumeLevels({})},
        {"VolumeWithoutAudioDeviceIgnored",
         {QStringLiteral("vol"), QStringLiteral("100")},
         [](InterpreterTest& t) { t.volume.setCurrent(std::nullopt); },
         {},
         volumeLevels({})},
        // Where the notice shows (lock panel or box) is the windows' business.
        {"NoticeGoesToTheUserAndNoBoxOpensHere",
         {QStringLiteral("error"), s("余额不足"), s("请充值")},
         nothing,
         {},
         [](InterpreterTest& t) {
             // The notice's lines joined by CRLF, passed to the host only.
             EXPECT_EQ(t.host.calls, QStringList{s("notice 余额不足\r\n请充值")});
             EXPECT_TRUE(t.dialogs.shown().isEmpty());
         }},
        {"SystemReport",
         {s("命令：返回系统信息!!")},
         [](InterpreterTest& t) {
             t.figures.setWorkgroup(QStringLiteral("CAFE"));
             // The report takes both from the figures fake.
             t.figures.setDomain(QStringLiteral("lan"));
         },
         {replyOf({s("执行：返回系统信息!!"),
                   s("IP地址:") + ShellServices::LocalIP() +
                       s("\r本机时间:2026-01-05 09:00:00\r工作组:CAFE\r所在域:lan\r系统分辨率:1280X1024\r")})},
         untouched},
        {"SetTime",
         {s("命令：设置时间!!"), QStringLiteral("2026-02-03 04:05:06")},
         nothing,
         {replyOf({s("回复!!"), s("已经成功地修改了时间")})},
         [](InterpreterTest& t) {
             // Only the "yyyy-MM-dd HH:mm:ss" form is taken; the next case shows another form is
             // ignored.
             EXPECT_EQ(t.systemTime.times(), QList<QDateTime>{QDateTime(QDate(2026, 2, 3), QTime(4, 5, 6))});
         }},
        {"SetTimeInAnotherFormatIgnored",
         {s("命令：设置时间!!"), QStringLiteral("03/02/2026 04:05")},
         nothing,
         {},
         untouched},
        {"SetTimeFailingSendsNothing",
         {s("命令：设置时间!!"), QStringLiteral("2026-02-03 04:05:06")},
         [](InterpreterTest& t) { t.systemTime.setFailure(QStringLiteral("not allowed")); },
         {},
         [](InterpreterTest& t) {
             // The time was tried once; with the failure no reply is sent.
             EXPECT_EQ(t.systemTime.times().size(), 1);
         }},
        {"TaskList",
         {s("命令：返回任务列表!!")},
         [](InterpreterTest& t) {
             // A path holding a line break, which must not split the reply.
             t.processes.setProcesses({process(501, QStringLiteral("/usr/bin/xterm")),
                                       process(777, QStringLiteral("/opt/game/bin/game\nwith break"))});
         },
         {replyOf({s("执行：返回任务列表!!"), QStringLiteral("/usr/bin/xterm"),
                   QStringLiteral("/opt/game/bin/game with break")})},
         [](InterpreterTest& t) {
             // The interpreter keeps the listed processes as they are; only the reply turns the
             // line break into a blank.
             EXPECT_EQ(t.interpreter.TaskList(), t.processes.snapshot());
             untouched(t);
         }},
        {"Lock",
         {s("命令：将计算机锁定!!")},
         nothing,
         {replyOf({s("回复!!"), s("已经被成功锁定")})},
         hostCalls({s("lock")})},
        {"UnlockWritesHistory",
         {s("命令：将计算机解除锁定!!")},
         nothing,
         {},
         [](InterpreterTest& t) {
             EXPECT_EQ(t.host.calls, QStringList{s("unlock")});
             // Unlocking writes one line to the event log even when not reporting to Server.
             ASSERT_EQ(t.shell.eventLog().lines().size(), 1);
             // The text follows five blanks at the end of the line.
             EXPECT_TRUE(t.shell.eventLog().lines().first().endsWith(s("     上机记录从服务端解除锁定")));
         }},
        {"UnlockReportsToServer",
         {s("命令：将计算机解除锁定!!")},
         [](InterpreterTest& t) { t.host.reporting = true; },
         {{QStringLiteral("B"), s("上机记录从服务端解除锁定")}},
         hostCalls({s("unlock")})},
        {"EndTask",
         {s("命令：结束指定任务!!"), s("文本编辑器"), QStringLiteral("1")},
         twoTasksListed,
         {replyOf({s("执行：结束指定任务!!"), s("文本编辑器已经被强制结束。")})},
         [](InterpreterTest& t) {
             // Index 1 of the last list is pid 777; the name on the command line only goes into
             // the reply.
             terminations(t, {{777, CommandInterpreter::TerminateWaitMs}});
         }},
        {"EndTaskBeyondTheListSendsNothing",
         {s("命令：结束指定任务!!"), s("文本编辑器"), QStringLiteral("2")},
         twoTasksListed,
         {},
         [](InterpreterTest& t) {
             // Index 2 is past the end of a list of two.
             terminations(t, {});
         }},
        {"EndTaskWithBadIndexSendsNothing",
         {s("命令：结束指定任务!!"), s("文本编辑器"), QStringLiteral("one")},
         twoTasksListed,
         {},
         [](InterpreterTest& t) {
             terminations(t, {});
         }},
        {"EndTaskWithoutIndexSendsNothing",
         {s("命令：结束指定任务!!"), s("文本编辑器")},
         twoTasksListed,
         {},
         [](InterpreterTest& t) {
             terminations(t, {});
         }},
        {"EndTaskBeforeAnyListSendsNothing",
         {s("命令：结束指定任务!!"), s("文本编辑器"), QStringLiteral("0")},
         [](InterpreterTest& t) { t.processes.setProcesses({process(501, QStringLiteral("/usr/bin/xterm"))}); },
         {},
         [](InterpreterTest& t) {
             // No list has been taken yet, so there is nothing to index.
             terminations(t, {});
         }},
        {"EndTaskAlreadyEnded",
         {s("命令：结束指定任务!!"), s("文本编辑器"), QStringLiteral("1")},
         [](InterpreterTest& t) {
             twoTasksListed(t);
             // The listed process at index 1 is gone by the time the end-task command comes.
             t.processes.setProcesses({process(501, QStringLiteral("/usr/bin/xterm"))});
         },
         {replyOf({s("执行：结束指定任务!!"), s("没有找到文本编辑器任务，可能已经被关闭。")})},
         [](InterpreterTest& t) {
             terminations(t, {});
         }},
        {"EndTaskWhosePidWasReused",
         {s("命令：结束指定任务!!"), s("文本编辑器"), QStringLiteral("1")},
         [](InterpreterTest& t) {
             twoTasksListed(t);
             // Same pid 777 but a different start time, so it is not the process that was listed.
             t.processes.setProcesses(
                 {process(501, QStringLiteral("/usr/bin/xterm")), process(777, QStringLiteral("/usr/bin/other"), 900)});
         },
         {replyOf({s("执行：结束指定任务!!"), s("没有找到文本编辑器任务，可能已经被关闭。")})},
         [](InterpreterTest& t) {
             terminations(t, {});
         }},
        {"EndTaskThatIsClientItselfIsRefusedAndSaysWhy",
         {s("命令：结束指定任务!!"), QStringLiteral("brenvik-client"), QStringLiteral("1")},
         [](InterpreterTest& t) {
             // Client's own pid is at index 1; ending it must be refused.
             t.processes.setProcesses({process(501, QStringLiteral("/usr/bin/xterm")),
                                       process(QCoreApplication::applicationPid(), QStringLiteral("/opt/brenvik/c"))});
             // The list has to be taken so index 1 points at Client; its reply is drained here.
             t.run({s("命令：返回任务列表!!")});
             ASSERT_EQ(t.sent().size(), 1);
         },
         {replyOf({s("执行：结束指定任务!!"), s("brenvik-client是客户端程序本身，不能从服务器结束。")})},
         [](InterpreterTest& t) {
             // Nothing ended, nothing unlocked, no exit: the PC stays as it was.
             untouched(t);
         }},
        {"EndTaskThatCannotBeEnded",
         {s("命令：结束指定任务!!"), s("文本编辑器"), QStringLiteral("0")},
         [](InterpreterTest& t) {
             twoTasksListed(t);
             // The termination is tried on pid 501 and fails, and the reply then is the same as
             // for a process that is gone.
             t.processes.setFailure(QStringLiteral("not permitted"));
         },
         {replyOf({s("执行：结束指定任务!!"), s("没有找到文本编辑器任务，可能已经被关闭。")})},
         [](InterpreterTest& t) {
             terminations(t, {{501, CommandInterpreter::TerminateWaitMs}});
         }},
        {"RunADocumentOrAddressOpensIt",
         {QStringLiteral("cmd"), QStringLiteral("https://example.org/a b")},
         nothing,
         {},
         [](InterpreterTest& t) {
             // An address with a blank in it, not an executable, is opened as a document with its
             // text unchanged.
             EXPECT_EQ(
                 t.launcher.requests(),
                 (QList<FakeLauncher::Request>{
                     {FakeLauncher::Request::Kind::OpenDocument, QStringLiteral("https://example.org/a b"), {}, {}}}));
         }},
        {"RestartAfterClosingTheNetwork", {s("命令：重启计算机!!")}, nothing, {}, exitsAfterClosing({6})},
        {"ShutDownAfterClosingTheNetwork", {s("命令：关闭计算机!!")}, nothing, {}, exitsAfterClosing({13})},
        {"BootTimeIgnored", {s("命令：返回开机时间!!")}, nothing, {}, untouched},
        {"PriceChangeIgnored", {s("命令：修改选定计算机的价格!!"), QStringLiteral("3")}, nothing, {}, untouched},
        {"CommandsMatchInTheirCaseOnly", {QStringLiteral("CLGAME"), QStringLiteral("true")}, nothing, {}, untouched},
        {"CommandsMatchWholeLinesOnly", {s("命令：将计算机锁定!! ")}, nothing, {}, untouched},
        {"UnknownCleanUpIgnored", {QStringLiteral("cldi"), QStringLiteral("6")}, nothing, {}, untouched},
    };
    return cases;
}

// Fixture and parameter in one, so each table row gets a fresh fixture.
class CommandTable : public InterpreterTest, public ::testing::WithParamInterface<CommandCase>
{};

} // namespace

TEST_P(CommandTable, DoesWhatItSaysAndRepliesExactly)
{
    // Each row: arrange, run the command, compare everything sent, then check.
    const CommandCase& c = GetParam();
    c.arrange(*this);
    run(c.command);
    EXPECT_EQ(sent(), c.expectedSent);
    c.check(*this);
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, CommandTable, ::testing::ValuesIn(commandCases()),
                         [](const ::testing::TestParamInfo<CommandCase>& param) {
                             // Each test is named after its row.
                             return std::string(param.param.name);
                         });

TEST_F(InterpreterTest, ASessionStartedForTheNetIsEndedWithTheLock)
{
    run({s("命令：上机了"), QStringLiteral("net")});
    EXPECT_EQ(host.mode, QStringLiteral("net"));
    // "vip" is no known mode, so the net session stays as it was.
    run({s("命令：上机了"), QStringLiteral("vip")});
    EXPECT_EQ(host.mode, QStringLiteral("net"));
    // Ending the session sets the not-started mode and then locks.
    run({s("命令：立刻下机")});
    EXPECT_EQ(host.mode, s("没开始"));
    EXPECT_EQ(host.calls,
              (QStringList{QStringLiteral("mode net"), QStringLiteral("unlock"), s("mode 没开始"), s("lock")}));
    EXPECT_TRUE(sent().isEmpty());
}

TEST_F(InterpreterTest, RunStartsAnExecutableQuotedAndOpensAnythingElse)
{
    // A file name with a blank and quotes, made executable, so it has to be started as a quoted
    // command line.
    const QString program = dir.write(QStringLiteral("my tools/run \"it\""), "#!/bin/sh\n");
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Not executable, so it is opened as a document.
    const QString document = dir.write(QStringLiteral("notes.txt"), "text");
    run({QStringLiteral("cmd"), program});
    run({QStringLiteral("cmd"), document});
    ASSERT_EQ(launcher.requests().size(), 2);
    EXPECT_EQ(launcher.requests().at(0).kind, FakeLauncher::Request::Kind::RunCommandLine);
    // The command line reads back as the one program, blanks and quotes included.
    EXPECT_EQ(QProcess::splitCommand(launcher.requests().at(0).text), QStringList{program});
    EXPECT_EQ(launcher.requests().at(1),
              (FakeLauncher::Request{FakeLauncher::Request::Kind::OpenDocument, document, {}, {}}));
    EXPECT_TRUE(sent().isEmpty());
}

TEST_F(InterpreterTest, LanguageTextsReplaceTheBuiltInOnes)
{
    const QString file = dir.write(QStringLiteral("english.ini"),
                                   AnsiText::encode(s("[NC]\nsender=From:\nsendtime=\"  at \"\n"
                                                      "termisucc=%s was ended.\ntermierr=No task %s.\n"
                                                      "free=\"free \"\nmem=Load:\npagep=Swap free %:\n"
                                                      "ip=\"IP: \"\ntime=\"Time: \"\nworkgroup=\"Group: \"\n"
                                                      "domain=\"Domain: \"\npixel=\"Screen: \"\n")));
    // Loaded after the interpreter was built; the texts below show the interpreter uses the new
    // ones.
    language.load(file);
    figures.setFileSystems({{QStringLiteral("/"), 2'048'000}});
    figures.setMemory({50, 100, 50, 200, 100});
    processes.setProcesses({process(42, QStringLiteral("/usr/bin/vim"))});

    run({s("命令：新消息!!"), QStringLiteral("hello")});
    ASSERT_EQ(host.calls.size(), 1);
    // "From:" and the quoted "  at ", blanks kept, replace the built-in header texts.
    EXPECT_TRUE(host.calls.first().startsWith(QStringLiteral("message From:COUNTER  at 2026-01-05 09:00:00\r\n")));

    run({s("命令：返回任务列表!!")});
    run({s("命令：结束指定任务!!"), QStringLiteral("vim"), QStringLiteral("0")});
    // The same index again: vim has been ended by the first command, so this one finds no task.
    run({s("命令：结束指定任务!!"), QStringLiteral("vim"), QStringLiteral("0")});
    run({s("命令：返回系统信息!!")});
    const QList<QStringList> replies = sent();
    // The list, the two end-task replies and the system report.
    ASSERT_EQ(replies.size(), 4);
    EXPECT_EQ(replies.at(1), replyOf({s("执行：结束指定任务!!"), QStringLiteral("vim was ended.")}));
    // The task has ended since it was listed.
    EXPECT_EQ(replies.at(2), replyOf({s("执行：结束指定任务!!"), QStringLiteral("No task vim.")}));
    // Past "M", the sender, the tag and the command line, the report's fields follow from index 4:
    // IP, time, workgroup, domain, resolution.
    EXPECT_EQ(replies.at(3).value(4), QStringLiteral("IP: ") + ShellServices::LocalIP());
    // No workgroup is set on the figures fake, so only the label is left.
    EXPECT_EQ(replies.at(3).value(6), QStringLiteral("Group: "));
    EXPECT_EQ(replies.at(3).value(8), QStringLiteral("Screen: 1280X1024"));

    // Keys the file leaves out keep their built-in texts.
    EXPECT_EQ(interpreter.resourceReport(),
              s("/: free 2M\r\rLoad:50\r总共物理内存大小:100\r剩余的物理内存大小:50\r剩余物理内存百分比:50%\r\r"
                "总共页面文件大小:200\r剩余的页面文件大小:100\rSwap free %:50%\r\r"));
}

TEST_F(InterpreterTest, ALongTaskListKeepsTheWholeLinesThatFitOneDatagram)
{
    QList<ProcessInfo> many;
    for (int i = 0; i < 300; ++i) {
        // Long non-ASCII paths, so 300 of them cannot fit one datagram.
        many.append(process(1000 + i, QStringLiteral("/opt/游戏/%1/").arg(i) + QString(60, u'x')));
    }
    processes.setProcesses(many);
    run({s("命令：返回任务列表!!")});
    const QList<QStringList> replies = sent();
    ASSERT_EQ(replies.size(), 1);
    // Skips "M", the sender, the tag and the command line.
    const QStringList lines = replies.first().mid(4);
    ASSERT_GT(lines.size(), 10);
    // Some lines were left out, and only whole ones: each line kept is the full path, in list
    // order.
    ASSERT_LT(lines.size(), many.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines.at(i), many.at(i).path);
    }
    // One more line would not have fitted.
    const QStringList withOneMore = QStringList{Envelope::commandTag(), s("执行：返回任务列表!!")} + lines +
                                    QStringList{many.at(lines.size()).path};
    // The limit is measured in ANSI bytes of the whole addressed datagram, not in characters.
    EXPECT_GT(AnsiText::byteLength(Envelope::addressedText(Pc, Counter, Envelope::joinLines(withOneMore))),
              Envelope::MaxBytes);
    // The list kept for ending tasks still holds all 300 processes.
    EXPECT_EQ(interpreter.TaskList().size(), many.size());
}

TEST_F(InterpreterTest, EndingStartedProgramsSparesThoseOfTheStartInAnyCaseAndClientItself)
{
    // Paths of the processes seen at start; the check is on the whole path without regard to case.
    interpreter.setStartupProcesses({QStringLiteral("/USR/BIN/XTERM"), QStringLiteral("/usr/lib/Xorg")});
    const qint64 own = QCoreApplication::applicationPid();
    // pid 10 and 11 match the start list in another case, own is Client itself, and XTerm2 matches
    // no start path, so only 12 and 13 are to be ended.
    processes.setProcesses({process(10, QStringLiteral("/usr/bin/xterm")), process(11, QStringLiteral("/USR/LIB/XORG")),
                            process(12, QStringLiteral("/usr/bin/firefox")),
                            process(own, QStringLiteral("/opt/brenvik/client")),
                            process(13, QStringLiteral("/usr/bin/XTerm2"))});
    QSignalSpy busy(&interpreter, &CommandInterpreter::busyChanged);
    run({QStringLiteral("cloall")});
    EXPECT_EQ(processes.terminations(),
              (QList<FakeProcessList::Termination>{{12, CommandInterpreter::TerminateWaitMs},
                                                   {13, CommandInterpreter::TerminateWaitMs}}));
    // busyChanged goes true before the programs are ended and false after, once each.
    ASSERT_EQ(busy.size(), 2);
    EXPECT_TRUE(busy.at(0).at(0).toBool());
    EXPECT_FALSE(busy.at(1).at(0).toBool());
    EXPECT_TRUE(sent().isEmpty());
}

TEST_F(InterpreterTest, EndingStartedProgramsTakesAtMost101AtATimeAndGoesOnPastFailures)
{
    QList<ProcessInfo> started;
    for (int i = 0; i < 150; ++i) {
        started.append(process(2000 + i, QStringLiteral("/usr/bin/p%1").arg(i)));
    }
    processes.setProcesses(started);
    processes.setFailure(QStringLiteral("not permitted"));
    run({QStringLiteral("cloall")});
    // With every termination failing, MaxProgramsEnded are tried in one run, pids 2000 to 2100,
    // and the failures do not stop the run.
    ASSERT_EQ(processes.terminations().size(), CommandInterpreter::MaxProgramsEnded);
    EXPECT_EQ(processes.terminations().last().pid, 2100);

    // An empty failure lets terminations succeed again.
    processes.setFailure({});
    run({QStringLiteral("cloall")});
    // Two more runs end 101 and then the 49 left, so all 150 are gone.
    run({QStringLiteral("cloall")});
    EXPECT_TRUE(processes.snapshot().isEmpty());
}

TEST_F(InterpreterTest, PasswordsAreStoredAsHashesWithTheDiskDriverPaused)
{
    const QString key = RegistryKeys::client();
    registry.writeText(key, s("历史记录密码"), PasswordHash::hash(QStringLiteral("old")));
    const QString exitHash = PasswordHash::hash(QStringLiteral("exit"));
    // Six lines in the order of Passwords; the lines already hashes are kept, plain ones are
    // hashed, and empty ones clear the password.
    run({QStringLiteral("cpass"), exitHash, QStringLiteral("setup"), QString(), QString(), exitHash,
         QStringLiteral("disk")});

    EXPECT_EQ(registry.readText(key, s("退出密码"), QString()), exitHash);
    EXPECT_TRUE(PasswordHash::verify(registry.readText(key, s("运行设置程序密码"), QString()), QStringLiteral("setup"))
                    .matches);
    EXPECT_TRUE(PasswordHash::isHash(registry.readText(key, s("运行设置程序密码"), QString())));
    // The default is not returned, so the value is there and empty.
    EXPECT_EQ(registry.readText(key, s("计算机解锁密码"), QStringLiteral("absent")), QString());
    // The old history password is replaced by the empty line.
    EXPECT_EQ(registry.readText(key, s("历史记录密码"), QStringLiteral("absent")), QString());
    EXPECT_EQ(registry.readText(key, QStringLiteral("DownloadPassword"), QString()), exitHash);
    EXPECT_TRUE(PasswordHash::verify(registry.readText(key, QStringLiteral("VisitDiskPassword"), QString()),
                                     QStringLiteral("disk"))
                    .matches);
    const QString driver = QStringLiteral("Quelvar.vxd");
    // The driver gets four control codes in this order around the password writes.
    EXPECT_EQ(devices.recorded(), (QList<DeviceChannel::Control>{{driver, 5}, {driver, 8}, {driver, 6}, {driver, 7}}));
    // What reaches the disk is what the next start reads.
    Registry reread(registry.filePath());
    EXPECT_EQ(reread.readText(key, QStringLiteral("DownloadPassword"), QString()), exitHash);
    EXPECT_TRUE(sent().isEmpty());
}

TEST_F(InterpreterTest, PasswordsWithALineMissingChangeNothing)
{
    run({QStringLiteral("cpass"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
         QStringLiteral("e")});
    // With one line missing, nothing is written and the driver is not touched.
    EXPECT_TRUE(registry.valueNames(RegistryKeys::client()).isEmpty());
    EXPECT_TRUE(devices.recorded().isEmpty());
}

namespace {

QString sha256Of(const QByteArray& bytes)
{
    // Lowercase hex, as the update lines carry it unless made upper.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace

class UpdateTest : public InterpreterTest
{
public:
    UpdateTest()
    {
        // The two new files in the share folder the update reads from.
        dir.write(QStringLiteral("share/client"), "new client");
        dir.write(QStringLiteral("share/libtools.so"), "new library");
    }

    // Ends in "/", since the replacer joins folder and name without one.
    QString share() const { return dir.filePath(QStringLiteral("share")) + u'/'; }
    // The folder inside the client folder where files wait until the next start.
    QString temp() const { return clientFolder + QStringLiteral("/TempUpdate"); }
    QStringList upswapArguments() const
    {
        // One argument per line, as the fake replacer wrote them.
        return QString::fromUtf8(dir.read(QStringLiteral("upswap.sh.args"))).split(u'\n', Qt::SkipEmptyParts);
    }
    // Runs the command and waits for the file replacer; true when the update was installed.
    std::optional<bool> updateWith(const QStringList& fileLines)
    {
        // The spy is set up before the command, so a finished signal sent while the command runs
        // is not missed.
        QSignalSpy finished(&interpreter.update(), &ClientUpdate::finished);
        run(QStringList{QStringLiteral("update"), share()} + fileLines);
        // Waits only when the signal has not come yet; no signal within ten seconds reads as no
        // result.
        if (finished.isEmpty() && !finished.wait(10'000)) {
            return std::nullopt;
        }
        // The first argument of the first signal.
        return finished.first().first().toBool();
    }
    QStringList history() { return shell.eventLog().lines(); }
};

TEST_F(UpdateTest, VerifiedFilesAreCopiedInAtTheNextStart)
{
    const auto installed = updateWith({QStringLiteral("client|") + sha256Of("new client"),
                                       QStringLiteral("libtools.so|") + sha256Of("new library").toUpper()});
    ASSERT_TRUE(installed.has_value());
    EXPECT_TRUE(*installed);
    // First call: the replacer copies the named files from the share folder into the temporary
    // folder.
    EXPECT_EQ(upswapArguments(),
              (QStringList{share(), temp() + u'/', QStringLiteral("client"), QStringLiteral("libtools.so")}));
    // The run-once command copies them on from the temporary folder to the client folder.
    EXPECT_EQ(autostart.runOnceCommand(QStringLiteral("brenvik-update")),
              (QStringList{dir.filePath(QStringLiteral("upswap.sh")), temp() + u'/', clientFolder + u'/',
                           QStringLiteral("client"), QStringLiteral("libtools.so")}));
    EXPECT_TRUE(QFile::exists(temp() + QStringLiteral("/client")));
    EXPECT_TRUE(sent().isEmpty());
}

TEST_F(UpdateTest, AFileThatDoesNotMatchItsHashIsDeletedAndNothingIsInstalled)
{
    const auto installed = updateWith({QStringLiteral("client|") + sha256Of("new client"),
                                       QStringLiteral("libtools.so|") + sha256Of("what Server built")});
    ASSERT_TRUE(installed.has_value());
    EXPECT_FALSE(*installed);
    EXPECT_FALSE(autostart.isRunOnceSet(QStringLiteral("brenvik-update")));
    EXPECT_TRUE(QDir(temp()).entryList(QDir::Files).isEmpty());
    ASSERT_EQ(history().size(), 1);
    // One event log line, naming the file that did not match.
    EXPECT_TRUE(history().first().contains(QStringLiteral("libtools.so")));
}

TEST_F(UpdateTest, AFileTheReplacerCouldNotFetchFailsTheUpdate)
{
    // The replacer's copy fails for a file that is not in the share folder.
    const auto installed = updateWith({QStringLiteral("missing|") + sha256Of("")});
    ASSERT_TRUE(installed.has_value());
    EXPECT_FALSE(*installed);
    EXPECT_FALSE(autostart.isRunOnceSet(QStringLiteral("brenvik-update")));
    EXPECT_EQ(history().size(), 1);
}

TEST_F(UpdateTest, WithoutNamesTheReplacerGetsOnlyTheTwoFoldersAndNothingIsInstalled)
{
    const auto installed = updateWith({});
    ASSERT_TRUE(installed.has_value());
    EXPECT_FALSE(*installed);
    // The replacer runs with just the two folders.
    EXPECT_EQ(upswapArguments(), (QStringList{share(), temp() + u'/'}));
    // Not even a run-once request is made.
    EXPECT_TRUE(autostart.requests().isEmpty());
}

TEST_F(UpdateTest, BadNamesOrHashesRefuseTheWholeUpdate)
{
    const QString good = QStringLiteral("client|") + sha256Of("new client");
    const QString hash = sha256Of("x");
    // A path out of the folder, a subfolder, a backslash path, "..", an empty name, no hash, 63
    // hex digits, a non-hex digit and 65 digits.
    const QList<QStringList> refused{
        {good, QStringLiteral("../x|") + hash},
        {good, QStringLiteral("bin/client|") + hash},
        {QStringLiteral("..\\client|") + hash},
        {QStringLiteral("..|") + hash},
        {QStringLiteral("|") + hash},
        {QStringLiteral("client")},
        {QStringLiteral("client|") + hash.left(63)},
        {QStringLiteral("client|") + hash.left(63) + u'g'},
        {QStringLiteral("client|") + hash + u'0'},
    };
    for (const QStringList& files : refused) {
        SCOPED_TRACE(files.join(u' ').toStdString());
        const qsizetype before = history().size();
        QSignalSpy finished(&interpreter.update(), &ClientUpdate::finished);
        // Each refused update writes one log line and ends before anything starts: no replacer
        // run, no finished signal, and no temporary folder.
        run(QStringList{QStringLiteral("update"), share()} + files);
        EXPECT_FALSE(interpreter.update().running());
        EXPECT_EQ(history().size(), before + 1);
        EXPECT_TRUE(finished.isEmpty());
    }
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("upswap.sh.args"))));
    EXPECT_FALSE(QFile::exists(temp()));
    EXPECT_TRUE(autostart.requests().isEmpty());
}

class CleanUpTest : public InterpreterTest
{
public:
    void set(const QString& name, const QString& value) { registry.writeText(RegistryKeys::client(), name, value); }
    bool exists(const QString& name) const
    {
        // Also counts a symbolic link whose target is gone, which QFileInfo::exists alone reads as
        // absent.
        return QFileInfo::exists(dir.filePath(name)) || QFileInfo(dir.filePath(name)).isSymLink();
    }
};

TEST_F(CleanUpTest, TheTemporaryFolderGoesWithEverythingBelowButLinksAreNotFollowed)
{
    dir.write(QStringLiteral("tmp/a.txt"), "a");
    dir.write(QStringLiteral("tmp/.hidden"), "h");
    dir.write(QStringLiteral("tmp/sub/deeper/b.txt"), "b");
    dir.write(QStringLiteral("keep/precious.txt"), "p");
    // A link to a folder outside the temporary folder, and below a link to a file outside it;
    // removing the links must leave their targets.
    QFile::link(dir.filePath(QStringLiteral("keep")), dir.filePath(QStringLiteral("tmp/link-to-keep")));
    QFile::link(dir.filePath(QStringLiteral("keep/precious.txt")), dir.filePath(QStringLiteral("tmp/sub/file-link")));
    // The deeper folder is read-only for its owner, yet the whole tree must still go.
    QFile::setPermissions(dir.filePath(QStringLiteral("tmp/sub/deeper")),
                          QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    set(QStringLiteral("TempFolder"), dir.filePath(QStringLiteral("tmp")));

    // Clean-up kind 1: the temporary folder.
    run({QStringLiteral("cldi"), QStringLiteral("1")});
    EXPECT_FALSE(exists(QStringLiteral("tmp")));
    EXPECT_TRUE(exists(QStringLiteral("keep/precious.txt")));
    EXPECT_TRUE(sent().isEmpty());
}

TEST_F(CleanUpTest, ByDefaultOnlyClientsOwnTemporaryFolderIsCleaned)
{
    // With no setting, the temporary folder is the program's own folder under the system temporary
    // path.
    EXPECT_EQ(CleanUp(registry, shell).temporaryFolder(), QDir::tempPath() + QStringLiteral("/brenvik-client"));
    // Settings that name a folder holding everything else are refused.
    const QStringList refused{QStringLiteral("/"),
                              QDir::tempPath(),
                              QDir::tempPath() + u'/',
                              QDir::homePath(),
                              QStringLiteral("/usr"),
                              QStringLiteral("/tmp/../tmp"),
                              QStringLiteral("relative/tmp"),
                              QString()};
    for (const QString& folder : refused) {
        EXPECT_FALSE(CleanUp::mayRemoveWhole(folder)) << folder.toStdString();
    }
    // A folder of its own below the test folder may be removed whole.
    EXPECT_TRUE(CleanUp::mayRemoveWhole(dir.filePath(QStringLiteral("tmp"))));
}

TEST_F(CleanUpTest, BitmapsOfTheWallpaperFolderAndNothingElse)
{
    dir.write(QStringLiteral("wall/a.bmp"), "a");
    dir.write(QStringLiteral("wall/B.BMP"), "b");
    dir.write(QStringLiteral("wall/c.Bmp"), "c");
    dir.write(QStringLiteral("wall/d.png"), "d");
    dir.write(QStringLiteral("wall/e.bmp.txt"), "e");
    dir.write(QStringLiteral("wall/sub/f.bmp"), "f");
    QDir().mkpath(dir.filePath(QStringLiteral("wall/folder.bmp")));
    set(QStringLiteral("WallpaperFolder"), dir.filePath(QStringLiteral("wall")));

    // Clean-up kind 3: .bmp files in any letter case, at the top of the folder only; a folder
    // named .bmp, other extensions and subfolders stay.
    run({QStringLiteral("cldi"), QStringLiteral("3")});
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("wall"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{QStringLiteral("d.png"), QStringLiteral("e.bmp.txt"), QStringLiteral("folder.bmp"),
                           QStringLiteral("sub")}));
    EXPECT_TRUE(exists(QStringLiteral("wall/sub/f.bmp")));
}

TEST_F(CleanUpTest, HistoryStoresTheLogAndFavorites)
{
    dir.write(QStringLiteral("browser/places.sqlite"), "h");
    dir.write(QStringLiteral("browser/History"), "h");
    dir.write(QStringLiteral("browser/Bookmarks"), "b");
    set(QStringLiteral("BrowserHistory"), dir.filePath(QStringLiteral("browser/places.sqlite")) + u';' +
                                              dir.filePath(QStringLiteral("browser/History")) + QStringLiteral(";;") +
                                              dir.filePath(QStringLiteral("browser")));
    run({QStringLiteral("cldi"), QStringLiteral("2")});
    EXPECT_FALSE(exists(QStringLiteral("browser/places.sqlite")));
    EXPECT_FALSE(exists(QStringLiteral("browser/History")));
    // The entry naming the folder does not take the folder's other files.
    EXPECT_TRUE(exists(QStringLiteral("browser/Bookmarks")));

    shell.SaveEventLog(QStringLiteral("something"));
    ASSERT_TRUE(QFile::exists(clientFolder + QStringLiteral("/Event.Log")));
    // Clean-up kind 4: the event log in the client folder.
    run({QStringLiteral("cldi"), QStringLiteral("4")});
    EXPECT_FALSE(QFile::exists(clientFolder + QStringLiteral("/Event.Log")));

    dir.write(QStringLiteral("fav/Links/site.url"), "u");
    // Clean-up kind 5 with no favourites folder set does nothing.
    run({QStringLiteral("cldi"), QStringLiteral("5")});
    EXPECT_TRUE(exists(QStringLiteral("fav/Links/site.url")));
    set(QStringLiteral("FavoritesFolder"), dir.filePath(QStringLiteral("fav")));
    // With the folder set, it goes whole, subfolders included.
    run({QStringLiteral("cldi"), QStringLiteral("5")});
    EXPECT_FALSE(exists(QStringLiteral("fav")));
    EXPECT_TRUE(sent().isEmpty());
}
