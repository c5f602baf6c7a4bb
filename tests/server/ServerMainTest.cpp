/*
 * Tests run a real ServerMain against a test::RoomPeer on one reserved port of this host. The
 * fixture writes an EnrolledRoom's files into a TempDir and builds the server with a TestClock, a
 * fake sound player and a fake host name. It points the local and remote ports at the same
 * reserved port, so the peer hears every datagram the server sends and the server hears the peer.
 * start() announces the server, waits for its StartNow broadcast, synchronizes the peer's sealer
 * through a time request and clears what was heard, so each test begins on a quiet, synchronized
 * link. Checks then read what the peer heard, the shared ComputerList, signal spies and the
 * History.net file.
 */
#include "server/shell/ServerMain.h"

#include "common/AnsiText.h"
#include "common/Clock.h"
#include "common/net/Envelope.h"
#include "common/net/Seal.h"
#include "server/members/ClientHistoryFile.h"
#include "server/records/ClientHistoryRecorder.h"
#include "server/room/ClientRequestHandler.h"
#include "server/room/ComputerList.h"
#include "tests/fakes/FakeDialogs.h"
#include "tests/fakes/FakeHostName.h"
#include "tests/fakes/FakeSoundPlayer.h"
#include "tests/fakes/TestClock.h"
#include "tests/support/EnrolledRoom.h"
#include "tests/support/HeldPort.h"
#include "tests/support/ReservedPort.h"
#include "tests/support/RoomPeer.h"
#include "tests/support/TempDir.h"
#include "tests/support/Wait.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace brenvik;

namespace {

// The fake host name: the server sends under this name and drops datagrams that claim it.
const QString Counter = QStringLiteral("COUNTER");

// Stands in for the billing side: each callback appends one line naming the request and its
// computer, so a test compares the whole call order with a single QStringList.
class RecordingHandler final : public ClientRequestHandler
{
public:
    void checkoutRequested(const QString& computer) override { calls << QStringLiteral("down ") + computer; }
    void changeToInternetRequested(const QString& computer) override { calls << QStringLiteral("cton ") + computer; }
    void billRequested(const QString& computer) override { calls << QStringLiteral("?? ") + computer; }
    void memberLogOnRequested(const QString& computer, const QString& mode, const QString& card,
                              const QString& password) override
    {
        // Brackets make empty fields visible, so a bare request gives "up PC01 [] [] []".
        calls << QStringLiteral("up %1 [%2] [%3] [%4]").arg(computer, mode, card, password);
    }
    void cardPasswordChangeRequested(const QString& computer, const QString& oldPassword,
                                     const QString& newPassword) override
    {
        calls << QStringLiteral("cpas %1 [%2] [%3]").arg(computer, oldPassword, newPassword);
    }
    QStringList calls;
};

// Members are built in declaration order, so the port, folder, clock, fakes, list and room all
// exist before the constructor body uses them, and peer is destroyed before server.
class ServerMainTest : public ::testing::Test
{
protected:
    ServerMainTest()
    {
        // Both ports are the one reserved port, and the broadcast address is on the loopback
        // network, so server and peer meet on this host only.
        ServerSettings settings;
        settings.localPort = port.port();
        settings.remotePort = port.port();
        settings.broadcastAddress = QHostAddress(QStringLiteral("127.255.255.255"));
        // The room's files are written before the server exists, so the computer table it reads
        // from dir.path() already lists every enrolled PC.
        room.writeServerFolder(dir.path());
        // The keys passed here are the server's own; computers and the fakes are borrowed by the
        // server and must outlive it, which member order ensures.
        server = std::make_unique<ServerMain>(ServerMain::Services{clock, sound, hostName}, computers,
                                              RoomKeys::Loaded(room.server), dir.path());
        server->setSettings(settings);
        // A short delay keeps the tests fast, because the session answer to a starting client
        // waits this many milliseconds.
        server->setSessionAnswerDelayMs(20);
        // The peer holds the keys of all enrolled PCs, so it can speak as any of them and read
        // what the server seals for each.
        peer = std::make_unique<test::RoomPeer>(room.allPcs(), clock, port.port());
    }

    void start()
    {
        // Announce opens the network; the first wait proves that exactly one StartNow broadcast
        // arrived from the server.
        server->Announce();
        ASSERT_TRUE(server->IPX1().isOpen());
        ASSERT_TRUE(test::waitUntil([&] { return peer->count(Counter, QStringLiteral("StartNow")) == 1; }));
        // A time request from PC01 lets the peer's sealer learn the server clock; the next wait
        // makes sure this happened before any test sends sealed requests.
        peer->askServerTime(QStringLiteral("PC01"));
        ASSERT_TRUE(test::waitUntil([&] { return peer->sealer().synchronized(); }));
        settle();
        // Clearing drops the StartNow and the time answer, so tests count only what they cause
        // themselves.
        peer->clear();
    }

    // Lets the room settle: what was sent has arrived and been handled.
    void settle() { test::pump(60); }

