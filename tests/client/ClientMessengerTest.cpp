#include "client/ClientMessenger.h"

#include "common/AnsiText.h"
#include "common/Clock.h"
#include "common/net/Envelope.h"
#include "server/room/ComputerList.h"
#include "server/shell/ServerMain.h"
#include "tests/fakes/FakeDialogs.h"
#include "tests/fakes/FakeHostName.h"
#include "tests/fakes/FakeSoundPlayer.h"
#include "tests/fakes/TestClock.h"
#include "tests/support/EnrolledRoom.h"
#include "tests/support/ReservedPort.h"
#include "tests/support/RoomPeer.h"
#include "tests/support/TempDir.h"
#include "tests/support/Wait.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace brenvik;

namespace {

// The name the server announces under, supplied through FakeHostName.
const QString Counter = QStringLiteral("COUNTER");
// The client's computer name, enrolled in the room and always returned by the client's name
// callback.
const QString Pc = QStringLiteral("PC01");

// A PC's keys as its file holds them.
RoomKeys clientKeysOf(const RoomKeys& pc)
{
    // Saves the PC's keys with saveEnrolment and loads them back in a temporary folder removed on
    // return, so the client gets only what an enrolment file carries.
    QTemporaryDir dir;
    pc.saveEnrolment(dir.filePath(QStringLiteral("enrol")));
    return *RoomKeys::load(dir.filePath(QStringLiteral("enrol")));
}

class ClientMessengerTest : public ::testing::Test
{
protected:
    ClientMessengerTest()
    {
        ServerSettings settings;
        // Local and remote ports are the same, so server, client and peer all share one port.
        settings.localPort = port.port();
        settings.remotePort = port.port();
        settings.broadcastAddress = QHostAddress(QStringLiteral("127.255.255.255"));
        room.writeServerFolder(dir.path());
        server = std::make_unique<ServerMain>(ServerMain::Services{serverClock, sound, hostName}, computers,
                                              RoomKeys::Loaded(room.server), dir.path());
        server->setSettings(settings);
        // The peer holds every PC's keys, so it can read sealed traffic and act as any enrolled
        // PC.
        peer = std::make_unique<test::RoomPeer>(room.allPcs(), serverClock, port.port());
        client = makeClient(clientKeysOf(room.pc(Pc)));
    }

    std::unique_ptr<ClientMessenger> makeClient(const RoomKeys& clientKeys)
    {
        // The lock callback reads the fixture's locked field at call time, so a test can change
        // the reported state between polls.
        auto made = std::make_unique<ClientMessenger>(
            clientKeys, clientClock, [] { return Pc; }, [this] { return locked; });
        made->commandSocket().setLocalSocketNumber(port.port());
        made->commandSocket().setRemoteSocketNumber(port.port());
        made->commandSocket().setBroadcastAddress(QHostAddress(QStringLiteral("127.255.255.255")));
        return made;
    }

    void startBoth()
    {
        server->Announce();
        client->start();
        // Ready on the client and PC01 in the server's list; the 60 ms pump lets trailing
        // announcements arrive before the peer forgets them.
        ASSERT_TRUE(test::waitUntil([&] { return client->ready() && server->PeerList().contains(Pc); }));
        test::pump(60);
        peer->clear();
    }

    // Keeps only PC01's "M" envelopes with more than three lines, without the first two lines
    // (sender and kind), so every entry starts at the addressee.
    QList<QStringList> repliesFromClient()
    {
        QList<QStringList> result;
        for (const auto& heard : peer->heardFrom(Pc)) {
            if (heard.lines.size() > 3 && heard.lines.at(1) == QStringLiteral("M")) {
                result.append(heard.lines.mid(2));
            }
        }
        return result;
    }

    test::ReservedPort port;
    test::TempDir dir;
    TestClock serverClock{QDateTime(QDate(2026, 6, 1), QTime(9, 0))};
    // The client's own clock is a year behind and in the morning.
    TestClock clientClock{QDateTime(QDate(2025, 6, 1), QTime(8, 30))};
    FakeDialogs dialogs;
    FakeSoundPlayer sound;
    FakeHostName hostName{Counter};
    ComputerList computers;
    // Three enrolled PCs; only PC01 runs a messenger, while PC02 and PC09 are played by the peer.
    test::EnrolledRoom room{{Pc, QStringLiteral("PC02"), QStringLiteral("PC09")}};
    // Starts locked, so the first status poll reports the lock.
    bool locked = true;
    std::unique_ptr<ServerMain> server;
    std::unique_ptr<test::RoomPeer> peer;
    std::unique_ptr<ClientMessenger> client;
};

} // namespace

