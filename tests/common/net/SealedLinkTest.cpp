/*
 * Checks SealedLink, which seals envelopes into datagrams and opens them again by role (Server,
 * Client or Listener), key, signature, time window and replay cache, together with ReplayCache and
 * the Seal functions it uses. Each datagram has a fixed header: magic, a signature flag, a key id,
 * a computer number, a millisecond timestamp and a nonce. handBuilt rebuilds that layout directly
 * with libsodium, so the tests prove the wire format and not only the round trip through
 * SealedLink. A client must first learn Server's time through a signed challenge and answer
 * (synchronize) before it acts on anything signed. Every refusal comes back as Opened::Dropped
 * with a Drop reason, and that reason is counted unless the datagram was simply not meant for the
 * receiver. The tests drive all time through TestClock, so windows, floors and log summaries are
 * checked to the millisecond.
 */
#include "common/net/SealedLink.h"

#include "common/AnsiText.h"
#include "common/Clock.h"
#include "common/net/Envelope.h"
#include "common/net/IPX.h"
#include "common/net/ReplayCache.h"
#include "common/net/Seal.h"
#include "tests/fakes/TestClock.h"
#include "tests/support/EnrolledRoom.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <limits>
#include <sodium.h>
#include <vector>

using namespace brenvik;

namespace {

using Opened = SealedLink::Result;
using Drop = SealedLink::Drop;

// Envelopes are turned into bytes with the same AnsiText encoding the link uses for names and
// bodies.
QByteArray bytesOf(const QString& envelope)
{
    return AnsiText::encode(envelope);
}

// A signed-only command from Server to PC01, used wherever a datagram must pass the signature
// check on a client.
QByteArray serverCommand()
{
    return bytesOf(
        Envelope::addressedText(QStringLiteral("服务器"), QStringLiteral("PC01"),
                                Envelope::joinLines({QStringLiteral("VarNet"), QStringLiteral("命令：立刻下机")})));
}

// An ordinary broadcast request from PC01, which a client seals under its own computer key.
QByteArray clientRequest()
{
    return bytesOf(Envelope::broadcastText(QStringLiteral("PC01"), QStringLiteral("我在计费吗?")));
}

// Wraps open() for QByteArray input; the size is narrowed to int, which fits every datagram used
// here.
Opened openWith(SealedLink& link, const QByteArray& datagram, SealedLink::Received& out)
{
    return link.open(datagram.constData(), static_cast<int>(datagram.size()), out);
}

// The datagram built byte by byte from the published layout, with libsodium
// directly: what another program written from that table sends. A PC's keys
// seal under its computer key, Server's under the room key, signed.
QByteArray handBuilt(const RoomKeys& keys, const QByteArray& plaintext, qint64 timestampMs, bool sign)
{
    // A signed datagram always uses the room key with no computer number; an unsigned one uses the
    // sender's computer key if it has one, else the room key.
    const ComputerKey* computer = sign ? nullptr : keys.ownComputer();
    // Header bytes: 0-3 magic, 4 signature flag, 5 key id (1 for a computer key), 6-9 number
    // big-endian, 10-17 timestamp big-endian, 18-41 nonce.
    QByteArray out("BRV2");
    out.append(static_cast<char>(sign ? 1 : 0));
    out.append(static_cast<char>(computer != nullptr ? 1 : 0));
    const quint32 number = computer != nullptr ? computer->number : 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.append(static_cast<char>((number >> shift) & 0xFF));
    }
    // The timestamp is cast to unsigned before shifting, so negative stamps such as -1 are written
    // as their two's-complement bytes rather than sign-extended.
    for (int shift = 56; shift >= 0; shift -= 8) {
        out.append(static_cast<char>((static_cast<quint64>(timestampMs) >> shift) & 0xFF));
    }
    unsigned char nonce[24];
    randombytes_buf(nonce, sizeof nonce);
    out.append(reinterpret_cast<const char*>(nonce), sizeof nonce);
    // The AEAD tag adds 16 bytes to the plaintext.
    QByteArray cipher(plaintext.size() + 16, '\0');
    unsigned long long cipherLength = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        reinterpret_cast<unsigned char*>(cipher.data()), &cipherLength,
        reinterpret_cast<const unsigned char*>(plaintext.constData()),
        static_cast<unsigned long long>(plaintext.size()), reinterpret_cast<const unsigned char*>(out.constData()), 42,
        nullptr, nonce, computer != nullptr ? computer->key.data() : keys.roomKey().data());
    out.append(cipher);
    if (sign) {
        unsigned char signature[64];
        // The signature covers header and ciphertext together and adds 64 bytes, so a signed
        // datagram is 42 + n + 16 + 64 bytes: for 8192 bytes of envelope, 8314.
        crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(out.constData()),
                             static_cast<unsigned long long>(out.size()), keys.secretKey().data());
        out.append(reinterpret_cast<const char*>(signature), 64);
    }
    return out;
}

class SealedLinkTest : public ::testing::Test
{
protected:
    // The room enrols PC01, PC02 and PC09; Server uses the room's full keys, while PC01's client
    // keys go through an enrolment file so that they lack the signing secret.
    SealedLinkTest()
        : room({QStringLiteral("PC01"), QStringLiteral("PC02"), QStringLiteral("PC09")})
        , serverKeys(room.server)
        , clientKeys(enrolmentOf(room.pc(QStringLiteral("PC01"))))
        , serverClock(QDateTime(QDate(2026, 6, 1), QTime(9, 0)))
        , clientClock(QDateTime(QDate(2026, 6, 1), QTime(9, 0)))
    {}

    // Saving and reloading the enrolment gives what a real client holds; the temporary directory
    // is removed when the function returns, after the file has been read.
    static RoomKeys enrolmentOf(const RoomKeys& pc)
    {
        // What a client holds, through its file: the room key, Server's
        // public key and its own computer key.
        QTemporaryDir dir;
        pc.saveEnrolment(dir.filePath(QStringLiteral("e")));
        return *RoomKeys::load(dir.filePath(QStringLiteral("e")));
    }

    // A client link that has learnt Server's time from `server`.
    void synchronize(SealedLink& client, SealedLink& server, const QString& name = QStringLiteral("PC01"))
    {
        const QByteArray ask = client.seal(bytesOf(Envelope::broadcastText(name, client.newTimeRequestBody())));
        SealedLink::Received request;
        ASSERT_EQ(openWith(server, ask, request), Opened::TimeRequest);
        const QByteArray answer = server.seal(bytesOf(Envelope::addressedText(
            QStringLiteral("服务器"), AnsiText::decode(request.requester), server.timeAnswerBody(request.challenge))));
        SealedLink::Received received;
        ASSERT_EQ(openWith(client, answer, received), Opened::TimeAnswer);
        ASSERT_TRUE(client.synchronized());
    }

    test::EnrolledRoom room;
    RoomKeys serverKeys;
    RoomKeys clientKeys;
    TestClock serverClock;
    TestClock clientClock;
};

} // namespace

// A client drops a signed command until it has learnt Server's time, then delivers it; Server
// delivers a client's unsigned request without any handshake.
TEST_F(SealedLinkTest, ServerSignsAndAClientOpensAfterLearningTheTime)
{
    SealedLink server(SealedLink::Role::Server, serverKeys, serverClock);
    server.setComputerKeys(room.computers);
    SealedLink client(SealedLink::Role::Client, clientKeys, clientClock);
    EXPECT_FALSE(client.synchronized());

    const QByteArray command = server.seal(serverCommand());
    // A signed datagram is the envelope plus Seal::overhead(true) bytes.
    ASSERT_EQ(command.size(), serverCommand().size() + Seal::overhead(true));
    SealedLink::Received received;
    // Before the handshake a client acts on nothing.
    EXPECT_EQ(openWith(client, command, received), Opened::Dropped);
    EXPECT_EQ(received.drop, Drop::Time);

    synchronize(client, server);
    // A command sealed after the handshake is needed: the first one would still pass the window,
    // but its drop says nothing about the later one.
    const QByteArray fresh = server.seal(serverCommand());
    ASSERT_EQ(openWith(client, fresh, received), Opened::Deliver);
    EXPECT_EQ(received.plaintext, serverCommand());
    EXPECT_TRUE(received.signedByServer);

    // And the other way: a client's unsigned request reaches Server.
    const QByteArray request = client.seal(clientRequest());
    // A client's request is unsigned, so its overhead is the smaller overhead(false).
    EXPECT_EQ(request.size(), clientRequest().size() + Seal::overhead(false));
    ASSERT_EQ(openWith(server, request, received), Opened::Deliver);
    EXPECT_EQ(received.plaintext, clientRequest());
    EXPECT_FALSE(received.signedByServer);
}

