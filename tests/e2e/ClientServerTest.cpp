// Server, Client and Setwell as real processes on loopback: enrolling a PC,
// the PC and Server finding each other, Server's commands locking and
// unlocking the PC, and a member logging on from a lock screen.
#include "client/ClientCore.h"
#include "client/ClientMessenger.h"
#include "client/ui/TfrmLockedOnMeLea.h"
#include "common/AnsiText.h"
#include "common/Clock.h"
#include "common/PasswordHash.h"
#include "common/Registry.h"
#include "common/RegistryKeys.h"
#include "common/db/DataSourceSettings.h"
#include "common/db/Database.h"
#include "common/db/Query.h"
#include "common/net/Envelope.h"
#include "common/net/RoomKeys.h"
#include "common/net/Seal.h"
#include "tests/client/ClientRig.h"
#include "tests/e2e/Program.h"
#include "tests/support/ReservedPort.h"
#include "tests/support/RoomPeer.h"
#include "tests/support/TempDir.h"
#include "tests/support/Wait.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace brenvik;
using brenvik::test::Program;

namespace {

// Shared set-up: one reserved port for every program and a temporary folder holding the server
// folder, each PC's folder and the configuration home.
class ClientServerTest : public ::testing::Test
{
protected:
    // serverDir must be set before usePort writes the server's port into its registry.
    ClientServerTest()
    {
        serverDir = dir.filePath(QStringLiteral("server"));
        usePort(serverDir, RegistryKeys::server());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    }

    // Writes the same port as LPort and RPort under the given section, so every program on
    // loopback sends to and listens on one port.
    void usePort(const QString& folder, const QString& key)
    {
        Registry settings(folder + QStringLiteral("/registry.ini"));
        settings.writeInteger(key, QStringLiteral("LPort"), port.port());
        settings.writeInteger(key, QStringLiteral("RPort"), port.port());
    }

    // A PC enrolled the way an installer does it: Server writes its own
    // enrolment file, Setwell installs it.
    QString enrolPc(const QString& name)
    {
        const QString folder = dir.filePath(name);
        const QString enrolment = dir.filePath(name + QStringLiteral(".enrol"));
        // The server exports an enrolment file for the named computer and Setwell imports it into
        // the PC's folder; each must exit 0. The client port is then written into that folder.
        EXPECT_EQ(QProcess::execute(QStringLiteral(BRENVIK_SERVER_PROGRAM),
                                    {QStringLiteral("--data-dir"), serverDir, QStringLiteral("--export-enrolment"),
                                     enrolment, QStringLiteral("--computer"), name}),
                  0);
        EXPECT_EQ(QProcess::execute(QStringLiteral(BRENVIK_SETWELL_PROGRAM),
                                    {QStringLiteral("--data-dir"), folder, QStringLiteral("--import"), enrolment}),
                  0);
        usePort(folder, RegistryKeys::client());
        return folder;
    }

    // A member card in Server's data source, made before Server starts.
    void addMemberCard(const QString& card, const QString& password)
    {
        Registry registry(serverDir + QStringLiteral("/registry.ini"));
        // Opens the database through the server's own data-source settings, so the row lands where
        // the server will look for cards.
        Database database(DataSourceSettings::load(registry, serverDir), QStringLiteral("e2e-cards"));
        database.open();
        Query& q = database.query();
        q.setText(QStringLiteral("INSERT INTO userlist(UserName,AccountDate,CardId,remain,password,status,tmemo,"
                                 "zhekou,jishi,vail,jingban) VALUES(:a,:b,:c,:d,:e,:f,:g,:h,:i,:j,:k)"));
        q.bindText(QStringLiteral(":a"), QStringLiteral("李四"));
        q.bindDateTime(QStringLiteral(":b"), QDateTime(QDate(2026, 6, 1), QTime(0, 0)));
        q.bindText(QStringLiteral(":c"), card);
        q.bindMoney(QStringLiteral(":d"), Money::fromYuan(50));
        // The card password is stored only as a hash; the test later checks the plain PIN never
        // shows in the server's output.
        q.bindText(QStringLiteral(":e"), PasswordHash::hash(password));
        q.bindText(QStringLiteral(":f"), QStringLiteral("正常"));
        q.bindText(QStringLiteral(":g"), QStringLiteral(" "));
        q.bindFloat(QStringLiteral(":h"), 100);
        q.bindInteger(QStringLiteral(":i"), 600);
        q.bindDateTime(QStringLiteral(":j"), QDateTime());
        q.bindText(QStringLiteral(":k"), QStringLiteral("张三"));
        q.execute();
        q.clear();
    }