TEST_F(ClientMessengerTest, AClientLearnsTheTimeThenAnnouncesAndTheExchangeEnds)
{
    // The server announces and its traffic is dropped before the client starts, so the client
    // meets a server that is already up.
    server->Announce();
    test::pump(30);
    peer->clear();
    QSignalSpy synchronized(client.get(), &ClientMessenger::synchronized);
    client->start();
    ASSERT_TRUE(
        test::waitUntil([&] { return server->PeerList().contains(Pc) && client->PeerList().contains(Counter); }));
    // The answer to a newcomer waits until the client's own announcement is
    // two seconds old.
    ASSERT_TRUE(test::waitUntil([&] { return peer->count(Pc, QStringLiteral("StartNow")) == 2; }));
    // Pumps 150 ms past the second announcement to show that no more follow.
    test::pump(150);

    const auto fromClient = peer->heardFrom(Pc);
    ASSERT_GE(fromClient.size(), 3);
    // The client's first envelope asks for the time before any announcement.
    EXPECT_TRUE(fromClient.at(0).lines.at(2).startsWith(QStringLiteral("TIME?")));
    EXPECT_EQ(synchronized.size(), 1);
    // The client announced itself, Server answered once, the client (new to
    // it) answered once, and that was all.
    EXPECT_EQ(peer->count(Pc, QStringLiteral("StartNow")), 2);
    EXPECT_EQ(peer->count(Counter, QStringLiteral("StartNow")), 1);
    EXPECT_EQ(server->PeerList(), QStringList{Pc});
    EXPECT_EQ(client->PeerList(), QStringList{Counter});
    // Hearing the client's announcement is enough for the server to mark the PC Normal.
    EXPECT_EQ(computers.find(Pc)->state, ComputerState::Normal);
}

TEST_F(ClientMessengerTest, StatusPollAndRollCallAreAnswered)
{
    startBoth();
    server->BroadcastToAll(QStringLiteral("命令：返回状态"));
    // locked is still true, so the first poll sets Locked; after the flip the second sets Normal.
    ASSERT_TRUE(test::waitUntil([&] { return computers.find(Pc)->state == ComputerState::Locked; }));
    locked = false;
    server->BroadcastToAll(QStringLiteral("命令：返回状态"));
    ASSERT_TRUE(test::waitUntil([&] { return computers.find(Pc)->state == ComputerState::Normal; }));

    // A roll call; its reply is the third, after the two status replies.
    server->BroadcastToAll(QStringLiteral("快快返回你们的状态和位置.。"));
    ASSERT_TRUE(test::waitUntil([&] { return repliesFromClient().size() == 3; }));
    // Each reply is addressee, tag, reply header and state; the roll call reply also carries the
    // PC name.
    EXPECT_EQ(repliesFromClient().at(0), (QStringList{Counter, QStringLiteral("VarNet"),
                                                      QStringLiteral("执行：返回状态!!"), QStringLiteral("锁定")}));
    EXPECT_EQ(repliesFromClient().at(1), (QStringList{Counter, QStringLiteral("VarNet"),
                                                      QStringLiteral("执行：返回状态!!"), QStringLiteral("正常")}));
    EXPECT_EQ(repliesFromClient().at(2), (QStringList{Counter, QStringLiteral("VarNet"),
                                                      QStringLiteral("执行：返回结果!!"), Pc, QStringLiteral("正常")}));
}

TEST(ClientMessengerWait, StatusRepliesWaitOnlyFromNoon)
{
    // The limit is 0 ms from midnight through 11:59:59 and 200 ms from 12:00 to 23:59:59.
    EXPECT_EQ(ClientMessenger::statusReplyWaitLimitMs(QTime(0, 0)), 0);
    EXPECT_EQ(ClientMessenger::statusReplyWaitLimitMs(QTime(11, 59, 59)), 0);
    EXPECT_EQ(ClientMessenger::statusReplyWaitLimitMs(QTime(12, 0)), 200);
    EXPECT_EQ(ClientMessenger::statusReplyWaitLimitMs(QTime(23, 59, 59)), 200);
}