// Datagrams rebuilt from the layout must open exactly like those from seal, in both directions.
TEST_F(SealedLinkTest, ADatagramBuiltFromTheLayoutIsAccepted)
{
    SealedLink server(SealedLink::Role::Server, serverKeys, serverClock);
    server.setComputerKeys(room.computers);
    SealedLink::Received received;
    const qint64 now = serverClock.now().toMSecsSinceEpoch();
    ASSERT_EQ(openWith(server, handBuilt(clientKeys, clientRequest(), now, false), received), Opened::Deliver);
    EXPECT_EQ(received.plaintext, clientRequest());
    // The timestamp written into the header is handed back unchanged.
    EXPECT_EQ(received.timestampMs, now);

    SealedLink client(SealedLink::Role::Client, clientKeys, clientClock);
    synchronize(client, server);
    // Five milliseconds after the handshake the stamp is above the client's floor and inside its
    // window.
    ASSERT_EQ(openWith(client, handBuilt(serverKeys, serverCommand(), now + 5, true), received), Opened::Deliver);
    EXPECT_TRUE(received.signedByServer);
}

// Flipping any single bit of a sealed datagram, header or body, must get it dropped.
TEST_F(SealedLinkTest, AnyChangedByteIsDropped)
{
    SealedLink server(SealedLink::Role::Server, serverKeys, serverClock);
    server.setComputerKeys(room.computers);
    SealedLink client(SealedLink::Role::Client, clientKeys, clientClock);
    synchronize(client, server);

    const QByteArray signedCommand = server.seal(serverCommand());
    for (qsizetype i = 0; i < signedCommand.size(); ++i) {
        QByteArray changed = signedCommand;
        // Flipping the lowest bit of the signed command hits the magic, the flags, the number, the
        // stamp, the nonce, the ciphertext or the signature.
        changed[i] = static_cast<char>(changed[i] ^ 0x01);
        SealedLink::Received received;
        EXPECT_EQ(openWith(client, changed, received), Opened::Dropped) << "byte " << i;
    }
    const QByteArray request = client.seal(clientRequest());
    for (qsizetype i = 0; i < request.size(); ++i) {
        QByteArray changed = request;
        // Flipping the top bit of a request byte; every such change must be refused before
        // delivery.
        changed[i] = static_cast<char>(changed[i] ^ 0x80);
        SealedLink::Received received;
        EXPECT_EQ(openWith(server, changed, received), Opened::Dropped) << "byte " << i;
    }
    // Each of the request.size() flipped datagrams is counted under exactly one of these four
    // reasons and nothing else, so their sum equals the length.
    EXPECT_EQ(server.dropped(Drop::Decryption) + server.dropped(Drop::Format) + server.dropped(Drop::KeyId) +
                  server.dropped(Drop::UnknownComputer),
              static_cast<quint64>(request.size()));
}

// Checks refusal reasons for wrong keys, plain unsealed bytes, truncated and oversized datagrams,
// and bad values in the key-id, number and flag bytes.
TEST_F(SealedLinkTest, WrongKeyPlainTextAndBrokenLengthsAreDropped)
{
    SealedLink server(SealedLink::Role::Server, serverKeys, serverClock);
    server.setComputerKeys(room.computers);
    // A stranger link with freshly generated keys seals under another room key, so the
    // authentication check fails.
    SealedLink stranger(SealedLink::Role::Server, RoomKeys::generate(), serverClock);
    SealedLink::Received received;

    EXPECT_EQ(openWith(server, stranger.seal(clientRequest()), received), Opened::Dropped);
    EXPECT_EQ(received.drop, Drop::Decryption);

    // An unsealed envelope does not even have the header layout.
    EXPECT_EQ(openWith(server, clientRequest(), received), Opened::Dropped);
    EXPECT_EQ(received.drop, Drop::Format);

    // Sealed by a client link on the server's clock, so only its shape can be at fault in the
    // cases below.
    const QByteArray good = SealedLink(SealedLink::Role::Client, clientKeys, serverClock).seal(clientRequest());
    for (qsizetype length = 0; length < good.size(); ++length) {
        // Every prefix shorter than the full datagram, down to zero bytes, is refused.
        EXPECT_EQ(openWith(server, good.left(length), received), Opened::Dropped) << length;
    }
    QByteArray longer = good + QByteArray(70000, 'x');
    EXPECT_EQ(openWith(server, longer, received), Opened::Dropped);
    // A null buffer of length zero must be refused, not read.
    EXPECT_EQ(server.open(nullptr, 0, received), Opened::Dropped);

    QByteArray otherKey = good;
    // Byte 5 is the key id; 2 names neither the room key nor a computer key.
    otherKey[5] = 2;
    EXPECT_EQ(openWith(server, otherKey, received), Opened::Dropped);
    EXPECT_EQ(received.drop, Drop::KeyId);
    // The room key names no computer.
    QByteArray roomKeyWithNumber = server.seal(clientRequest());
    // Byte 9 is the lowest byte of the computer number; a room-key datagram with a non-zero number
    // is refused by key id.
    roomKeyWithNumber[9] = 1;
    EXPECT_EQ(openWith(server, roomKeyWithNumber, received), Opened::Dropped);
    EXPECT_EQ(received.drop, Drop::KeyId);
    QByteArray unknownFlag = good;
    // Byte 4 is the signature flag; 2 is neither signed nor unsigned, so the header is malformed.
    unknownFlag[4] = 2;
    EXPECT_EQ(openWith(server, unknownFlag, received), Opened::Dropped);
    EXPECT_EQ(received.drop, Drop::Format);
}

// Without Server's signature a client delivers only StartNow and EndNow broadcasts and the 新消息!!
// message between PCs; everything else is refused as Unsigned.
TEST_F(SealedLinkTest, ClientsTakeOnlyAnnouncementsAndMessagesUnsigned)
{
    SealedLink server(SealedLink::Role::Server, serverKeys, serverClock);
    server.setComputerKeys(room.computers);
    SealedLink client(SealedLink::Role::Client, clientKeys, clientClock);
    synchronize(client, server);
    // otherClient uses PC02's keys straight from the room, not through an enrolment file.
    SealedLink otherClient(SealedLink::Role::Client, room.pc(QStringLiteral("PC02")), clientClock);
    synchronize(otherClient, server, QStringLiteral("PC02"));

    struct Case
    {
        QString envelope;
        bool accepted;
    };
    const Case cases[] = {
        {Envelope::broadcastText(QStringLiteral("PC02"), QStringLiteral("StartNow")), true},
        {Envelope::broadcastText(QStringLiteral("PC02"), QStringLiteral("EndNow")), true},
        {Envelope::addressedText(
             QStringLiteral("PC02"), QStringLiteral("PC01"),
             Envelope::joinLines({QStringLiteral("VarNet"), QStringLiteral("命令：新消息!!"), QStringLiteral("你好")})),
         true},
        // Everything else needs Server's signature.
        {Envelope::addressedText(QStringLiteral("PC02"), QStringLiteral("PC01"),
                                 Envelope::joinLines({QStringLiteral("VarNet"), QStringLiteral("命令：立刻下机")})),
         false},
        {Envelope::broadcastText(QStringLiteral("PC02"), QStringLiteral("命令：返回状态")), false},
        {Envelope::broadcastText(QStringLiteral("PC02"), QStringLiteral("快快返回你们的状态和位置.。")), false},
        {Envelope::broadcastText(QStringLiteral("PC02"), QStringLiteral("StartNow\r\n命令：返回状态")), false},
        {Envelope::addressedText(QStringLiteral("PC02"), QStringLiteral("PC01"), QStringLiteral("StartNow")), false},
    };
    const qint64 now = serverClock.now().toMSecsSinceEpoch();
    for (const Case& c : cases) {
        // What another PC sends, and what anybody with the room key could
        // forge under it.
        const QByteArray sent = otherClient.seal(bytesOf(c.envelope));
        // Anybody holding the room key can seal this without a signature; the client must treat it
        // like a real PC's datagram.
        const QByteArray forged =
            Seal::seal(clientKeys.roomKey(), Seal::RoomKeyId, 0, bytesOf(c.envelope), now, nullptr);
        SealedLink::Received received;
        EXPECT_EQ(openWith(client, sent, received) == Opened::Deliver, c.accepted) << c.envelope.toStdString();
        EXPECT_EQ(openWith(client, forged, received) == Opened::Deliver, c.accepted) << c.envelope.toStdString();
        if (!c.accepted) {
            // After the two opens, received holds the result of the forged one, which is the one
            // counted as Unsigned.
            EXPECT_EQ(received.drop, Drop::Unsigned);
        }
    }
    // What another PC seals under its own key is for Server, not counted here.
    EXPECT_EQ(client.dropped(Drop::Unsigned), 5U);
    // A signature by anybody but the enrolled Server is refused.
    const QByteArray forged =
        handBuilt(RoomKeys::generate(), serverCommand(), serverClock.now().toMSecsSinceEpoch(), true);
    SealedLink::Received received;
    EXPECT_EQ(openWith(client, forged, received), Opened::Dropped);
}