    test::ReservedPort port;
    test::TempDir dir;
    QString serverDir;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
};

} // namespace

TEST_F(ClientServerTest, ServerCommandsLockAndUnlockAClientAndAMemberLogsOnAtALockScreen)
{
    const QString pc01 = enrolPc(QStringLiteral("PC01"));
    addMemberCard(QStringLiteral("M0042"), QStringLiteral("secret-pin"));
    Program server(QStringLiteral(BRENVIK_SERVER_PROGRAM),
                   {QStringLiteral("--data-dir"), serverDir, QStringLiteral("--name"), QStringLiteral("COUNTER"),
                    QStringLiteral("--console-commands")},
                   environment);
    // The ready line carries the server's name and port; waiting for it means the server is
    // listening before any client starts.
    ASSERT_TRUE(server.waitFor(QStringLiteral("ready COUNTER port %1").arg(port.port())))
        << server.output().toStdString();

    // A new PC starts locked (Setwell's default) and finds Server.
    Program client(QStringLiteral(BRENVIK_CLIENT_PROGRAM),
                   {QStringLiteral("--data-dir"), pc01, QStringLiteral("--name"), QStringLiteral("PC01")}, environment);
    ASSERT_TRUE(client.waitFor(QStringLiteral("ready PC01"))) << client.output().toStdString();
    // Exactly one "locked" line at start: a newly enrolled PC comes up locked.
    EXPECT_EQ(client.count(QStringLiteral("locked")), 1);
    ASSERT_TRUE(server.waitFor(QStringLiteral("peer+ PC01"))) << server.output().toStdString();

    // Sends a console command to the server's standard input, which --console-commands makes it
    // read.
    const auto command = [&](const char* line) {
        server.process().write(QByteArray(line) + '\n');
    };
    command("session PC01 net");
    ASSERT_TRUE(client.waitFor(QStringLiteral("unlocked"))) << client.output().toStdString();
    EXPECT_EQ(client.count(QStringLiteral("mode net")), 1);
    command("lock PC01");
    // The client's "locked" and "unlocked" counts are cumulative, so the second lock waits for 2
    // and the lock after "end" waits for 3.
    ASSERT_TRUE(test::waitUntil([&] { return client.count(QStringLiteral("locked")) == 2; }, 10000))
        << client.output().toStdString();
    command("unlock PC01");
    ASSERT_TRUE(test::waitUntil([&] { return client.count(QStringLiteral("unlocked")) == 2; }, 10000))
        << client.output().toStdString();
    command("end PC01");
    ASSERT_TRUE(client.waitFor(QStringLiteral("mode 没开始"))) << client.output().toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return client.count(QStringLiteral("locked")) == 3; }, 10000))
        << client.output().toStdString();

    // Somebody at PC01 who read its key file listens to the room.
    SystemClock clock;
    // Loads PC01's own key file to act as somebody on PC01 who listens to all room traffic.
    const RoomKeys::Loaded pc01Keys = RoomKeys::load(pc01 + QStringLiteral("/room.key"));
    ASSERT_TRUE(pc01Keys.ok());
    test::RoomPeer eavesdropper(*pc01Keys, clock, port.port());

    // A second PC, enrolled while Server runs, its Client here in the test
    // with its lock screen (locked at start, Setwell's default): a member
    // logs on.
    const QString pc02 = enrolPc(QStringLiteral("PC02"));
    // PC02's client core runs inside the test process, so its lock-screen widgets can be filled in
    // and clicked directly.
    test::ClientRig pc(pc02);
    ClientCore& core = pc.makeCore(QStringLiteral("PC02"));
    QList<QStringList> commands;
    // Records every command the messenger receives, to find the server's reply to the log-on.
    QObject::connect(&core.messenger(), &ClientMessenger::commandReceived,
                     [&](const QString&, const QStringList& lines) { commands << lines; });
    TfrmLockedOnMeLea lock(core);
    lock.setLogOnWaitMs(0);
    ASSERT_TRUE(core.create());
    EXPECT_TRUE(lock.LockActive());
    // The card is entered only once the messenger reports ready, so the log-on can go out at once.
    ASSERT_TRUE(test::waitUntil([&] { return core.messenger().ready(); }, 10000));
    lock.findChild<QLineEdit*>(QStringLiteral("edtCardID"))->setText(QStringLiteral("M0042"));
    lock.findChild<QLineEdit*>(QStringLiteral("edtPass"))->setText(QStringLiteral("secret-pin"));
    QTest::mouseClick(lock.findChild<QPushButton*>(QStringLiteral("btnUp")), Qt::LeftButton);
    // The server logs the request with the PC, "up", 2 and the card number, never the password.
    ASSERT_TRUE(server.waitFor(QStringLiteral("request PC02 up 2 M0042"))) << server.output().toStdString();
    // Server starts a game session for the card and says so; the PC opens.
    const QStringList started{QStringLiteral("VarNet"), QStringLiteral("命令：上机了"), QStringLiteral("game")};
    EXPECT_TRUE(test::waitUntil([&] { return commands.contains(started); }, 10000)) << server.output().toStdString();
    EXPECT_TRUE(test::waitUntil([&] { return !lock.LockActive(); }, 10000));
    EXPECT_EQ(core.sessionMode(), QStringLiteral("game"));
    // The card's password is never written down.
    EXPECT_FALSE(server.output().contains(QStringLiteral("secret-pin")));
    // PC01's keys opened nothing of PC02's log-on.
    EXPECT_TRUE(eavesdropper.heardFrom(QStringLiteral("PC02")).size() >= 1); // its announcements
    for (const test::RoomPeer::Heard& heard : eavesdropper.heardFrom(QStringLiteral("PC02"))) {
        EXPECT_FALSE(heard.lines.join(u'\n').contains(QStringLiteral("secret-pin")));
        EXPECT_FALSE(heard.lines.join(u'\n').contains(QStringLiteral("M0042")));
    }
    // Nor can they log on in PC02's name: not under PC01's key, not under
    // the room key.
    const QString forged = Envelope::broadcastText(QStringLiteral("PC02"), QStringLiteral("up1M0042~secret-pin"));
    // The eavesdropper's room sealer must return nothing for this text, so PC01's keys cannot pass
    // it off as a room message.
    EXPECT_TRUE(eavesdropper.sealer().seal(AnsiText::encode(forged)).isEmpty());
    const ComputerKey& own = *pc01Keys->ownComputer();
    eavesdropper.sendRaw(
        Seal::seal(own.key, Seal::ComputerKeyId, own.number, AnsiText::encode(forged), clock.utcMs(), nullptr));
    eavesdropper.forge(forged);
    test::pump(500);
    EXPECT_FALSE(server.output().contains(QStringLiteral("request PC02 up 1"))) << server.output().toStdString();
    // PC02's in-process core is shut down before the external programs are terminated.
    core.shutdown();

    client.process().terminate();
    ASSERT_TRUE(client.process().waitForFinished(5000)) << client.output().toStdString();
    EXPECT_EQ(client.count(QStringLiteral("stopped")), 1);
    // Once PC01's client is gone, the server must report the peer as lost before the server itself
    // is stopped.
    ASSERT_TRUE(server.waitFor(QStringLiteral("peer- PC01"))) << server.output().toStdString();
    server.process().terminate();
    ASSERT_TRUE(server.process().waitForFinished(5000));
}