    // Makes name a known peer through its StartNow, then settles and clears the server's answer,
    // so the test body starts with that PC in PeerList and nothing heard.
    void join(const QString& name)
    {
        peer->request(name, QStringLiteral("StartNow"));
        ASSERT_TRUE(test::waitUntil([&] { return server->PeerList().contains(name); }));
        settle();
        peer->clear();
    }

    // Keeps the body lines of each addressed envelope, those whose second line is "M", sent to
    // target; for example, lines {COUNTER, M, PC01, VarNet, x} give {VarNet, x}. The size check
    // skips envelopes without a body line.
    QList<QStringList> commandsTo(const QString& target)
    {
        QList<QStringList> result;
        for (const auto& heard : peer->heardFrom(Counter)) {
            if (heard.lines.size() > 3 && heard.lines.at(1) == QStringLiteral("M") && heard.lines.at(2) == target) {
                result.append(heard.lines.mid(3));
            }
        }
        return result;
    }

    test::ReservedPort port;
    test::TempDir dir;
    // A fixed clock; every timestamp checked in the history, inbox and time tests comes from it.
    TestClock clock{QDateTime(QDate(2026, 6, 1), QTime(9, 0))};
    FakeSoundPlayer sound;
    FakeHostName hostName{Counter};
    // The list the server updates; tests also pre-fill and read it directly.
    ComputerList computers;
    // The PCs of the tests are enrolled: Server hears no other.
    test::EnrolledRoom room{{QStringLiteral("PC01"), QStringLiteral("PC02"), QStringLiteral("PC03"),
                             QStringLiteral("PC09"), QStringLiteral("PC1"), QStringLiteral("PC2"),
                             QStringLiteral("PC3"), QStringLiteral("PC4"), QStringLiteral("PC5"),
                             QStringLiteral("IDLE"), QStringLiteral("NOROW")}};
    std::unique_ptr<ServerMain> server;
    std::unique_ptr<test::RoomPeer> peer;
};

} // namespace

TEST_F(ServerMainTest, AnnouncingOpensTheNetworkOnceAndSignsEverything)
{
    start();
    EXPECT_TRUE(server->opened());
    EXPECT_EQ(server->ComputerName(), Counter);
    // Once the network is open, IPX1 reports these fixed remote numbers.
    EXPECT_EQ(server->IPX1().remoteNetworkNumber(), QStringLiteral("00.00.00.00"));
    EXPECT_EQ(server->IPX1().remoteNodeNumber(), QStringLiteral("FF.FF.FF.FF.FF.FF"));
    // A broadcast is heard as sender, "B" and the text; an addressed send is heard as sender, "M",
    // the target and then the body lines.
    server->BroadcastToAll(QStringLiteral("命令：返回状态"));
    server->SendAddressed(QStringLiteral("PC01"), Envelope::joinLines({QStringLiteral("VarNet"), QStringLiteral("x")}));
    ASSERT_TRUE(test::waitUntil([&] { return peer->heardFrom(Counter).size() == 2; }));
    const auto heard = peer->heardFrom(Counter);
    EXPECT_EQ(heard.at(0).lines, (QStringList{Counter, QStringLiteral("B"), QStringLiteral("命令：返回状态")}));
    EXPECT_EQ(heard.at(1).lines, (QStringList{Counter, QStringLiteral("M"), QStringLiteral("PC01"),
                                              QStringLiteral("VarNet"), QStringLiteral("x")}));
    // Both datagrams carry the server's signature, which the peer checks.
    EXPECT_TRUE(heard.at(0).signedByServer);
    EXPECT_TRUE(heard.at(1).signedByServer);

    // Withdraw closes the socket and clears opened().
    server->Withdraw();
    EXPECT_FALSE(server->opened());
    EXPECT_FALSE(server->IPX1().isOpen());
}

TEST_F(ServerMainTest, ANewcomerIsAnsweredOnceAndAKnownOneNotAtAll)
{
    start();
    // statusText carries the count of computers online and its display text.
    QSignalSpy status(server.get(), &ServerMain::statusText);
    peer->request(QStringLiteral("PC01"), QStringLiteral("StartNow"));
    ASSERT_TRUE(test::waitUntil([&] { return peer->count(Counter, QStringLiteral("StartNow")) == 1; }));
    EXPECT_EQ(server->PeerList(), QStringList{QStringLiteral("PC01")});
    ASSERT_NE(computers.find(QStringLiteral("PC01")), nullptr);
    EXPECT_EQ(computers.find(QStringLiteral("PC01"))->state, ComputerState::Normal);
    ASSERT_EQ(status.size(), 1);
    EXPECT_EQ(status.at(0).at(0).toInt(), 1);
    EXPECT_EQ(status.at(0).at(1).toString(), QStringLiteral("有1台计算机在网上"));

    // A second StartNow from a known PC brings no new answer and no duplicate entry in PeerList.
    peer->request(QStringLiteral("PC01"), QStringLiteral("StartNow"));
    settle();
    EXPECT_EQ(peer->count(Counter, QStringLiteral("StartNow")), 1);
    EXPECT_EQ(server->PeerList(), QStringList{QStringLiteral("PC01")});
}