TEST_F(ClientMessengerTest, CommandsForThisComputerReachTheInterpreter)
{
    startBoth();
    QSignalSpy commands(client.get(), &ClientMessenger::commandReceived);
    // Only the exact name "PC01" reaches this client: the lowercase address and the one for PC02
    // do not, so exactly one command arrives.
    server->sendCommand(QStringLiteral("pc01"), {QStringLiteral("命令：立刻下机")});
    server->sendCommand(QStringLiteral("PC02"), {QStringLiteral("命令：立刻下机")});
    server->sendCommand(Pc, {QStringLiteral("命令：上机了"), QStringLiteral("net")});
    ASSERT_TRUE(test::waitUntil([&] { return commands.size() == 1; }));
    test::pump(50);
    ASSERT_EQ(commands.size(), 1);
    // Signal arguments: the sender, then the lines with the tag first.
    EXPECT_EQ(commands.at(0).at(0).toString(), Counter);
    EXPECT_EQ(commands.at(0).at(1).toStringList(),
              (QStringList{QStringLiteral("VarNet"), QStringLiteral("命令：上机了"), QStringLiteral("net")}));
}

TEST_F(ClientMessengerTest, OnlyServerMayCommandButClientsMayTalk)
{
    startBoth();
    QSignalSpy commands(client.get(), &ClientMessenger::commandReceived);
    QSignalSpy peers(client.get(), &ClientMessenger::peersChanged);
    // A client posing as Server, unsigned.
    peer->forge(Envelope::addressedText(Counter, Pc, QStringLiteral("VarNet\r\n命令：上机了\r\nnolim\r\n")));
    peer->forge(Envelope::broadcastText(Counter, QStringLiteral("命令：返回状态")));
    // Another client's message and announcement are fine.
    peer->reply(QStringLiteral("PC02"), Pc, {QStringLiteral("命令：新消息!!"), QStringLiteral("你好")});
    peer->request(QStringLiteral("PC02"), QStringLiteral("StartNow"));
    ASSERT_TRUE(
        test::waitUntil([&] { return commands.size() == 1 && client->PeerList().contains(QStringLiteral("PC02")); }));
    test::pump(60);
    EXPECT_EQ(commands.at(0).at(1).toStringList(),
              (QStringList{QStringLiteral("VarNet"), QStringLiteral("命令：新消息!!"), QStringLiteral("你好")}));
    EXPECT_EQ(commands.size(), 1);
    // The forged poll is not answered.
    EXPECT_TRUE(repliesFromClient().isEmpty());
    EXPECT_EQ(peers.size(), 1);
    // The newcomer hears this client in turn (once its last announcement is
    // two seconds old).
    ASSERT_TRUE(test::waitUntil([&] { return peer->count(Pc, QStringLiteral("StartNow")) == 1; }));
    // At least the two forgeries are counted as Unsigned drops.
    EXPECT_GE(client->link().dropped(SealedLink::Drop::Unsigned), 2u);

    // An EndNow from PC02 takes it off the list.
    peer->request(QStringLiteral("PC02"), QStringLiteral("EndNow"));
    ASSERT_TRUE(test::waitUntil([&] { return !client->PeerList().contains(QStringLiteral("PC02")); }));
}

TEST_F(ClientMessengerTest, PasswordsAreTakenOnlySealedForThisComputer)
{
    startBoth();
    QSignalSpy commands(client.get(), &ClientMessenger::commandReceived);
    // Signed by Server but under the room key, which every PC holds.
    server->sendCommand(Pc, {QStringLiteral("cpass"), QStringLiteral("$argon2id$room")});
    // Sealed under PC01's own key, so this one is taken.
    server->sendSecretCommand(Pc, {QStringLiteral("cpass"), QStringLiteral("$argon2id$own")});
    // The ordinary command arriving second shows that the room-key cpass was dropped, not just
    // late.
    server->sendCommand(Pc, {QStringLiteral("命令：立刻下机")});
    ASSERT_TRUE(test::waitUntil([&] { return commands.size() == 2; }));
    test::pump(50);
    ASSERT_EQ(commands.size(), 2);
    EXPECT_EQ(commands.at(0).at(1).toStringList(),
              (QStringList{QStringLiteral("VarNet"), QStringLiteral("cpass"), QStringLiteral("$argon2id$own")}));
    EXPECT_EQ(commands.at(1).at(1).toStringList(),
              (QStringList{QStringLiteral("VarNet"), QStringLiteral("命令：立刻下机")}));
}

