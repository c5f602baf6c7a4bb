// brenvik-client as a program: its command line, its exit codes, and what it
// does without a display anyone can see (no box waits for ever).
#include "common/Clock.h"
#include "common/Registry.h"
#include "common/RegistryKeys.h"
#include "common/net/RoomKeys.h"
#include "tests/e2e/Program.h"
#include "tests/support/EnrolledRoom.h"
#include "tests/support/ReservedPort.h"
#include "tests/support/RoomPeer.h"
#include "tests/support/TempDir.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace brenvik;

namespace {

// Forces Qt's offscreen platform so the client can show no window or box that waits for a user;
// runToEnd runs the program until it exits and collects its exit code and output.
test::Outcome run(const QStringList& arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return test::runToEnd(QStringLiteral(BRENVIK_CLIENT_PROGRAM), arguments, environment);
}

} // namespace

TEST(ClientProgram, AnswersHelpAndVersionAndRefusesBadUsage)
{
    const test::Outcome help = run({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    // The help text must mention each of these options.
    for (const char* option : {"--data-dir", "--name", "--programs-as", "/InitEnv", "--version"}) {
        EXPECT_TRUE(help.out.contains(QString::fromLatin1(option))) << option << help.out.toStdString();
    }
    const test::Outcome version = run({QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.out.startsWith(QStringLiteral("brenvik-client "))) << version.out.toStdString();

    // Unknown option, stray word, options missing their value, and both forms of --programs-as
    // with these values: each must end with exit code 2, nothing on standard output and a message
    // on standard error.
    const QList<QStringList> bad{{QStringLiteral("--bogus")},
                                 {QStringLiteral("stray")},
                                 {QStringLiteral("--data-dir")},
                                 {QStringLiteral("--name")},
                                 {QStringLiteral("--programs-as"), QStringLiteral("root")},
                                 {QStringLiteral("--programs-as=a b")}};
    for (const QStringList& arguments : bad) {
        // Labels any failure with the argument list that caused it.
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        const test::Outcome refused = run(arguments);
        EXPECT_EQ(refused.exitCode, 2);
        EXPECT_TRUE(refused.out.isEmpty());
        EXPECT_FALSE(refused.err.isEmpty());
    }
}

TEST(ShellInfoProgram, AnswersHelpAndVersionAndRefusesBadUsageLikeEveryProgram)
{
    // shellinfo is run with the plain environment, without the offscreen override used for the
    // client.
    const auto shellInfo = [](const QStringList& arguments) {
        return test::runToEnd(QStringLiteral(BRENVIK_SHELLINFO_PROGRAM), arguments,
                              QProcessEnvironment::systemEnvironment());
    };
    const test::Outcome help = shellInfo({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains(QStringLiteral("--data-dir"))) << help.out.toStdString();
    const test::Outcome version = shellInfo({QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.out.startsWith(QStringLiteral("brenvik-shellinfo "))) << version.out.toStdString();
    for (const QStringList& arguments : QList<QStringList>{{QStringLiteral("--bogus")}, {QStringLiteral("stray")}}) {
        const test::Outcome refused = shellInfo(arguments);
        EXPECT_EQ(refused.exitCode, 2) << arguments.join(u' ').toStdString();
        EXPECT_TRUE(refused.out.isEmpty());
    }
    test::TempDir dir;
    // With a fresh data folder, shellinfo must exit 0 and print its environment-check heading.
    const test::Outcome checked = shellInfo({QStringLiteral("--data-dir"), dir.filePath(QStringLiteral("pc"))});
    EXPECT_EQ(checked.exitCode, 0) << checked.err.toStdString();
    EXPECT_TRUE(checked.out.contains(QStringLiteral("检查运行环境"))) << checked.out.toStdString();
}

TEST(ClientProgram, AClientNeverSetUpSaysSoOnStandardErrorAndEndsWithFailure)
{
    test::TempDir dir;
    // A data folder that was never set up: the client must exit with code 1 by itself.
    const test::Outcome result = run({QStringLiteral("--data-dir"), dir.filePath(QStringLiteral("pc"))});
    // Ended on its own, not waiting on a box nobody sees.
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.contains(QStringLiteral("请先运行\"Brenvik网管软件设置程序\"(Setwell.exe).")))
        << result.err.toStdString();
    // The title is the fixed one, with nothing appended.
    EXPECT_TRUE(result.err.contains(QStringLiteral("网络管理客户端：请先运行"))) << result.err.toStdString();
}

TEST(ClientProgram, TheNameGivenIsTheNameItSpeaksWithAndANotEnrolledPcStaysLocked)
{
    // One reserved port serves as both the client's LPort and RPort and the peer's port, so they
    // meet on loopback.
    test::ReservedPort port;
    test::TempDir dir;
    const QString folder = dir.filePath(QStringLiteral("pc"));
    // A room holding only PC-X; the peer listens with allPcs() keys, so it could read anything the
    // client sealed for the room.
    const test::EnrolledRoom room({QStringLiteral("PC-X")});
    const RoomKeys keys = room.allPcs();
    {
        // The braces end the Registry's lifetime before any client process starts reading this
        // file.
        Registry settings(folder + QStringLiteral("/registry.ini"));
        settings.writeText(RegistryKeys::client(), QStringLiteral("启动设置程序?"), QStringLiteral("Yes"));
        settings.writeBool(RegistryKeys::client(), QStringLiteral("开机就锁定"), false);
        settings.writeInteger(RegistryKeys::client(), QStringLiteral("LPort"), port.port());
        settings.writeInteger(RegistryKeys::client(), QStringLiteral("RPort"), port.port());
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Points the XDG configuration folder into the temporary folder, keeping the programs'
    // settings out of the real home.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    {
        // Not enrolled: locked although "开机就锁定" says no, and silent.
        SystemClock clock;
        test::RoomPeer peer(keys, clock, port.port());
        test::Program client(QStringLiteral(BRENVIK_CLIENT_PROGRAM),
                             {QStringLiteral("--data-dir"), folder, QStringLiteral("--name"), QStringLiteral("PC-X")},
                             environment);
        ASSERT_TRUE(client.waitFor(QStringLiteral("locked"))) << client.output().toStdString();
        // After it reports locked, 300 ms more of event processing in which the peer must hear
        // nothing from an unenrolled PC.
        test::pump(300);
        EXPECT_TRUE(peer.heard().isEmpty());
        client.process().terminate();
        ASSERT_TRUE(client.process().waitForFinished(5000));
        // Termination is expected to be a clean end with exit code 0.
        EXPECT_EQ(client.process().exitCode(), 0);
    }
    // Enrols the same folder as PC-X, so later runs are an enrolled PC.
    room.writePcFolder(folder, QStringLiteral("PC-X"));
    {
        // Enrolled as PC-X, it refuses to speak as another computer.
        const test::Outcome refused = test::runToEnd(
            QStringLiteral(BRENVIK_CLIENT_PROGRAM),
            {QStringLiteral("--data-dir"), folder, QStringLiteral("--name"), QStringLiteral("PC-Y")}, environment);
        // Asked to run as PC-Y, the enrolled PC-X must refuse with exit code 1 and name its
        // registered name.
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_TRUE(refused.err.contains(QStringLiteral("本机登记的计算机名是“PC-X”"))) << refused.err.toStdString();
    }
    SystemClock clock;
    test::RoomPeer peer(keys, clock, port.port());
    test::Program client(QStringLiteral(BRENVIK_CLIENT_PROGRAM),
                         {QStringLiteral("--data-dir"), folder, QStringLiteral("--name"), QStringLiteral("PC-X")},
                         environment);
    // Its first word on the network, the time question, carries the name.
    ASSERT_TRUE(test::waitUntil([&] { return !peer.heardFrom(QStringLiteral("PC-X")).isEmpty(); }, 10000))
        << client.output().toStdString();
    // value(2) returns an empty string if the message has fewer than three lines, so a short
    // message fails the check instead of crashing the test.
    EXPECT_TRUE(peer.heardFrom(QStringLiteral("PC-X")).first().lines.value(2).startsWith(QStringLiteral("TIME?")));
    // It went down locked: it starts locked, whatever "开机就锁定" says.
    EXPECT_TRUE(client.waitFor(QStringLiteral("locked"))) << client.output().toStdString();
    client.process().terminate();
    ASSERT_TRUE(client.process().waitForFinished(5000));
    // After terminate, the client must report "stopped" exactly once.
    EXPECT_EQ(client.count(QStringLiteral("stopped")), 1);
}
