// brenvik-server as a program: its command line, its exit codes, and the
// commands it takes from its console in the demo.
#include "common/Clock.h"
#include "common/Registry.h"
#include "common/RegistryKeys.h"
#include "common/net/ComputerKeys.h"
#include "common/net/RoomKeys.h"
#include "tests/e2e/Program.h"
#include "tests/support/EnrolledRoom.h"
#include "tests/support/ReservedPort.h"
#include "tests/support/RoomPeer.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

using namespace brenvik;

namespace {

QProcessEnvironment offscreen()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("BRENVIK_BROADCAST"), QStringLiteral("127.255.255.255"));
    return environment;
}

// Runs the server with these arguments and waits for it to end; runToEnd reports exit code -1 when
// the program crashes or is still running after 15 s.
test::Outcome run(const QStringList& arguments)
{
    return test::runToEnd(QStringLiteral(BRENVIK_SERVER_PROGRAM), arguments, offscreen());
}

// A data folder whose Server uses the reserved port.
QString serverFolder(const test::TempDir& dir, quint16 port)
{
    // mkpath also creates missing parents and succeeds when the folder already exists; both ports
    // get the reserved number, so the ready line checked later names this same port.
    const QString folder = dir.filePath(QStringLiteral("server"));
    QDir().mkpath(folder);
    Registry registry(QDir(folder).filePath(QStringLiteral("registry.ini")));
    registry.writeInteger(RegistryKeys::server(), QStringLiteral("LPort"), port);
    registry.writeInteger(RegistryKeys::server(), QStringLiteral("RPort"), port);
    return folder;
}

} // namespace