TEST_F(ServerMainTest, EndNowRemovesOnlyKnownComputers)
{
    start();
    join(QStringLiteral("PC01"));
    join(QStringLiteral("PC02"));
    // changed must not fire for the EndNow of a PC the list does not know.
    QSignalSpy changed(&computers, &ComputerList::changed);

    // PC09 never joined, so its EndNow neither removes a peer nor creates a row.
    peer->request(QStringLiteral("PC09"), QStringLiteral("EndNow"));
    settle();
    EXPECT_EQ(server->PeerList(), (QStringList{QStringLiteral("PC01"), QStringLiteral("PC02")}));
    EXPECT_EQ(changed.size(), 0);
    EXPECT_EQ(computers.find(QStringLiteral("PC09")), nullptr);

    peer->request(QStringLiteral("PC01"), QStringLiteral("EndNow"));
    ASSERT_TRUE(test::waitUntil([&] { return server->PeerList().size() == 1; }));
    // The leaver's row stays in the list as Unreachable, so count() is still 2.
    EXPECT_EQ(computers.find(QStringLiteral("PC01"))->state, ComputerState::Unreachable);
    EXPECT_EQ(computers.find(QStringLiteral("PC02"))->state, ComputerState::Normal);
    EXPECT_EQ(computers.count(), 2);
}

TEST_F(ServerMainTest, ItsOwnNameIsIgnoredEvenWhenAddressedToIt)
{
    start();
    // A request, a reply addressed to the server and the other-server notice all claim the
    // server's own name, and all are dropped.
    peer->request(Counter, QStringLiteral("StartNow"));
    peer->reply(Counter, Counter, {QStringLiteral("执行：返回状态!!"), QStringLiteral("锁定")});
    QSignalSpy another(server.get(), &ServerMain::anotherServerStarted);
    peer->request(Counter, QStringLiteral("又一个服务器版本进来了。"));
    settle();
    EXPECT_TRUE(server->PeerList().isEmpty());
    EXPECT_EQ(computers.count(), 0);
    EXPECT_TRUE(another.isEmpty());
    // Every datagram heard under that name is the peer's own, so none carries the server
    // signature.
    for (const auto& heard : peer->heardFrom(Counter)) {
        EXPECT_FALSE(heard.signedByServer) << heard.lines.join(u'|').toStdString();
    }
}

TEST_F(ServerMainTest, RepliesForOthersAreIgnoredAndAnUnknownSenderOnlyGetsARow)
{
    start();
    // A reply addressed to some other server name is ignored entirely.
    peer->reply(QStringLiteral("PC01"), QStringLiteral("ELSEWHERE"),
                {QStringLiteral("执行：返回状态!!"), QStringLiteral("锁定")});
    settle();
    EXPECT_EQ(computers.count(), 0);

    // A status reply from a PC not in PeerList only creates its row in Normal state and does not
    // add a peer; the state a reply reports is applied from the next reply on.
    peer->reply(QStringLiteral("PC01"), Counter, {QStringLiteral("执行：返回状态!!"), QStringLiteral("锁定")});
    ASSERT_TRUE(test::waitUntil([&] { return computers.count() == 1; }));
    EXPECT_EQ(computers.find(QStringLiteral("PC01"))->state, ComputerState::Normal);
    EXPECT_TRUE(server->PeerList().isEmpty());

    peer->reply(QStringLiteral("PC01"), Counter, {QStringLiteral("执行：返回状态!!"), QStringLiteral("锁定")});
    ASSERT_TRUE(
        test::waitUntil([&] { return computers.find(QStringLiteral("PC01"))->state == ComputerState::Locked; }));
    // Later replies move the row between states as each one reports.
    peer->reply(QStringLiteral("PC01"), Counter, {QStringLiteral("执行：返回状态!!"), QStringLiteral("正常")});
    ASSERT_TRUE(
        test::waitUntil([&] { return computers.find(QStringLiteral("PC01"))->state == ComputerState::Normal; }));
}