TEST_F(ClientMessengerTest, ThePeerListStopsAtItsLimit)
{
    startBoth();
    ASSERT_EQ(client->PeerList(), QStringList{Counter});
    QSignalSpy peers(client.get(), &ClientMessenger::peersChanged);
    // Encoded broadcast bytes go straight into receiveEnvelope, bypassing the sockets.
    const auto announce = [&](const QString& name, const QString& text) {
        const QByteArray bytes = AnsiText::encode(Envelope::broadcastText(name, text));
        client->receiveEnvelope(bytes.constData(), static_cast<int>(bytes.size()), false);
    };
    // MaxPeers + 50 distinct names. The list already holds the server, so only MaxPeers − 1 names
    // fit and each emits peersChanged; the other 51 are ignored.
    for (int i = 0; i < ClientMessenger::MaxPeers + 50; ++i) {
        announce(QStringLiteral("FAKE%1").arg(i), QStringLiteral("StartNow"));
    }
    EXPECT_EQ(client->PeerList().size(), ClientMessenger::MaxPeers);
    EXPECT_EQ(peers.size(), ClientMessenger::MaxPeers - 1);
    // One leaving makes room for the next.
    announce(QStringLiteral("FAKE0"), QStringLiteral("EndNow"));
    announce(QStringLiteral("PC02"), QStringLiteral("StartNow"));
    EXPECT_TRUE(client->PeerList().contains(QStringLiteral("PC02")));
    EXPECT_EQ(client->PeerList().size(), ClientMessenger::MaxPeers);
}

TEST_F(ClientMessengerTest, RepliesCarryTheTagAndEndEveryLine)
{
    startBoth();
    // ShortReply goes addressed ("M") with the reply header; SendRequest goes as a broadcast
    // ("B").
    client->ShortReply(Counter, QStringLiteral("已经被成功锁定"));
    client->SendRequest(QStringLiteral("上机记录客户端锁定计算机"));
    ASSERT_TRUE(test::waitUntil([&] { return peer->heardFrom(Pc).size() == 2; }));
    EXPECT_EQ(peer->heardFrom(Pc).at(0).lines,
              (QStringList{Pc, QStringLiteral("M"), Counter, QStringLiteral("VarNet"), QStringLiteral("回复!!"),
                           QStringLiteral("已经被成功锁定")}));
    EXPECT_EQ(peer->heardFrom(Pc).at(1).lines,
              (QStringList{Pc, QStringLiteral("B"), QStringLiteral("上机记录客户端锁定计算机")}));
    // A body too long for one datagram is refused, not cut.
    EXPECT_THROW(client->SendRequest(QString(Envelope::MaxBytes, u'x')), ESocketError);
}

TEST_F(ClientMessengerTest, ShortOrOwnDatagramsAreDropped)
{
    startBoth();
    QSignalSpy commands(client.get(), &ClientMessenger::commandReceived);
    QSignalSpy peers(client.get(), &ClientMessenger::peersChanged);
    const auto feed = [&](const QString& text) {
        const QByteArray bytes = AnsiText::encode(text);
        client->receiveEnvelope(bytes.constData(), static_cast<int>(bytes.size()));
    };
    // Each fed envelope must be ignored: one with too few lines, one addressed from PC01 to
    // itself, PC01's own announcement, and one whose kind line is "X".
    feed(QStringLiteral("PC02\r\nStartNow"));
    feed(Envelope::addressedText(Pc, Pc,
                                 Envelope::joinLines({QStringLiteral("VarNet"), QStringLiteral("命令：立刻下机")})));
    feed(Envelope::broadcastText(Pc, QStringLiteral("StartNow")));
    feed(QStringLiteral("PC02\r\nX\r\nPC01\r\nVarNet\r\n命令：立刻下机"));
    EXPECT_EQ(commands.size(), 0);
    EXPECT_EQ(peers.size(), 0);
}

TEST_F(ClientMessengerTest, WithoutKeysAClientSendsAndHearsNothing)
{
    // Default RoomKeys carry no enrolment.
    client = makeClient(RoomKeys());
    EXPECT_FALSE(client->enrolled());
    server->Announce();
    client->start();
    test::pump(100);
    // Without keys the socket never opens and nothing is sent.
    EXPECT_FALSE(client->commandSocket().isOpen());
    EXPECT_TRUE(peer->heardFrom(Pc).isEmpty());
    EXPECT_FALSE(client->ready());
}