// A datagram opened once is refused as Replay when it comes again inside the window, 30 s later.
TEST_F(SealedLinkTest, TheSameDatagramTwiceIsActedOnOnce)
{
    SealedLink server(SealedLink::Role::Server, serverKeys, serverClock);
    server.setComputerKeys(room.computers);
    const QByteArray request = SealedLink(SealedLink::Role::Client, clientKeys, serverClock).seal(clientRequest());
    SealedLink::Received received;
    EXPECT_EQ(openWith(server, request, received), Opened::Deliver);
    serverClock.advanceSecs(30);
    EXPECT_EQ(openWith(server, request, received), Opened::Dropped);
    EXPECT_EQ(received.drop, Drop::Replay);
    EXPECT_EQ(server.dropped(Drop::Replay), 1u);
}

// A stamp 119 s from Server's clock either way is accepted; 121 s either way is refused as Time.
TEST_F(SealedLinkTest, TheTimeWindowIsTwoMinutesEachWay)
{
    struct Case
    {
        qint64 offsetMs;
        bool accepted;
    };
    const Case cases[] = {{-121'000, false}, {-119'000, true}, {0, true}, {119'000, true}, {121'000, false}};
    for (const Case& c : cases) {
        // Each case starts a new server and clock, so no earlier datagram affects its cache or
        // floor.
        TestClock clock(QDateTime(QDate(2026, 6, 1), QTime(9, 0)));
        SealedLink server(SealedLink::Role::Server, serverKeys, clock);
        server.setComputerKeys(room.computers);
        // Server started long enough ago for the floor not to matter here.
        clock.advanceMinutes(10);
        const qint64 now = clock.now().toMSecsSinceEpoch();
        SealedLink::Received received;
        const Opened result =
            openWith(server, handBuilt(clientKeys, clientRequest(), now + c.offsetMs, false), received);
        EXPECT_EQ(result == Opened::Deliver, c.accepted) << c.offsetMs;
        if (!c.accepted) {
            EXPECT_EQ(received.drop, Drop::Time);
        }
    }
}

// A new server refuses datagrams stamped before its start even inside the window, since its empty
// replay cache cannot tell whether they were already acted on.
TEST_F(SealedLinkTest, ARestartedServerRefusesWhatCameBeforeItsStart)
{
    SealedLink before(SealedLink::Role::Server, serverKeys, serverClock);
    before.setComputerKeys(room.computers);
    const QByteArray request = SealedLink(SealedLink::Role::Client, clientKeys, serverClock).seal(clientRequest());
    SealedLink::Received received;
    ASSERT_EQ(openWith(before, request, received), Opened::Deliver);

    // Twenty seconds later the request is still inside the two-minute window, so only the restart
    // can refuse it.
    serverClock.advanceSecs(20); // well inside the two minutes
    SealedLink restarted(SealedLink::Role::Server, serverKeys, serverClock);
    restarted.setComputerKeys(room.computers);
    EXPECT_EQ(openWith(restarted, request, received), Opened::Dropped);
    EXPECT_EQ(received.drop, Drop::Time);
}

// After Server's clock jumps back an hour, neither side accepts the other's datagrams until the
// client runs the handshake again.
TEST_F(SealedLinkTest, AServerWhoseClockIsSetBackHearsItsClientsAgainAfterTheyAsk)
{
    SealedLink server(SealedLink::Role::Server, serverKeys, serverClock);
    server.setComputerKeys(room.computers);
    SealedLink client(SealedLink::Role::Client, clientKeys, clientClock);
    synchronize(client, server);
    serverClock.advanceMinutes(5);
    clientClock.advanceMinutes(5);

    // The operator sets Server's clock back by an hour.
    serverClock.set(serverClock.now().addSecs(-3600));
    SealedLink::Received received;
    EXPECT_EQ(openWith(server, client.seal(clientRequest()), received), Opened::Dropped);
    EXPECT_EQ(openWith(client, server.seal(serverCommand()), received), Opened::Dropped);
    // A refused signed datagram marks the client as needing a new handshake; synchronize then
    // moves it to Server's time again.
    ASSERT_TRUE(client.needsResync());
    synchronize(client, server);
    EXPECT_EQ(openWith(server, client.seal(clientRequest()), received), Opened::Deliver);
    EXPECT_EQ(openWith(client, server.seal(serverCommand()), received), Opened::Deliver);
}

// A client goes by the time learnt from Server, not by its own clock, so a wrong or changed local
// clock does not matter once it is synchronized.
TEST_F(SealedLinkTest, AClientWhoseClockIsAYearOffStillWorks)
{
    // The client's clock starts far from Server's before the link is built.
    clientClock.set(QDateTime(QDate(2025, 5, 20), QTime(17, 33)));
    SealedLink server(SealedLink::Role::Server, serverKeys, serverClock);
    server.setComputerKeys(room.computers);
    SealedLink client(SealedLink::Role::Client, clientKeys, clientClock);
    synchronize(client, server);

    serverClock.advanceSecs(5);
    clientClock.advanceSecs(5);
    SealedLink::Received received;
    EXPECT_EQ(openWith(client, server.seal(serverCommand()), received), Opened::Deliver);
    EXPECT_EQ(openWith(server, client.seal(clientRequest()), received), Opened::Deliver);

    // The user moves the client's clock again: nothing changes.
    clientClock.set(QDateTime(QDate(2030, 1, 1), QTime(0, 0)));
    EXPECT_EQ(openWith(client, server.seal(serverCommand()), received), Opened::Deliver);
    EXPECT_EQ(openWith(server, client.seal(clientRequest()), received), Opened::Deliver);
}