TEST_F(ServerMainTest, RepliesGoToTheirWindows)
{
    start();
    join(QStringLiteral("PC01"));
    QSignalSpy information(server.get(), &ServerMain::informationReceived);
    QSignalSpy inbox(server.get(), &ServerMain::inboxMessage);
    QSignalSpy tasks(server.get(), &ServerMain::taskListReceived);
    QSignalSpy front(server.get(), &ServerMain::bringToFront);

    // Each reply kind goes to its own signal: system information as one joined text, a new message
    // to inboxMessage along with a sound, a task list as its lines, and a task end to
    // taskEndReported. The last reply is of a kind no check expects.
    peer->reply(
        QStringLiteral("PC01"), Counter,
        {QStringLiteral("执行：返回系统信息!!"), QStringLiteral("IP地址:127.0.0.1"), QStringLiteral("本机时间:x")});
    peer->reply(QStringLiteral("PC01"), Counter,
                {QStringLiteral("命令：新消息!!"), QString(), QStringLiteral("请来一下")});
    peer->reply(QStringLiteral("PC01"), Counter,
                {QStringLiteral("执行：返回任务列表!!"), QStringLiteral("/usr/bin/a"), QStringLiteral("/usr/bin/b")});
    QSignalSpy ended(server.get(), &ServerMain::taskEndReported);
    peer->reply(QStringLiteral("PC01"), Counter,
                {QStringLiteral("执行：结束指定任务!!"), QStringLiteral("a已经被强制结束。")});
    peer->reply(QStringLiteral("PC01"), Counter, {QStringLiteral("执行：什么!!")});
    // The task-end reply is the last one that emits a signal, so waiting for it and then settling
    // lets all the earlier ones land.
    ASSERT_TRUE(test::waitUntil([&] { return !ended.isEmpty(); }));
    settle();

    ASSERT_EQ(information.size(), 1);
    // The information lines after the reply kind are joined with newlines.
    EXPECT_EQ(information.at(0).at(1).toString(), QStringLiteral("IP地址:127.0.0.1\n本机时间:x"));
    // A new message plays MsgSound.wav from the server folder.
    EXPECT_EQ(sound.played(), QStringList{dir.filePath(QStringLiteral("MsgSound.wav"))});
    ASSERT_EQ(inbox.size(), 1);
    // The inbox text is a header with the sender and the clock time, a rule of 44 dashes, a blank
    // line and then the message text; the empty second line of the reply does not appear.
    EXPECT_EQ(inbox.at(0).at(0).toString(), QStringLiteral("发件人：PC01    发送时间：2026-06-01 09:00:00\n") +
                                                QString(44, u'-') + QStringLiteral("\n\n请来一下"));
    ASSERT_EQ(tasks.size(), 1);
    EXPECT_EQ(tasks.at(0).at(1).toStringList(),
              (QStringList{QStringLiteral("/usr/bin/a"), QStringLiteral("/usr/bin/b")}));
    // Three of the replies also ask for their window to be brought to front.
    EXPECT_EQ(front.size(), 3);
    // Told, never shown from here: no box opens while a datagram is handled.
    EXPECT_EQ(ended.at(0), (QList<QVariant>{QStringLiteral("PC01"), QStringLiteral("a已经被强制结束。")}));
}

TEST_F(ServerMainTest, BillingAndMemberRequestsGoToTheHandlerTrimmed)
{
    // The handler is set before start, so every request below reaches it.
    RecordingHandler handler;
    server->setRequestHandler(&handler);
    start();
    // Bodies are trimmed of spaces and CR LF before they are matched; "downtown" matches no
    // request, so nine bodies yield eight calls.
    const QStringList bodies = {
        QStringLiteral("  down \r\n"), QStringLiteral("cton"),
        QStringLiteral("??"),          QStringLiteral("up1A123~pw 1"),
        QStringLiteral("up3B9~"),      QStringLiteral("up2nocard"),
        QStringLiteral("up"),          QStringLiteral("cpas old one ~new"),
        QStringLiteral("downtown"), // not a request
    };
    for (const QString& body : bodies) {
        peer->request(QStringLiteral("PC01"), body);
    }
    // Waiting for eight calls and then settling also proves that no ninth call follows.
    ASSERT_TRUE(test::waitUntil([&] { return handler.calls.size() == 8; }));
    settle();
    // The up bodies read as mode digit, then card up to "~", then password: "up1A123~pw 1" gives
    // 1, A123 and "pw 1"; without a "~" the rest is all card; a bare "up" leaves all three empty.
    // cpas splits at "~" and trims the old password.
    EXPECT_EQ(handler.calls, (QStringList{
                                 QStringLiteral("down PC01"),
                                 QStringLiteral("cton PC01"),
                                 QStringLiteral("?? PC01"),
                                 QStringLiteral("up PC01 [1] [A123] [pw 1]"),
                                 QStringLiteral("up PC01 [3] [B9] []"),
                                 QStringLiteral("up PC01 [2] [nocard] []"),
                                 QStringLiteral("up PC01 [] [] []"),
                                 QStringLiteral("cpas PC01 [old one] [new]"),
                             }));
}

TEST_F(ServerMainTest, AnotherSpellingOfAnEnrolledNameIsThatComputer)
{
    RecordingHandler handler;
    server->setRequestHandler(&handler);
    start();
    // Names that differ only in case from an enrolled one take its enrolled spelling, so all three
    // datagrams reach PC01's single row.
    peer->request(QStringLiteral("pc01"), QStringLiteral("StartNow"));
    peer->request(QStringLiteral("Pc01"), QStringLiteral("??"));
    peer->reply(QStringLiteral("pC01"), Counter, {QStringLiteral("执行：返回状态!!"), QStringLiteral("锁定")});
    ASSERT_TRUE(test::waitUntil([&] { return handler.calls.size() == 1 && computers.count() == 1; }));
    ASSERT_TRUE(
        test::waitUntil([&] { return computers.find(QStringLiteral("PC01"))->state == ComputerState::Locked; }));
    settle();
    EXPECT_EQ(computers.count(), 1);
    EXPECT_EQ(computers.at(0).name, QStringLiteral("PC01"));
    EXPECT_EQ(server->PeerList(), QStringList{QStringLiteral("PC01")});
    EXPECT_EQ(handler.calls, QStringList{QStringLiteral("?? PC01")});
}