TEST_F(ClientMessengerTest, WithoutServerTheClientKeepsAsking)
{
    client->start();
    // The first request at once, the next after two seconds.
    ASSERT_TRUE(test::waitUntil([&] { return peer->heardFrom(Pc).size() == 1; }));
    ASSERT_TRUE(test::waitUntil([&] { return peer->heardFrom(Pc).size() == 2; }, 4000));
    for (const auto& heard : peer->heardFrom(Pc)) {
        // Every request starts with "TIME?".
        EXPECT_TRUE(heard.lines.at(2).startsWith(QStringLiteral("TIME?")));
    }
    EXPECT_FALSE(client->ready());
    // Server comes up: the next request is answered.
    server->Announce();
    // Once the server announces, a later request is answered within 6000 ms.
    EXPECT_TRUE(test::waitUntil([&] { return client->ready(); }, 6000));
}

TEST_F(ClientMessengerTest, LeavingSaysEndNow)
{
    startBoth();
    // Stopping closes the socket; the server drops the peer and marks it Unreachable.
    client->stop();
    EXPECT_FALSE(client->commandSocket().isOpen());
    ASSERT_TRUE(test::waitUntil([&] { return server->PeerList().isEmpty(); }));
    EXPECT_EQ(computers.find(Pc)->state, ComputerState::Unreachable);
}

TEST_F(ClientMessengerTest, AFloodOfMessagesFromAPcIsLimitedWhileServerIsAnsweredAndHeard)
{
    startBoth();
    QSignalSpy commands(client.get(), &ClientMessenger::commandReceived);
    const QString flooder = QStringLiteral("PC09");
    const QString text(1000, u'灌'); // 2 KB on the wire
    const auto flood = [&](int count) {
        for (int i = 0; i < count; ++i) {
            peer->reply(flooder, Pc, {QStringLiteral("命令：新消息!!"), text});
            // Pumps 1 ms after every 50 sends so the sockets drain during the flood.
            if (i % 50 == 49) {
                test::pump(1);
            }
        }
    };
    // 2000 messages before the server's traffic and 2000 after it.
    flood(2'000);
    // Server asks for the state in the middle of it, and sends messages of its own.
    server->BroadcastToAll(QStringLiteral("命令：返回状态"));
    for (int i = 0; i < 10; ++i) {
        server->sendCommand(Pc, {QStringLiteral("命令：新消息!!"), QStringLiteral("服务器%1").arg(i)});
    }
    flood(2'000);
    // The status reply still gets out through the flood.
    ASSERT_TRUE(test::waitUntil([&] { return computers.find(Pc)->state == ComputerState::Locked; }));

    const auto from = [&](const QString& sender) {
        int n = 0;
        for (const auto& command : commands) {
            n += command.at(0).toString() == sender ? 1 : 0;
        }
        return n;
    };
    // All ten of the server's messages are delivered.
    ASSERT_TRUE(test::waitUntil([&] { return from(Counter) == 10; }));
    // The flooding PC got its burst and little more; the rest was counted and dropped.
    test::pump(100);
    // The flooder gets between 1 and 7 messages through, and more than 1000 are counted as
    // dropped.
    EXPECT_GE(from(flooder), 1);
    EXPECT_LE(from(flooder), 7);
    EXPECT_GT(client->peerMessageLimit().droppedFrom(flooder), 1'000u);
}

TEST_F(ClientMessengerTest, AFloodOfMadeUpNamesCostsOneAnnouncementPerInterval)
{
    startBoth();
    for (int i = 0; i < 500; ++i) {
        // 500 unsigned announcements under made-up names; the client lists them all, so its peer
        // limit is above 500.
        peer->forge(Envelope::broadcastText(QStringLiteral("FAKE%1").arg(i), QStringLiteral("StartNow")));
    }
    ASSERT_TRUE(test::waitUntil([&] { return client->PeerList().size() > 500; }));
    // Pumps 2500 ms so the whole announcement interval passes.
    test::pump(2500);
    // At most one announcement for the burst at once and one at the end of
    // the interval, never one per name.
    EXPECT_LE(peer->count(Pc, QStringLiteral("StartNow")), 2);
    EXPECT_GE(peer->count(Pc, QStringLiteral("StartNow")), 1);
    // Server creates no rows for names that are not enrolled.
    EXPECT_EQ(computers.count(), 1);
    EXPECT_EQ(server->link().dropped(SealedLink::Drop::NotEnrolled), 500u);
}