// Help and version must exit 0, and help must name every option listed below; an unknown option, a
// stray positional argument and --data-dir without its value must each exit 2 and write something
// to stderr.
TEST(ServerProgram, AnswersHelpAndVersionAndRefusesBadUsage)
{
    const test::Outcome help = run({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* option :
         {"--data-dir", "--name", "--export-enrolment", "--computer", "--revoke", "--console-commands", "--version"}) {
        EXPECT_TRUE(help.out.contains(QString::fromLatin1(option))) << option << help.out.toStdString();
    }
    const test::Outcome version = run({QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.out.startsWith(QStringLiteral("brenvik-server "))) << version.out.toStdString();

    for (const QStringList& bad :
         QList<QStringList>{{QStringLiteral("--bogus")}, {QStringLiteral("stray")}, {QStringLiteral("--data-dir")}}) {
        const test::Outcome refused = run(bad);
        EXPECT_EQ(refused.exitCode, 2) << bad.join(u' ').toStdString();
        EXPECT_FALSE(refused.err.isEmpty());
    }
}

TEST(ServerProgram, ASecondServerOnTheFolderAndALogOnWithoutAScreenEndWithOne)
{
    test::TempDir dir;
    const test::ReservedPort port;
    const QString folder = serverFolder(dir, port.port());
    // Program starts the process in its constructor and kills it in its destructor if it still
    // runs, so a failing ASSERT below does not leave the server behind.
    test::Program first(QStringLiteral(BRENVIK_SERVER_PROGRAM),
                        {QStringLiteral("--data-dir"), folder, QStringLiteral("--name"), QStringLiteral("COUNTER")},
                        offscreen());
    // waitFor also stops as soon as the process ends, so a server that quits early fails here at
    // once instead of after the 10 s timeout.
    ASSERT_TRUE(first.waitFor(QStringLiteral("ready COUNTER port %1").arg(port.port())))
        << first.output().toStdString();
    // The first server still runs on the same folder, so this second one must refuse with exit 1
    // and the expected text on stderr.
    const test::Outcome second = run({QStringLiteral("--data-dir"), folder});
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_TRUE(second.err.contains(QStringLiteral("服务器已经在运行了。"))) << second.err.toStdString();
    // terminate asks the process to end (SIGTERM on Unix); exit code 0 means the server ends
    // normally on that request.
    first.process().terminate();
    ASSERT_TRUE(first.process().waitForFinished(10'000));
    EXPECT_EQ(first.process().exitCode(), 0);

    // Operators need a log-on, which nobody can give without a screen.
    Registry registry(QDir(folder).filePath(QStringLiteral("registry.ini")));
    // The key is the operators key plus a backslash and a subkey name; only one value is written
    // under it.
    registry.writeText(RegistryKeys::operators() + QStringLiteral("\\用户0"), QStringLiteral("权力"),
                       QStringLiteral("x"));
    // The first server has already stopped, so the folder is free again and this exit 1 must come
    // from the operator entry with no screen to log on.
    const test::Outcome noScreen = run({QStringLiteral("--data-dir"), folder});
    EXPECT_EQ(noScreen.exitCode, 1);
    EXPECT_TRUE(noScreen.err.contains(QStringLiteral("操作员无法登录"))) << noScreen.err.toStdString();
}

TEST(ServerProgram, TheConsoleStartsAndEndsSessionsThroughTheCore)
{
    test::TempDir dir;
    const test::ReservedPort port;
    const QString folder = serverFolder(dir, port.port());
    const test::EnrolledRoom room({QStringLiteral("PC01")});
    room.writeServerFolder(folder);
    {
        // PC01 has a row from an earlier run, but is not there yet.
        QFile state(QDir(folder).filePath(QStringLiteral("CompStat.VSL")));
        ASSERT_TRUE(state.open(QIODevice::WriteOnly));
        // The row is the name followed by eleven CRLF pairs, so every field after the name is
        // empty; after the session the same file is read back at indexes 2 and 6.
        state.write("PC01" + QByteArray("\r\n").repeated(11));
    }
    // With --console-commands the server takes commands written to its stdin and prints each
    // outcome as a line that waitFor can see.
    test::Program server(QStringLiteral(BRENVIK_SERVER_PROGRAM),
                         {QStringLiteral("--data-dir"), folder, QStringLiteral("--name"), QStringLiteral("COUNTER"),
                          QStringLiteral("--console-commands")},
                         offscreen());
    ASSERT_TRUE(server.waitFor(QStringLiteral("ready COUNTER port %1").arg(port.port())))
        << server.output().toStdString();
    SystemClock clock;
    test::RoomPeer peer(room.allPcs(), clock, port.port());

    // A PC that has not announced itself is named as such.
    server.process().write("session PC01 net\n");
    // Program::count compares whole trimmed lines, so this exact refusal is needed; a line that
    // only contains it would not match.
    ASSERT_TRUE(server.waitFor(QStringLiteral("not sent session PC01: it has not announced itself")));

    // Once PC01 has sent StartNow the server prints peer+ PC01, and from then on the PC counts as
    // announced.
    peer.request(QStringLiteral("PC01"), QStringLiteral("StartNow"));
    ASSERT_TRUE(server.waitFor(QStringLiteral("peer+ PC01")));
    // Text from the network never splits a console line into a forged one.
    peer.request(QStringLiteral("PC01"), QStringLiteral("up1A01\r\nrequest PC09 cton~pw"));
    // The request holds a CRLF and then a second request line; the expected output keeps it on one
    // line: "up1A01" shows as "up 1 A01", CR LF becomes two spaces, and the part from ~ on is not
    // shown.
    ASSERT_TRUE(server.waitFor(QStringLiteral("request PC01 up 1 A01  request PC09 cton")))
        << server.output().toStdString();
    // startsWithLine checks every collected line by prefix, so this proves the embedded text never
    // became a line of its own.
    EXPECT_FALSE(server.startsWithLine(QStringLiteral("request PC09")));
    server.process().write("session PC01 net\n");
    // Exact line comparison keeps this from matching the earlier "not sent session PC01: ..."
    // line.
    ASSERT_TRUE(server.waitFor(QStringLiteral("sent session PC01")));
    // A billed session: on disk with its rate, and the PC told its mode.
    QFile state(QDir(folder).filePath(QStringLiteral("CompStat.VSL")));
    // The file is read right after the sent line with no waiting, so the test expects the session
    // to be on disk by the time it is reported.
    ASSERT_TRUE(state.open(QIODevice::ReadOnly));
    const QByteArray saved = state.readAll();
    EXPECT_TRUE(saved.startsWith("PC01\r\n")) << saved.toStdString();
    // Splitting on '\n' leaves a '\r' on each field, which trimmed() removes before the
    // comparison.
    EXPECT_EQ(saved.split('\n').value(2).trimmed(), QByteArray("0,4,0,4,0,4"))
        << "the cash internet rate of a new server key";
    EXPECT_EQ(saved.split('\n').value(6).trimmed(), QByteArray("\xc9\xcf\xcd\xf8")) << "上网 in GB18030";
    // told scans the messages the peer heard from COUNTER for one whose third line is PC01 and
    // whose lines from the fifth on, joined with '|', equal the expected text; size() > 4 keeps
    // at(2) and mid(4) in range and mid(4) non-empty.
    const auto told = [&](const QString& line) {
        for (const test::RoomPeer::Heard& heard : peer.heardFrom(QStringLiteral("COUNTER"))) {
            if (heard.lines.size() > 4 && heard.lines.at(2) == u"PC01" && heard.lines.mid(4).join(u'|') == line) {
                return true;
            }
        }
        return false;
    };
    // The PC is told over the network after the console line appears, so this polls instead of
    // checking once.
    EXPECT_TRUE(test::waitUntil([&] { return told(QStringLiteral("命令：上机了|net")); }));

    // Three commands in one write: a second session while one is running, a first end, and an end
    // with no session left; the test waits only for the last outcome and then checks the other two
    // at once.
    server.process().write("session PC01 net\nend PC01\nend PC01\n");
    ASSERT_TRUE(server.waitFor(QStringLiteral("not sent end PC01: PC01 has no session")));
    // Exactly one end was sent: the second end found no session.
    EXPECT_EQ(server.count(QStringLiteral("sent end PC01")), 1);
    EXPECT_TRUE(server.startsWithLine(QStringLiteral("not sent session PC01: PC01 already has a session")));
    EXPECT_TRUE(test::waitUntil([&] { return told(QStringLiteral("命令：立刻下机")); }));
    // The exit code is not checked here; only that the server ends within 10 s.
    server.process().terminate();
    EXPECT_TRUE(server.process().waitForFinished(10'000));
}

TEST(ServerProgram, EachPcIsEnrolledWithAKeyOfItsOwnAndCanBeRevoked)
{
    test::TempDir dir;
    const QString folder = dir.filePath(QStringLiteral("server"));
    const QString file = dir.filePath(QStringLiteral("pc.enrol"));

    // Exporting without --computer is a usage error: exit 2, the expected text on stderr, and no
    // file written.
    const test::Outcome unnamed =
        run({QStringLiteral("--data-dir"), folder, QStringLiteral("--export-enrolment"), file});
    EXPECT_EQ(unnamed.exitCode, 2);
    EXPECT_TRUE(unnamed.err.contains(QStringLiteral("每台计算机要有自己的登记文件"))) << unnamed.err.toStdString();
    EXPECT_FALSE(QFile::exists(file));

    // Each call writes to the same file, so a later enrolment replaces the earlier file.
    const auto enrol = [&](const QString& name) {
        return run({QStringLiteral("--data-dir"), folder, QStringLiteral("--export-enrolment"), file,
                    QStringLiteral("--computer"), name});
    };
    ASSERT_EQ(enrol(QStringLiteral("PC01")).exitCode, 0);
    const RoomKeys::Loaded first = RoomKeys::loadEnrolment(file);
    ASSERT_TRUE(first.ok()) << first.error().toStdString();
    EXPECT_EQ(first->ownComputer()->name, QStringLiteral("PC01"));
    const QString table = QDir(folder).filePath(ComputerKeys::fileName());
    // The key table must not be readable by group or others, so both permission bits must be zero.
    EXPECT_EQ(QFileInfo(table).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);

    // Enrolled again: a new number and key, and the old file opens nothing.
    ASSERT_EQ(enrol(QStringLiteral("PC01")).exitCode, 0);
    const RoomKeys::Loaded second = RoomKeys::loadEnrolment(file);
    ASSERT_TRUE(second.ok());
    // Enrolling the same name again must give a new number and a new key.
    EXPECT_NE(second->ownComputer()->number, first->ownComputer()->number);
    EXPECT_NE(second->ownComputer()->key, first->ownComputer()->key);
    Result<ComputerKeys> enrolled = ComputerKeys::load(table);
    ASSERT_TRUE(enrolled.ok());
    // The old number is gone from the table, and looking up the name gives the key from the second
    // enrolment.
    EXPECT_EQ(enrolled->find(first->ownComputer()->number), nullptr);
    EXPECT_EQ(enrolled->find(QStringLiteral("PC01"))->key, second->ownComputer()->key);

    const test::Outcome revoked =
        run({QStringLiteral("--data-dir"), folder, QStringLiteral("--revoke"), QStringLiteral("PC01")});
    // Revoking the only enrolled PC leaves the table empty; a second revoke of the same name finds
    // nothing and exits 1.
    EXPECT_EQ(revoked.exitCode, 0) << revoked.err.toStdString();
    EXPECT_TRUE(ComputerKeys::load(table)->empty());
    EXPECT_EQ(run({QStringLiteral("--data-dir"), folder, QStringLiteral("--revoke"), QStringLiteral("PC01")}).exitCode,
              1);
    // A name with a space is refused with exit 1, not the usage exit 2.
    EXPECT_EQ(enrol(QStringLiteral("PC 01")).exitCode, 1);
}