TEST_F(ServerMainTest, WithoutAHandlerThoseRequestsAreNotAnswered)
{
    start();
    // With no handler set, billing and member requests get no answer of any kind.
    for (const QString& body : {QStringLiteral("down"), QStringLiteral("up1A~b"), QStringLiteral("??")}) {
        peer->request(QStringLiteral("PC01"), body);
    }
    settle();
    EXPECT_TRUE(peer->heardFrom(Counter).isEmpty());
}

TEST_F(ServerMainTest, HistoryLinesAreAppendedAsRecords)
{
    start();
    // Bodies with the history prefix are appended to History.net as received time, event text and
    // computer.
    peer->request(QStringLiteral("PC01"), QStringLiteral("上机记录使用\"浏览器\""));
    peer->request(QStringLiteral("PC02"), QStringLiteral("上机记录从服务端解除锁定"));
    const ClientHistoryFile history(dir.filePath(QStringLiteral("History.net")));
    ASSERT_TRUE(test::waitUntil([&] { return history.read().size() == 2; }));
    const auto records = history.read();
    EXPECT_EQ(records.at(0).received, QStringLiteral("2026-06-01 09:00:00"));
    EXPECT_EQ(records.at(0).event, QStringLiteral("使用\"浏览器\""));
    EXPECT_EQ(records.at(0).computer, QStringLiteral("PC01"));
    EXPECT_EQ(records.at(1).computer, QStringLiteral("PC02"));
    // Each record is stored as three CRLF-ended lines, encoded by AnsiText.
    EXPECT_EQ(dir.read(QStringLiteral("History.net")),
              AnsiText::encode(QStringLiteral("2026-06-01 09:00:00\r\n使用\"浏览器\"\r\nPC01\r\n"
                                              "2026-06-01 09:00:00\r\n从服务端解除锁定\r\nPC02\r\n")));
}

TEST_F(ServerMainTest, AFloodOfHistoryLinesFromOnePcIsCutToItsRate)
{
    start();
    // Two more than the per-second limit come from one PC without the TestClock moving, so exactly
    // two are dropped and the file keeps RecordsPerSecond records.
    for (int i = 0; i < ClientHistoryRecorder::RecordsPerSecond + 2; ++i) {
        peer->request(QStringLiteral("PC01"), QStringLiteral("上机记录第%1条").arg(i));
    }
    ASSERT_TRUE(test::waitUntil([&] { return server->clientHistory().dropped(QStringLiteral("PC01")) == 2; }));
    EXPECT_EQ(ClientHistoryFile(dir.filePath(QStringLiteral("History.net"))).read().size(),
              ClientHistoryRecorder::RecordsPerSecond);
}

TEST_F(ServerMainTest, AnotherServerIsReported)
{
    start();
    QSignalSpy another(server.get(), &ServerMain::anotherServerStarted);
    // A second Server of this room signs with the same keys.
    peer->sendRaw(Seal::seal(
        room.server,
        AnsiText::encode(Envelope::broadcastText(QStringLiteral("OTHER"), QStringLiteral("又一个服务器版本进来了。"))),
        clock.utcMs(), true));
    ASSERT_TRUE(test::waitUntil([&] { return !another.isEmpty(); }));
    EXPECT_EQ(another.at(0).at(0).toString(), QStringLiteral("OTHER"));
}

TEST_F(ServerMainTest, AStartingClientLearnsItsSession)
{
    start();
    // An empty mode marks a session type that must get no answer.
    struct Case
    {
        QString sessionType;
        QString mode; // empty: no answer
    };
    const Case cases[] = {
        {QStringLiteral("上网"), QStringLiteral("net")},
        {QStringLiteral("普通"), QStringLiteral("game")},
        {QStringLiteral("无限制"), QStringLiteral("nolim")},
        {QStringLiteral("通宵"), QStringLiteral("nolim")},
        {QStringLiteral("别的"), QString()},
    };
    int n = 0;
    // Each PC gets a row with a start time and a session type and then asks whether it is billed;
    // rows are added directly, without a StartNow.
    for (const Case& c : cases) {
        const QString name = QStringLiteral("PC%1").arg(++n);
        ComputerEntry& row = computers.add(name);
        row.startTime = QStringLiteral("2026-06-01 08:00:00");
        row.sessionType = c.sessionType;
        peer->request(name, QStringLiteral("我在计费吗?"));
    }
    // IDLE has a row with no start time or session type, and NOROW has no row; neither may get an
    // answer.
    computers.add(QStringLiteral("IDLE"));
    peer->request(QStringLiteral("IDLE"), QStringLiteral("我在计费吗?"));
    peer->request(QStringLiteral("NOROW"), QStringLiteral("我在计费吗?"));
    // PC4 is the last case that is answered; waiting for it and then settling lets every delayed
    // answer arrive.
    ASSERT_TRUE(test::waitUntil([&] { return commandsTo(QStringLiteral("PC4")).size() == 1; }));
    settle();
    n = 0;
    for (const Case& c : cases) {
        const auto commands = commandsTo(QStringLiteral("PC%1").arg(++n));
        if (c.mode.isEmpty()) {
            EXPECT_TRUE(commands.isEmpty());
        } else {
            ASSERT_EQ(commands.size(), 1) << c.sessionType.toStdString();
            // An answer is VarNet, the command text and the mode, in that order.
            EXPECT_EQ(commands.first(),
                      (QStringList{QStringLiteral("VarNet"), QStringLiteral("命令：上机了"), c.mode}));
        }
    }
    EXPECT_TRUE(commandsTo(QStringLiteral("IDLE")).isEmpty());
    EXPECT_TRUE(commandsTo(QStringLiteral("NOROW")).isEmpty());
}