// A time answer is taken only if it is signed by Server and answers the latest challenge, and only
// once.
TEST_F(SealedLinkTest, TimeAnswersMustBeSignedAndMatchTheLatestChallenge)
{
    SealedLink server(SealedLink::Role::Server, serverKeys, serverClock);
    server.setComputerKeys(room.computers);
    SealedLink client(SealedLink::Role::Client, clientKeys, clientClock);
    const QString first = client.newTimeRequestBody();
    const QString latest = client.newTimeRequestBody();
    // The body is a five-character prefix followed by a 32-character challenge; mid(5) below takes
    // the challenge alone.
    ASSERT_EQ(latest.size(), 5 + 32);
    const auto answerTo = [&](const QString& body) {
        return bytesOf(Envelope::addressedText(QStringLiteral("服务器"), QStringLiteral("PC01"),
                                               server.timeAnswerBody(body.mid(5).toLatin1())));
    };
    SealedLink::Received received;
    // first has been superseded by latest, so Server's signed answer to it is refused.
    EXPECT_EQ(openWith(client, server.seal(answerTo(first)), received), Opened::Dropped);
    // Unsigned, even with the right challenge: refused.
    EXPECT_EQ(openWith(client,
                       Seal::seal(clientKeys.roomKey(), Seal::RoomKeyId, 0, answerTo(latest),
                                  serverClock.now().toMSecsSinceEpoch(), nullptr),
                       received),
              Opened::Dropped);
    EXPECT_EQ(received.drop, Drop::Unsigned);
    EXPECT_FALSE(client.synchronized());
    EXPECT_EQ(openWith(client, server.seal(answerTo(latest)), received), Opened::TimeAnswer);
    EXPECT_TRUE(client.synchronized());
    // On a valid answer the client's floor becomes Server's current time.
    EXPECT_EQ(client.floorMs(), serverClock.now().toMSecsSinceEpoch());
    // The challenge is used up.
    EXPECT_EQ(openWith(client, server.seal(answerTo(latest)), received), Opened::Dropped);
}

// Server answers at most TimeAnswersPerSecond requests per computer each second; another computer
// has its own allowance, and a second later PC01 is answered again.
TEST_F(SealedLinkTest, ServerAnswersAFewTimeRequestsPerSecondAndComputer)
{
    SealedLink server(SealedLink::Role::Server, serverKeys, serverClock);
    server.setComputerKeys(room.computers);
    SealedLink pc01(SealedLink::Role::Client, clientKeys, clientClock);
    SealedLink pc02(SealedLink::Role::Client, room.pc(QStringLiteral("PC02")), clientClock);
    const auto ask = [&](const QString& name) {
        SealedLink& client = name == QStringLiteral("PC01") ? pc01 : pc02;
        SealedLink::Received received;
        // Each call seals a fresh challenge, so the requests differ and none is refused as a
        // replay.
        return openWith(server, client.seal(bytesOf(Envelope::broadcastText(name, client.newTimeRequestBody()))),
                        received);
    };
    for (int i = 0; i < SealedLink::TimeAnswersPerSecond; ++i) {
        EXPECT_EQ(ask(QStringLiteral("PC01")), Opened::TimeRequest);
    }
    EXPECT_EQ(ask(QStringLiteral("PC01")), Opened::Dropped);
    // The one refused request is counted as TooManyTimeRequests.
    EXPECT_EQ(server.dropped(Drop::TooManyTimeRequests), 1u);
    EXPECT_EQ(ask(QStringLiteral("PC02")), Opened::TimeRequest);
    serverClock.advanceMs(1000);
    EXPECT_EQ(ask(QStringLiteral("PC01")), Opened::TimeRequest);
}

// A signed datagram that looks stale to the client is dropped, and it sets needsResync until a new
// handshake succeeds.
TEST_F(SealedLinkTest, AStaleSignedDatagramMakesTheClientAskAgain)
{
    SealedLink server(SealedLink::Role::Server, serverKeys, serverClock);
    server.setComputerKeys(room.computers);
    SealedLink client(SealedLink::Role::Client, clientKeys, clientClock);
    synchronize(client, server);
    EXPECT_FALSE(client.needsResync());
    // Server's clock is set forward by an hour: its datagrams look stale.
    serverClock.advanceMinutes(60);
    SealedLink::Received received;
    EXPECT_EQ(openWith(client, server.seal(serverCommand()), received), Opened::Dropped);
    EXPECT_TRUE(client.needsResync());
    synchronize(client, server);
    EXPECT_FALSE(client.needsResync());
    EXPECT_EQ(openWith(client, server.seal(serverCommand()), received), Opened::Deliver);
}

// A link built with empty RoomKeys is not enrolled: it seals nothing and opens nothing.
TEST_F(SealedLinkTest, WithoutKeysNothingIsSealedOrOpened)
{
    SealedLink closed(SealedLink::Role::Client, RoomKeys(), clientClock);
    EXPECT_FALSE(closed.enrolled());
    EXPECT_TRUE(closed.seal(clientRequest()).isEmpty());
    SealedLink server(SealedLink::Role::Server, serverKeys, serverClock);
    server.setComputerKeys(room.computers);
    SealedLink::Received received;
    EXPECT_EQ(openWith(closed, server.seal(serverCommand()), received), Opened::Dropped);
    // Nor is an envelope too long for one datagram.
    EXPECT_TRUE(server.seal(QByteArray(Envelope::MaxBytes + 1, 'x')).isEmpty());
    EXPECT_FALSE(server.seal(QByteArray(Envelope::MaxBytes, 'x')).isEmpty());
}