TEST_F(ServerMainTest, InTheFreePeriodEveryStartingClientIsUnlocked)
{
    // The fixed clock lies inside this free period, so even PC01, which has no row, is answered
    // with nolim.
    ServerSettings settings = server->settings();
    settings.forFree = true;
    settings.freeTime1 = QTime(8, 0);
    settings.freeTime2 = QTime(10, 0);
    server->setSettings(settings);
    start();
    peer->request(QStringLiteral("PC01"), QStringLiteral("我在计费吗?"));
    ASSERT_TRUE(test::waitUntil([&] { return commandsTo(QStringLiteral("PC01")).size() == 1; }));
    EXPECT_EQ(commandsTo(QStringLiteral("PC01")).first(),
              (QStringList{QStringLiteral("VarNet"), QStringLiteral("命令：上机了"), QStringLiteral("nolim")}));
}

TEST(ServerSettings, TheFreePeriodIsStrictlyBetweenItsTimes)
{
    struct Case
    {
        QTime start;
        QTime end;
        QTime now;
        bool free;
    };
    // Both ends of the period are excluded, a period whose start is after its end matches no time,
    // and with forFree off inFreePeriod is always false.
    const Case cases[] = {
        {QTime(10, 0), QTime(15, 0), QTime(12, 0), true},
        {QTime(10, 0), QTime(15, 0), QTime(10, 0), false},
        {QTime(10, 0), QTime(15, 0), QTime(15, 0), false},
        {QTime(10, 0), QTime(15, 0), QTime(9, 59, 59), false},
        // A period across midnight never matches.
        {QTime(22, 0), QTime(6, 0), QTime(23, 0), false},
        {QTime(22, 0), QTime(6, 0), QTime(3, 0), false},
    };
    for (const Case& c : cases) {
        ServerSettings settings;
        settings.forFree = true;
        settings.freeTime1 = c.start;
        settings.freeTime2 = c.end;
        EXPECT_EQ(settings.inFreePeriod(c.now), c.free) << c.now.toString().toStdString();
        settings.forFree = false;
        EXPECT_FALSE(settings.inFreePeriod(c.now));
    }
}

TEST_F(ServerMainTest, TimeRequestsAreAnsweredSignedAndNeverHandled)
{
    start();
    RecordingHandler handler;
    server->setRequestHandler(&handler);
    // The handler is set after start, yet a time request must never reach it.
    const QString body = peer->sealer().newTimeRequestBody();
    peer->request(QStringLiteral("PC01"), body);
    ASSERT_TRUE(test::waitUntil([&] { return commandsTo(QStringLiteral("PC01")).size() == 1; }));
    const auto heard = peer->heardFrom(Counter);
    ASSERT_EQ(heard.size(), 1);
    EXPECT_TRUE(heard.first().signedByServer);
    // The answer is TIME!, the request text after its first five characters, a colon and the clock
    // in milliseconds since the epoch; the offset 5 + 32 + 1 skips that prefix, 32 characters and
    // the colon.
    const QString answer = heard.first().lines.at(3);
    EXPECT_TRUE(answer.startsWith(QStringLiteral("TIME!") + body.mid(5) + u':'));
    EXPECT_EQ(answer.mid(5 + 32 + 1).toLongLong(), clock.now().toMSecsSinceEpoch());
    // A time request adds no peer and makes no handler call.
    EXPECT_TRUE(server->PeerList().isEmpty());
    EXPECT_TRUE(handler.calls.isEmpty());
}

TEST_F(ServerMainTest, UnsealedAndReplayedDatagramsAreNotActedOn)
{
    start();
    // An unsealed envelope is dropped as Format and changes nothing.
    peer->sendRaw(AnsiText::encode(Envelope::broadcastText(QStringLiteral("PC01"), QStringLiteral("StartNow"))));
    settle();
    EXPECT_TRUE(server->PeerList().isEmpty());
    EXPECT_EQ(server->link().dropped(SealedLink::Drop::Format), 1u);

    const QByteArray sealed = peer->sealer().seal(
        AnsiText::encode(Envelope::broadcastText(QStringLiteral("PC01"), QStringLiteral("上机记录一次"))));
    // The same sealed bytes are sent twice; the second copy is dropped as Replay, so only one
    // record is written.
    peer->sendRaw(sealed);
    peer->sendRaw(sealed);
    const ClientHistoryFile history(dir.filePath(QStringLiteral("History.net")));
    ASSERT_TRUE(test::waitUntil([&] { return server->link().dropped(SealedLink::Drop::Replay) == 1; }));
    EXPECT_EQ(history.read().size(), 1);
}

TEST_F(ServerMainTest, ANetworkThatCannotOpenIsReportedOnce)
{
    // HeldPort keeps its port bound, so binding the local port there fails.
    const test::HeldPort other;
    ServerSettings settings = server->settings();
    settings.localPort = other.port();
    server->setSettings(settings);

    QSignalSpy errors(server.get(), &ServerMain::networkError);
    server->Announce();
    // opened() turns true even though the socket stayed closed, and the error text ends with the
    // socket's own message.
    EXPECT_TRUE(server->opened());
    EXPECT_FALSE(server->IPX1().isOpen());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(
        errors.at(0).at(0).toString(),
        QStringLiteral(
            "初始化IPX协议出错,请确认您的网络中是否安装了 IPX/SPX 兼容协议, 具体出错信息为:指定的地址已经在使用中了"));
    // Later announcements do not try again.
    server->Announce();
    // The failure is not retried, so no second error is emitted.
    EXPECT_EQ(errors.size(), 1);
}

TEST_F(ServerMainTest, WithoutKeysTheNetworkStaysClosed)
{
    // A failed key load keeps the network closed and is reported in the same error text, ending
    // with the load message.
    ServerMain keyless({clock, sound, hostName}, computers,
                       RoomKeys::Loaded::failure(QStringLiteral("密钥文件 room.key 格式不对")), dir.path());
    keyless.setSettings(server->settings());
    QSignalSpy errors(&keyless, &ServerMain::networkError);
    keyless.Announce();
    EXPECT_FALSE(keyless.IPX1().isOpen());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.at(0).at(0).toString().endsWith(QStringLiteral("具体出错信息为:密钥文件 room.key 格式不对")));
}

TEST_F(ServerMainTest, EachComputerComingOrGoingIsToldOnceAndUpdatesItsOwnRow)
{
    start();
    QSignalSpy added(server.get(), &ServerMain::peerAdded);
    QSignalSpy removed(server.get(), &ServerMain::peerRemoved);
    QSignalSpy status(server.get(), &ServerMain::statusText);
    // A row the list knows already (from an earlier run) and a new one.
    computers.add(QStringLiteral("PC02"));
    computers.setState(*computers.find(QStringLiteral("PC02")), ComputerState::Locked);
    // PC01 appears twice, but only its first StartNow adds a peer, so there are three peerAdded
    // signals in arrival order and one statusText for each.
    for (const char* name : {"PC01", "PC02", "PC01", "PC03"}) {
        peer->request(QString::fromUtf8(name), QStringLiteral("StartNow"));
    }
    ASSERT_TRUE(test::waitUntil([&] { return added.size() == 3; }));
    settle();
    ASSERT_EQ(added.size(), 3);
    EXPECT_EQ(added.at(0).at(0).toString(), QStringLiteral("PC01"));
    EXPECT_EQ(added.at(1).at(0).toString(), QStringLiteral("PC02"));
    EXPECT_EQ(added.at(2).at(0).toString(), QStringLiteral("PC03"));
    EXPECT_EQ(server->PeerList(),
              (QStringList{QStringLiteral("PC01"), QStringLiteral("PC02"), QStringLiteral("PC03")}));
    EXPECT_EQ(computers.count(), 3);
    for (const char* name : {"PC01", "PC02", "PC03"}) {
        EXPECT_EQ(computers.find(QString::fromUtf8(name))->state, ComputerState::Normal) << name;
    }
    ASSERT_EQ(status.size(), 3);
    EXPECT_EQ(status.last().at(1).toString(), QStringLiteral("有3台计算机在网上"));

    // Leaving: a Normal row becomes Unreachable, a Locked one stays Locked.
    computers.setState(*computers.find(QStringLiteral("PC03")), ComputerState::Locked);
    // PC01 leaves twice and PC09 never joined, so there are two removals; a Locked row keeps its
    // state on leaving, and no row appears for PC09.
    for (const char* name : {"PC01", "PC03", "PC01", "PC09"}) {
        peer->request(QString::fromUtf8(name), QStringLiteral("EndNow"));
    }
    ASSERT_TRUE(test::waitUntil([&] { return removed.size() == 2; }));
    settle();
    ASSERT_EQ(removed.size(), 2);
    EXPECT_EQ(removed.at(0).at(0).toString(), QStringLiteral("PC01"));
    EXPECT_EQ(removed.at(1).at(0).toString(), QStringLiteral("PC03"));
    EXPECT_EQ(server->PeerList(), QStringList{QStringLiteral("PC02")});
    EXPECT_EQ(computers.find(QStringLiteral("PC01"))->state, ComputerState::Unreachable);
    EXPECT_EQ(computers.find(QStringLiteral("PC03"))->state, ComputerState::Locked);
    EXPECT_EQ(computers.find(QStringLiteral("PC09")), nullptr);

    // Back again.
    peer->request(QStringLiteral("PC01"), QStringLiteral("StartNow"));
    // A returning PC is added again, and its row goes back to Normal.
    ASSERT_TRUE(test::waitUntil([&] { return added.size() == 4; }));
    EXPECT_EQ(computers.find(QStringLiteral("PC01"))->state, ComputerState::Normal);
}