// Checks ReplayCache eviction: it holds three nonces for 240000 ms, and the oldest entry is pushed
// out when the cache is full.
TEST(ReplayCache, ForgetsAfterTheKeepingTimeAndStaysBounded)
{
    // The two arguments are the capacity, 3 entries, and the keeping time, 240000 ms.
    ReplayCache cache(3, 240'000);
    unsigned char nonce[4][24] = {};
    for (int i = 0; i < 4; ++i) {
        nonce[i][0] = static_cast<unsigned char>(i + 1);
    }
    // insert takes the nonce, the current time and a value stored with it, and returns false for a
    // nonce it still holds.
    EXPECT_TRUE(cache.insert(nonce[0], 0, 100));
    // At 239000 ms the first nonce is still inside its 240000 ms, so it counts as seen.
    EXPECT_FALSE(cache.insert(nonce[0], 239'000, 100));
    EXPECT_TRUE(cache.insert(nonce[1], 1'000, 200));
    EXPECT_TRUE(cache.insert(nonce[2], 2'000, 300));
    std::optional<qint64> evicted;
    // A fourth insert into a full cache pushes out the oldest entry, and evicted reports the value
    // stored with it: 100.
    EXPECT_TRUE(cache.insert(nonce[3], 3'000, 400, &evicted));
    EXPECT_EQ(cache.size(), 3u);
    ASSERT_TRUE(evicted.has_value());
    EXPECT_EQ(*evicted, 100);
    // Past the keeping time a nonce is forgotten; a younger one is not.
    EXPECT_TRUE(cache.insert(nonce[1], 241'500, 200));
    EXPECT_FALSE(cache.insert(nonce[2], 241'500, 300));
    EXPECT_EQ(cache.size(), 3u);
}

// A client counts only the refusals of datagrams meant for it; other PCs' traffic and Server's
// commands to other computers are passed over without counting.
TEST_F(SealedLinkTest, AClientCountsOnlyRefusalsOfWhatWasMeantForIt)
{
    SealedLink server(SealedLink::Role::Server, serverKeys, serverClock);
    server.setComputerKeys(room.computers);
    SealedLink client(SealedLink::Role::Client, clientKeys, clientClock);
    // The client needs its own name to tell which addressed envelopes are for it.
    client.setOwnName(QStringLiteral("PC01"));
    synchronize(client, server);
    SealedLink otherClient(SealedLink::Role::Client, room.pc(QStringLiteral("PC02")), clientClock);
    synchronize(otherClient, server, QStringLiteral("PC02"));
    SealedLink::Received received;

    // Other clients' requests and replies: passed over, not counted.
    EXPECT_EQ(
        openWith(client,
                 otherClient.seal(bytesOf(Envelope::broadcastText(QStringLiteral("PC02"), QStringLiteral("up1A~b")))),
                 received),
        Opened::Dropped);
    EXPECT_EQ(openWith(client,
                       otherClient.seal(
                           bytesOf(Envelope::addressedText(QStringLiteral("PC02"), QStringLiteral("服务器"),
                                                           QStringLiteral("VarNet\r\n执行：返回状态!!\r\n锁定\r\n")))),
                       received),
              Opened::Dropped);
    // Server's commands to other computers: not even checked.
    EXPECT_EQ(openWith(client,
                       server.seal(bytesOf(Envelope::addressedText(QStringLiteral("服务器"), QStringLiteral("PC03"),
                                                                   QStringLiteral("VarNet\r\n命令：立刻下机\r\n")))),
                       received),
              Opened::Dropped);
    // None of the three drops above is counted as a refusal.
    EXPECT_EQ(client.droppedTotal(), 0u);

    // What another PC sealed under its own key is Server's, even a command.
    EXPECT_EQ(
        openWith(client,
                 otherClient.seal(bytesOf(Envelope::addressedText(QStringLiteral("PC02"), QStringLiteral("PC01"),
                                                                  QStringLiteral("VarNet\r\n命令：立刻下机\r\n")))),
                 received),
        Opened::Dropped);
    // A datagram under another PC's computer key is for Server, so a client drops it without
    // counting, even when it holds a command addressed to this client.
    EXPECT_EQ(client.droppedTotal(), 0u);

    // An unsigned command or question meant for this client, forged under
    // the room key, is a refusal.
    const auto forged = [&](const QString& envelope) {
        return Seal::seal(clientKeys.roomKey(), Seal::RoomKeyId, 0, bytesOf(envelope),
                          serverClock.now().toMSecsSinceEpoch(), nullptr);
    };
    EXPECT_EQ(openWith(client,
                       forged(Envelope::broadcastText(QStringLiteral("PC02"), QStringLiteral("命令：返回状态"))),
                       received),
              Opened::Dropped);
    EXPECT_EQ(openWith(client,
                       forged(Envelope::addressedText(QStringLiteral("PC02"), QStringLiteral("PC01"),
                                                      QStringLiteral("VarNet\r\n命令：立刻下机\r\n"))),
                       received),
              Opened::Dropped);
    // Only the two forgeries meant for this client count, both as Unsigned.
    EXPECT_EQ(client.dropped(Drop::Unsigned), 2u);
}

// Stamps at the two ends of qint64 and at -1 must be refused as Time by the window check.
TEST_F(SealedLinkTest, ExtremeTimestampsAreRefusedSafely)
{
    SealedLink server(SealedLink::Role::Server, serverKeys, serverClock);
    server.setComputerKeys(room.computers);
    // -1 is written as eight 0xFF bytes, the same bytes as the largest unsigned value.
    for (const qint64 stamp : {std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), qint64{-1}}) {
        SealedLink::Received received;
        EXPECT_EQ(openWith(server, handBuilt(clientKeys, clientRequest(), stamp, false), received), Opened::Dropped);
        EXPECT_EQ(received.drop, Drop::Time);
    }
}

// Pushing entries out of a small replay cache may raise the floor only to stamps Server has
// accepted as in time, never to a stamp from a time request.
TEST_F(SealedLinkTest, AFullReplayCacheRaisesTheFloorOnlyByTrustedStamps)
{
    // The fourth argument sets a small cache of four entries, so six requests overflow it.
    SealedLink server(SealedLink::Role::Server, serverKeys, serverClock, 4);
    server.setComputerKeys(room.computers);
    SealedLink client(SealedLink::Role::Client, clientKeys, clientClock);
    const qint64 now = serverClock.now().toMSecsSinceEpoch();
    SealedLink::Received received;
    // A time request stamped ten years ahead by a client with a wrong clock.
    const QByteArray ask =
        handBuilt(room.pc(QStringLiteral("PC09")),
                  bytesOf(Envelope::broadcastText(QStringLiteral("PC09"), client.newTimeRequestBody())),
                  now + qint64{10} * 365 * 24 * 3600 * 1000, false);
    ASSERT_EQ(openWith(server, ask, received), Opened::TimeRequest);

    std::vector<QByteArray> accepted;
    for (int i = 0; i < 6; ++i) {
        serverClock.advanceMs(10);
        accepted.push_back(handBuilt(clientKeys, clientRequest(), serverClock.now().toMSecsSinceEpoch(), false));
        // Each request is ten milliseconds later than the one before, and all six are delivered.
        ASSERT_EQ(openWith(server, accepted.back(), received), Opened::Deliver) << i;
    }
    // The time request was forgotten without moving the floor: Server still hears.
    EXPECT_LE(server.floorMs(), serverClock.now().toMSecsSinceEpoch());
    // What was forgotten cannot come back.
    EXPECT_EQ(openWith(server, accepted.front(), received), Opened::Dropped);
    EXPECT_EQ(received.drop, Drop::Time);
}

namespace {

// The lines the link writes to its log while it lives.
class SealLog
{
public:
    SealLog()
    {
        s_lines.clear();
        QLoggingCategory::setFilterRules(QStringLiteral("brenvik.net.seal.info=true"));
        // The previous handler is kept so that the destructor can restore it.
        m_previous = qInstallMessageHandler(&SealLog::take);
    }
    ~SealLog()
    {
        qInstallMessageHandler(m_previous);
        // Clearing the filter rules drops the info rule set in the constructor.
        QLoggingCategory::setFilterRules(QString());
    }
    QStringList lines() const { return s_lines; }
    // Summary lines are the only ones holding " in the last ".
    QStringList summaries() const { return s_lines.filter(QStringLiteral(" in the last ")); }
    void clear() { s_lines.clear(); }

private:
    // A Qt message handler is a plain function with no context pointer, so the lines go into a
    // static list.
    static void take(QtMsgType, const QMessageLogContext& context, const QString& text)
    {
        if (QLatin1String(context.category) == QLatin1String("brenvik.net.seal")) {
            s_lines.append(text);
        }
    }

    // Shared by every SealLog, which is why the constructor and clear() empty it.
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

} // namespace

// Each drop reason logs its first drop at once, then one summary a minute after the first drop of
// a burst; summarizeDrops(true) logs what is left at the end.
TEST_F(SealedLinkTest, ABurstOfDropsIsSummedUpOnceAMinutePerReason)
{
    SealLog log;
    SealedLink server(SealedLink::Role::Server, serverKeys, serverClock);
    server.setComputerKeys(room.computers);
    SealedLink stranger(SealedLink::Role::Server, RoomKeys::generate(), serverClock);
    SealedLink::Received received;
    const QByteArray foreign = stranger.seal(clientRequest());

    // 600 undecryptable datagrams within 30 s: one line at once, the rest
    // rate-limited.
    for (int i = 0; i < 600; ++i) {
        EXPECT_EQ(openWith(server, foreign, received), Opened::Dropped);
        serverClock.advanceMs(50);
    }
    // And a few replays meanwhile.
    const QByteArray request = SealedLink(SealedLink::Role::Client, clientKeys, serverClock).seal(clientRequest());
    EXPECT_EQ(openWith(server, request, received), Opened::Deliver);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(openWith(server, request, received), Opened::Dropped);
    }
    // Two lines: the first decryption drop and the first replay drop, each logged at once.
    EXPECT_EQ(log.lines().size(), 2) << log.lines().join(u'\n').toStdString();
    EXPECT_TRUE(log.summaries().isEmpty());

    // A minute after the first drop of a reason, the next datagram (dropped
    // or not) brings that burst's total to the log; the replays, which began
    // later, are summed up a minute after theirs.
    const auto openOne = [&] {
        SealedLink other(SealedLink::Role::Client, clientKeys, serverClock);
        return openWith(server, other.seal(clientRequest()), received);
    };
    // The first decryption drop is now 30 s + 31 s = 61 s back, so the next datagram, though
    // delivered, brings the summary of 600 in 61 s.
    serverClock.advanceSecs(31);
    log.clear();
    EXPECT_EQ(openOne(), Opened::Deliver);
    ASSERT_EQ(log.summaries().size(), 1) << log.lines().join(u'\n').toStdString();
    EXPECT_TRUE(log.summaries().at(0).startsWith(QStringLiteral("600 datagrams dropped (decryption) in the last 61 s")))
        << log.summaries().at(0).toStdString();
    // Thirty more seconds put the replays, which began 30 s after the first decryption drop, a
    // minute behind too.
    serverClock.advanceSecs(30);
    log.clear();
    EXPECT_EQ(openOne(), Opened::Deliver);
    ASSERT_EQ(log.summaries().size(), 1) << log.lines().join(u'\n').toStdString();
    EXPECT_TRUE(log.summaries().at(0).startsWith(QStringLiteral("3 datagrams dropped (replay)")))
        << log.summaries().at(0).toStdString();

    // Drops going on: at most one summary a minute, with the count since
    // the last one.
    log.clear();
    // This burst starts 30 s after the last decryption summary and lasts 50 s.
    for (int i = 0; i < 100; ++i) {
        openWith(server, foreign, received);
        serverClock.advanceMs(500); // 50 s in all
    }
    EXPECT_TRUE(log.summaries().isEmpty()) << log.lines().join(u'\n').toStdString();
    serverClock.advanceSecs(10);
    // Sixty seconds after the burst began this drop brings its summary of 100; the drop itself
    // starts the next burst.
    openWith(server, foreign, received);
    ASSERT_EQ(log.summaries().size(), 1) << log.lines().join(u'\n').toStdString();
    EXPECT_TRUE(log.summaries().at(0).startsWith(QStringLiteral("100 datagrams dropped (decryption)")))
        << log.summaries().at(0).toStdString();
    // The running total is 600 + 100 = 700.
    EXPECT_TRUE(log.summaries().at(0).endsWith(QStringLiteral("700 so far for this reason")))
        << log.summaries().at(0).toStdString();

    // At the end, what is left is summed up at once.
    log.clear();
    for (int i = 0; i < 5; ++i) {
        openWith(server, foreign, received);
    }
    server.summarizeDrops(true);
    ASSERT_EQ(log.summaries().size(), 1) << log.lines().join(u'\n').toStdString();
    EXPECT_TRUE(log.summaries().at(0).startsWith(QStringLiteral("6 datagrams dropped (decryption)")))
        << log.summaries().at(0).toStdString();
    // In all 600 + 100 + 1 + 5 = 706 decryption drops.
    EXPECT_EQ(server.dropped(Drop::Decryption), 706u);
}

// An envelope of Envelope::MaxBytes (8192) is sealed and opened; one byte more is refused by every
// sealer and dropped by both receivers as Format.
TEST_F(SealedLinkTest, EightKiBIsTheLongestEnvelopeSentOrOpened)
{
    SealedLink server(SealedLink::Role::Server, serverKeys, serverClock);
    server.setComputerKeys(room.computers);
    SealedLink client(SealedLink::Role::Client, clientKeys, clientClock);
    client.setOwnName(QStringLiteral("PC01"));
    synchronize(client, server);
    const qint64 now = serverClock.now().toMSecsSinceEpoch();

    // Envelopes of exactly 8,192 and 8,193 bytes, both ways.
    const auto request = [](int size) -> QByteArray {
        QByteArray bytes = bytesOf(Envelope::broadcastText(QStringLiteral("PC01"), QStringLiteral("上机记录")));
        // Padding brings the envelope to exactly size bytes.
        return bytes + QByteArray(size - bytes.size(), 'x');
    };
    const auto command = [](int size) -> QByteArray {
        QByteArray bytes = serverCommand();
        return bytes + QByteArray(size - bytes.size(), 'y');
    };
    for (const int size : {Envelope::MaxBytes, Envelope::MaxBytes + 1}) {
        SCOPED_TRACE(size);
        const bool fits = size <= Envelope::MaxBytes;
        // Sending: refused by every sealer.
        EXPECT_EQ(client.seal(request(size)).isEmpty(), !fits);
        EXPECT_EQ(server.seal(command(size)).isEmpty(), !fits);
        // Both Seal::seal overloads taking RoomKeys refuse the longer envelope just as the links
        // do.
        EXPECT_EQ(Seal::seal(serverKeys, command(size), now, true).isEmpty(), !fits);
        EXPECT_EQ(Seal::seal(clientKeys, request(size), now, false).isEmpty(), !fits);

        // Receiving what another program sealed all the same: dropped for
        // its length, signed (the longest datagram plus one byte: exactly
        // what the receive buffer holds) or not.
        SealedLink::Received received;
        const QByteArray fromClient = handBuilt(clientKeys, request(size), now, false);
        EXPECT_EQ(openWith(server, fromClient, received), fits ? Opened::Deliver : Opened::Dropped);
        // Drop::Count is what received.drop holds when nothing was dropped.
        EXPECT_EQ(received.drop, fits ? Drop::Count : Drop::Format);
        const QByteArray fromServer = handBuilt(serverKeys, command(size), now, true);
        // 8192 + overhead(true) is the longest datagram; one byte more still fits the receive
        // buffer, so the receiver sees the extra byte and refuses it by length.
        EXPECT_EQ(fromServer.size(), size + Seal::overhead(true));
        EXPECT_EQ(openWith(client, fromServer, received), fits ? Opened::Deliver : Opened::Dropped);
        EXPECT_EQ(received.drop, fits ? Drop::Count : Drop::Format);
    }
    // The longest envelope plus signed overhead is exactly IPX::MaxDatagram.
    EXPECT_EQ(Envelope::MaxBytes + Seal::overhead(true), IPX::MaxDatagram);
    EXPECT_EQ(IPX::ReceiveBufferSize, IPX::MaxDatagram + 1);
}

// Under a computer key Server takes a request only if key, number and sender name all belong to
// the same enrolled computer; each mismatch has its own reason.
TEST_F(SealedLinkTest, ServerTakesARequestOnlyFromTheComputerWhoseKeySealedIt)
{
    SealedLink server(SealedLink::Role::Server, serverKeys, serverClock);
    server.setComputerKeys(room.computers);
    const qint64 now = serverClock.now().toMSecsSinceEpoch();
    // A log-on request carrying a secret, which must not be accepted from anybody but PC01.
    const QByteArray logOn = bytesOf(Envelope::broadcastText(QStringLiteral("PC01"), QStringLiteral("up1A01~secret")));
    const ComputerKey pc01 = *room.computers.find(QStringLiteral("PC01"));
    const ComputerKey pc02 = *room.computers.find(QStringLiteral("PC02"));
    // A copy of the room in which PC01 is then re-enrolled, so its old key is revoked.
    test::EnrolledRoom revoked = room;
    const ComputerKey oldPc01 = pc01;
    revoked.reenrol(QStringLiteral("PC01"));

    struct Case
    {
        const char* what;
        QByteArray datagram;
        std::optional<Drop> drop; // nothing: accepted
    };
    const Case cases[] = {
        {"its own key", Seal::seal(pc01.key, Seal::ComputerKeyId, pc01.number, logOn, now, nullptr), std::nullopt},
        {"another PC's key in its number", Seal::seal(pc02.key, Seal::ComputerKeyId, pc01.number, logOn, now, nullptr),
         Drop::Decryption},
        {"another PC's key and number", Seal::seal(pc02.key, Seal::ComputerKeyId, pc02.number, logOn, now, nullptr),
         Drop::WrongSender},
        {"the room key", Seal::seal(serverKeys.roomKey(), Seal::RoomKeyId, 0, logOn, now, nullptr),
         Drop::RoomKeyRequest},
        {"an unknown number", Seal::seal(pc01.key, Seal::ComputerKeyId, 4242, logOn, now, nullptr),
         Drop::UnknownComputer},
        {"a signature flag Server did not set",
         Seal::seal(serverKeys.roomKey(), Seal::RoomKeyId, 0, logOn, now, &RoomKeys::generate().secretKey()),
         Drop::BadSignature},
        // A byte the decoding would drop: "PC01" only as it reads, not as it was enrolled.
        {"its own key and a name with a stray byte",
         Seal::seal(pc01.key, Seal::ComputerKeyId, pc01.number, QByteArray("PC01\x8d\r\nB\r\nup1A01~secret"), now,
                    nullptr),
         Drop::WrongSender},
        {"its own key with a signature flag Server did not set",
         Seal::seal(pc01.key, Seal::ComputerKeyId, pc01.number, logOn, now, &RoomKeys::generate().secretKey()),
         Drop::BadSignature},
    };
    for (const Case& c : cases) {
        SealedLink::Received received;
        const Opened result = openWith(server, c.datagram, received);
        if (c.drop) {
            EXPECT_EQ(result, Opened::Dropped) << c.what;
            EXPECT_EQ(received.drop, *c.drop) << c.what;
        } else {
            EXPECT_EQ(result, Opened::Deliver) << c.what;
        }
    }

    // Revoked: a new key was made for PC01, and the old one opens nothing.
    server.setComputerKeys(revoked.computers);
    SealedLink::Received received;
    EXPECT_EQ(
        openWith(server, Seal::seal(oldPc01.key, Seal::ComputerKeyId, oldPc01.number, logOn, now, nullptr), received),
        Opened::Dropped);
    EXPECT_EQ(received.drop, Drop::UnknownComputer);
    const ComputerKey newPc01 = *revoked.computers.find(QStringLiteral("PC01"));
    // The newly enrolled key and number are accepted.
    EXPECT_EQ(
        openWith(server, Seal::seal(newPc01.key, Seal::ComputerKeyId, newPc01.number, logOn, now, nullptr), received),
        Opened::Deliver);

    // The names compare without regard to case, and what is handed on
    // speaks for the computer as it was enrolled.
    const QByteArray lower = bytesOf(Envelope::broadcastText(QStringLiteral("pc02"), QStringLiteral("我在计费吗?")));
    // The name in the envelope is "pc02"; Server accepts it and rewrites the sender to the
    // enrolled "PC02" before handing it on.
    EXPECT_EQ(openWith(server, Seal::seal(pc02.key, Seal::ComputerKeyId, pc02.number, lower, now, nullptr), received),
              Opened::Deliver);
    EXPECT_TRUE(received.underComputerKey);
    EXPECT_EQ(received.plaintext,
              bytesOf(Envelope::broadcastText(QStringLiteral("PC02"), QStringLiteral("我在计费吗?"))));
}

// Under the room key Server delivers only announcements from enrolled names; unknown names and
// names with stray bytes are refused as NotEnrolled, and PC-to-PC messages are passed over.
TEST_F(SealedLinkTest, UnderTheRoomKeyServerHearsOnlyAnnouncementsOfEnrolledComputers)
{
    SealedLink server(SealedLink::Role::Server, serverKeys, serverClock);
    server.setComputerKeys(room.computers);
    SealedLink client(SealedLink::Role::Client, clientKeys, clientClock);
    const qint64 now = serverClock.now().toMSecsSinceEpoch();
    const auto underRoomKey = [&](const QString& envelope) {
        return Seal::seal(serverKeys.roomKey(), Seal::RoomKeyId, 0, bytesOf(envelope), now, nullptr);
    };
    SealedLink::Received received;
    EXPECT_EQ(
        openWith(server,
                 client.seal(bytesOf(Envelope::broadcastText(QStringLiteral("PC01"), QStringLiteral("StartNow")))),
                 received),
        Opened::Deliver);
    EXPECT_EQ(openWith(server,
                       underRoomKey(Envelope::broadcastText(QStringLiteral("FAKE0001"), QStringLiteral("StartNow"))),
                       received),
              Opened::Dropped);
    EXPECT_EQ(received.drop, Drop::NotEnrolled);
    // A byte the decoding would drop after the name is no announcement of it.
    EXPECT_EQ(openWith(server,
                       underRoomKey(QStringLiteral("PC01") + QChar(0xFFFD) + QStringLiteral("\r\nB\r\nStartNow")),
                       received),
              Opened::Dropped);
    // The raw byte 0x8d after the name is refused the same way, before any decoding could drop it.
    EXPECT_EQ(openWith(server,
                       Seal::seal(serverKeys.roomKey(), Seal::RoomKeyId, 0, QByteArray("PC01\x8d\r\nB\r\nStartNow"),
                                  now, nullptr),
                       received),
              Opened::Dropped);
    EXPECT_EQ(received.drop, Drop::NotEnrolled);
    // Another spelling of an enrolled name is that computer, never a new one.
    EXPECT_EQ(openWith(server,
                       underRoomKey(Envelope::broadcastText(QStringLiteral("Pc01"), QStringLiteral("StartNow"))),
                       received),
              Opened::Deliver);
    // An announcement accepted under the room key is marked as not under a computer key.
    EXPECT_FALSE(received.underComputerKey);
    EXPECT_EQ(received.plaintext, bytesOf(Envelope::broadcastText(QStringLiteral("PC01"), QStringLiteral("StartNow"))));
    // Messages between PCs are theirs: passed over without counting.
    EXPECT_EQ(openWith(server,
                       underRoomKey(Envelope::addressedText(QStringLiteral("PC01"), QStringLiteral("PC02"),
                                                            QStringLiteral("VarNet\r\n命令：新消息!!\r\n你好"))),
                       received),
              Opened::Dropped);
    // Three counted drops: FAKE0001 and the two names with stray bytes; the PC-to-PC message is
    // not counted.
    EXPECT_EQ(server.droppedTotal(), 3u);
    // A PC's announcements go under the room key, its requests under its own.
    const QByteArray announcement =
        client.seal(bytesOf(Envelope::broadcastText(QStringLiteral("PC01"), QStringLiteral("EndNow"))));
    const QByteArray request = client.seal(clientRequest());
    // Byte 5 of the header is the key id: the client picks the room key for an announcement and
    // its own key for a request.
    EXPECT_EQ(announcement.at(5), char(Seal::RoomKeyId));
    EXPECT_EQ(request.at(5), char(Seal::ComputerKeyId));
    // And it speaks for no other computer.
    EXPECT_TRUE(
        client.seal(bytesOf(Envelope::broadcastText(QStringLiteral("PC02"), QStringLiteral("我在计费吗?")))).isEmpty());
}

// Each key has its own replay cache and floor, so a flood under one key only silences that key.
TEST_F(SealedLinkTest, AFloodUnderOneKeyNeverMovesAnothersFloor)
{
    // Small caches, so that a flood overflows them at once.
    SealedLink server(SealedLink::Role::Server, serverKeys, serverClock, 8);
    server.setComputerKeys(room.computers);
    SealedLink pc01(SealedLink::Role::Client, clientKeys, clientClock);
    SealedLink pc02(SealedLink::Role::Client, room.pc(QStringLiteral("PC02")), clientClock);
    synchronize(pc01, server);
    synchronize(pc02, server, QStringLiteral("PC02"));
    const qint64 now = serverClock.now().toMSecsSinceEpoch();
    const ComputerKey own = *room.computers.find(QStringLiteral("PC01"));
    SealedLink::Received received;
    // PC01's user floods with its own key, stamped 110 s ahead.
    for (int i = 0; i < 100; ++i) {
        // Stamps 110 s ahead are inside the window, so all of these fill PC01's cache and push its
        // floor past its real time.
        openWith(server, Seal::seal(own.key, Seal::ComputerKeyId, own.number, clientRequest(), now + 110'000, nullptr),
                 received);
    }
    // And somebody with the room key floods announcements.
    for (int i = 0; i < 100; ++i) {
        // The room-key flood is under yet another key, so it neither fills PC02's cache nor moves
        // its floor.
        openWith(server,
                 Seal::seal(serverKeys.roomKey(), Seal::RoomKeyId, 0,
                            bytesOf(Envelope::broadcastText(QStringLiteral("PC01"), QStringLiteral("StartNow"))),
                            now + 110'000, nullptr),
                 received);
    }
    // PC02 is heard as ever.
    const QByteArray request =
        pc02.seal(bytesOf(Envelope::broadcastText(QStringLiteral("PC02"), QStringLiteral("我在计费吗?"))));
    EXPECT_EQ(openWith(server, request, received), Opened::Deliver);
    // PC01's user has only silenced PC01.
    EXPECT_EQ(openWith(server, pc01.seal(clientRequest()), received), Opened::Dropped);
    EXPECT_EQ(received.drop, Drop::Time);

    // A Client: peers flooding it never hide Server's signed datagrams.
    SealedLink client(SealedLink::Role::Client, clientKeys, clientClock, 8);
    synchronize(client, server);
    for (int i = 0; i < 100; ++i) {
        openWith(client,
                 Seal::seal(serverKeys.roomKey(), Seal::RoomKeyId, 0,
                            bytesOf(Envelope::broadcastText(QStringLiteral("PC02"), QStringLiteral("StartNow"))),
                            now + 110'000, nullptr),
                 received);
    }
    EXPECT_EQ(openWith(client, server.seal(serverCommand()), received), Opened::Deliver);
}

// sealFor seals a signed datagram under the named computer's own key, so only that computer can
// open it; an unknown name gives an empty array.
TEST_F(SealedLinkTest, ACommandWithASecretIsForItsComputerAlone)
{
    SealedLink server(SealedLink::Role::Server, serverKeys, serverClock);
    server.setComputerKeys(room.computers);
    SealedLink pc01(SealedLink::Role::Client, clientKeys, clientClock);
    SealedLink pc02(SealedLink::Role::Client, room.pc(QStringLiteral("PC02")), clientClock);
    synchronize(pc01, server);
    synchronize(pc02, server, QStringLiteral("PC02"));
    // An envelope carrying a hashed password must be readable by PC01 alone.
    const QByteArray secret = bytesOf(Envelope::addressedText(QStringLiteral("服务器"), QStringLiteral("PC01"),
                                                              QStringLiteral("VarNet\r\ncpass\r\n$argon2id$...\r\n")));
    const QByteArray datagram = server.sealFor(QStringLiteral("PC01"), secret);
    ASSERT_FALSE(datagram.isEmpty());
    EXPECT_TRUE(server.sealFor(QStringLiteral("PC77"), secret).isEmpty());

    SealedLink::Received received;
    ASSERT_EQ(openWith(pc01, datagram, received), Opened::Deliver);
    EXPECT_TRUE(received.signedByServer);
    // Unlike seal, whose datagrams carry no computer key, this one is marked as under a computer
    // key.
    EXPECT_TRUE(received.underComputerKey);
    EXPECT_EQ(received.plaintext, secret);
    // What Server sends the whole room is not for one computer alone.
    ASSERT_EQ(openWith(pc01, server.seal(serverCommand()), received), Opened::Deliver);
    EXPECT_FALSE(received.underComputerKey);
    // Another PC cannot read it, with any key it has.
    EXPECT_EQ(openWith(pc02, datagram, received), Opened::Dropped);
    // PC02 can read the header, but decrypting with either of its keys fails.
    Seal::Header header;
    ASSERT_EQ(Seal::readHeader(reinterpret_cast<const unsigned char*>(datagram.constData()),
                               static_cast<int>(datagram.size()), header),
              Seal::Status::Ok);
    QByteArray plaintext;
    const RoomKeys other = room.pc(QStringLiteral("PC02"));
    for (const SymmetricKey& key : {other.roomKey(), other.ownComputer()->key}) {
        EXPECT_EQ(Seal::decrypt(key, reinterpret_cast<const unsigned char*>(datagram.constData()),
                                static_cast<int>(datagram.size()), header, plaintext),
                  Seal::Status::Decryption);
    }
    // Server's own copy coming back is passed over.
    EXPECT_EQ(openWith(server, datagram, received), Opened::Dropped);
    EXPECT_EQ(server.droppedTotal(), 0u);
}

// A client's own broadcast request coming back to it is dropped without being counted.
TEST_F(SealedLinkTest, AClientsOwnRequestsComingBackAreNotCountedAsRefusals)
{
    SealedLink server(SealedLink::Role::Server, serverKeys, serverClock);
    server.setComputerKeys(room.computers);
    SealedLink client(SealedLink::Role::Client, clientKeys, clientClock);
    synchronize(client, server);
    SealedLink::Received received;
    EXPECT_EQ(openWith(client, client.seal(clientRequest()), received), Opened::Dropped);
    EXPECT_EQ(client.droppedTotal(), 0u);
}

// A Listener opens PCs' datagrams under their computer keys by Server's clock, refusing room-key
// requests, wrong senders and stale stamps; it never needs a handshake.
TEST_F(SealedLinkTest, AListenerAtTheCounterReadsWhatEachPcSealsByServersClock)
{
    // Urlog at the counter: Server's keys and its table of computers, its
    // clock the one Server goes by. It never asks for the time.
    SealedLink listener(SealedLink::Role::Listener, serverKeys, serverClock);
    listener.setComputerKeys(room.computers);
    // A Listener counts as synchronized from the start, because it uses Server's clock directly.
    EXPECT_TRUE(listener.synchronized());
    SealedLink pc01(SealedLink::Role::Client, clientKeys, clientClock);
    SealedLink server(SealedLink::Role::Server, serverKeys, serverClock);
    server.setComputerKeys(room.computers);
    synchronize(pc01, server);

    const QByteArray report =
        bytesOf(Envelope::broadcastText(QStringLiteral("PC01"), QStringLiteral("http://a.test/")));
    SealedLink::Received received;
    ASSERT_EQ(openWith(listener, pc01.seal(report), received), Opened::Deliver);
    EXPECT_EQ(received.plaintext, report);
    EXPECT_TRUE(received.underComputerKey);

    const qint64 now = serverClock.now().toMSecsSinceEpoch();
    const ComputerKey pc01Key = *room.computers.find(QStringLiteral("PC01"));
    const ComputerKey pc02 = *room.computers.find(QStringLiteral("PC02"));
    struct Case
    {
        const char* what;
        QByteArray datagram;
        Drop drop;
    };
    const Case cases[] = {
        {"the room key", Seal::seal(serverKeys.roomKey(), Seal::RoomKeyId, 0, report, now, nullptr),
         Drop::RoomKeyRequest},
        {"another PC's key", Seal::seal(pc02.key, Seal::ComputerKeyId, pc02.number, report, now, nullptr),
         Drop::WrongSender},
        {"stamped three minutes ago",
         Seal::seal(pc01Key.key, Seal::ComputerKeyId, pc01Key.number, report, now - 180'000, nullptr), Drop::Time},
        // Time requests are Server's to answer, not counted as refusals.
        {"a time request",
         pc01.seal(bytesOf(Envelope::broadcastText(QStringLiteral("PC01"), pc01.newTimeRequestBody()))), Drop::Count},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(openWith(listener, c.datagram, received), Opened::Dropped) << c.what;
        EXPECT_EQ(received.drop, c.drop) << c.what;
    }
}

// Server folds case only for letters of a name, never for a byte that merely has a letter's value
// as part of a two-byte character.
TEST_F(SealedLinkTest, OnlyTheLettersOfANameMayDifferInCase)
{
    // "丄" is 0x81 0x41 in GB18030 and "乤" 0x81 0x61: their second bytes read
    // as "A" and "a", but they are other characters.
    const QString enrolled = QStringLiteral("机房X丄");
    // A room with this single name, enrolled under the same server keys.
    test::EnrolledRoom chinese({enrolled}, serverKeys);
    SealedLink server(SealedLink::Role::Server, serverKeys, serverClock);
    server.setComputerKeys(chinese.computers);
    const ComputerKey own = *chinese.computers.find(enrolled);
    const qint64 now = serverClock.now().toMSecsSinceEpoch();
    const auto request = [&](const QString& sender) {
        return Seal::seal(own.key, Seal::ComputerKeyId, own.number,
                          bytesOf(Envelope::broadcastText(sender, QStringLiteral("我在计费吗?"))), now, nullptr);
    };
    SealedLink::Received received;
    // "x" for "X" is accepted, and the sender is rewritten to the enrolled spelling.
    ASSERT_EQ(openWith(server, request(QStringLiteral("机房x丄")), received), Opened::Deliver);
    EXPECT_EQ(received.plaintext, bytesOf(Envelope::broadcastText(enrolled, QStringLiteral("我在计费吗?"))));
    // Here the changed byte belongs to another character, not to a letter, so the name is a
    // different one and refused as WrongSender.
    EXPECT_EQ(openWith(server, request(QStringLiteral("机房X乤")), received), Opened::Dropped);
    EXPECT_EQ(received.drop, Drop::WrongSender);
}