TEST_F(ServerMainTest, AnEnvelopeOfEightKiBIsSentAndOneByteMoreIsNot)
{
    start();
    // "COUNTER" CR LF "M" CR LF "PC01" CR LF body: 18 bytes before the body.
    const int head =
        static_cast<int>(AnsiText::encode(Envelope::addressedText(Counter, QStringLiteral("PC01"), {})).size());
    for (const int size : {Envelope::MaxBytes, Envelope::MaxBytes + 1}) {
        server->SendAddressed(QStringLiteral("PC01"), QString(size - head, u'z'));
    }
    // "end" goes last, so the wait knows that everything sent before it has had time to arrive.
    server->SendAddressed(QStringLiteral("PC01"), QStringLiteral("end"));
    ASSERT_TRUE(test::waitUntil([&] {
        return !commandsTo(QStringLiteral("PC01")).isEmpty() &&
               commandsTo(QStringLiteral("PC01")).last() == QStringList{QStringLiteral("end")};
    }));
    const QList<QStringList> sent = commandsTo(QStringLiteral("PC01"));
    ASSERT_EQ(sent.size(), 2);
    // Only the MaxBytes envelope and "end" arrive, and the first body has MaxBytes - head
    // characters.
    EXPECT_EQ(sent.at(0).value(0).size(), Envelope::MaxBytes - head);
}

TEST_F(ServerMainTest, ASecretGoesToItsComputerAloneAndNotToOneThatIsNotEnrolled)
{
    start();
    // pc02 holds only PC02's keys.
    test::RoomPeer pc02(room.pc(QStringLiteral("PC02")), clock, port.port());
    // PC77 is not enrolled, so nothing is sent for it; the one datagram heard is sealed with
    // PC01's computer key and signed by the server.
    server->sendSecretCommand(QStringLiteral("PC01"), {QStringLiteral("cpass"), QStringLiteral("$argon2id$x")});
    server->sendSecretCommand(QStringLiteral("PC77"), {QStringLiteral("cpass"), QStringLiteral("$argon2id$y")});
    ASSERT_TRUE(test::waitUntil([&] { return commandsTo(QStringLiteral("PC01")).size() == 1; }));
    test::pump(60);
    const auto heard = peer->heardFrom(Counter);
    ASSERT_EQ(heard.size(), 1);
    EXPECT_TRUE(heard.first().computerKey);
    EXPECT_TRUE(heard.first().signedByServer);
    EXPECT_EQ(commandsTo(QStringLiteral("PC01")).first(),
              (QStringList{QStringLiteral("VarNet"), QStringLiteral("cpass"), QStringLiteral("$argon2id$x")}));
    // Another PC of the room hears the datagram and reads nothing of it.
    EXPECT_TRUE(pc02.heardFrom(Counter).isEmpty());
}

TEST_F(ServerMainTest, APcEnrolledWhileServerRunsIsHeardAndARevokedOneNoMore)
{
    start();
    // Another program enrols PC20 while Server runs.
    test::EnrolledRoom later = room;
    const RoomKeys pc20 = later.reenrol(QStringLiteral("PC20"));
    later.writeServerFolder(dir.path());
    // The newcomer holds only PC20's keys.
    test::RoomPeer newcomer(pc20, clock, port.port());
    clock.advanceMs(1500); // the table is looked at again at most once a second
    newcomer.request(QStringLiteral("PC20"), QStringLiteral("StartNow"));
    ASSERT_TRUE(test::waitUntil([&] { return server->PeerList().contains(QStringLiteral("PC20")); }));

    // Revoked in the window: its requests are dropped from then on.
    later.computers.revoke(QStringLiteral("PC20"));
    later.writeServerFolder(dir.path());
    // An explicit reload takes in the revocation before the next request arrives.
    ASSERT_TRUE(server->reloadComputerKeys(true));
    newcomer.request(QStringLiteral("PC20"), QStringLiteral("上机记录一次"));
    // PC20's request is now dropped as UnknownComputer and writes no history record.
    ASSERT_TRUE(test::waitUntil([&] { return server->link().dropped(SealedLink::Drop::UnknownComputer) == 1; }));
    EXPECT_TRUE(ClientHistoryFile(dir.filePath(QStringLiteral("History.net"))).read().isEmpty());
}
