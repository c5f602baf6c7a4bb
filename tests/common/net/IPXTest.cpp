/*
 * Tests IPX, which carries datagrams over UDP sockets here: its defaults and number-text parsing,
 * WinSock error texts and errno mapping, and socket behaviour. Each socket test reserves a port,
 * gives every instance that port as both its local and remote socket number, points the broadcast
 * at the loopback broadcast address and opens. Datagrams are then gathered through OnReceiveData,
 * and waitUntil and pump run the event loop until they arrive.
 */
#include "common/net/IPX.h"

#include "tests/support/HeldPort.h"
#include "tests/support/ReservedPort.h"
#include "tests/support/Wait.h"

#include <QByteArray>
#include <QHostAddress>
#include <QVariant>

#include <cerrno>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace brenvik;

namespace {

// This broadcast address keeps all test traffic on the loopback interface.
const QHostAddress LoopbackBroadcast(QStringLiteral("127.255.255.255"));

// Parallel lists: index i of each describes the i-th delivered datagram.
struct Received
{
    QList<QByteArray> datagrams;
    QList<TSockAddrIPX> senders;
    QList<int> addressLengths;
};

void collectInto(IPX& ipx, Received& received)
{
    // The handler holds received by reference, so received must outlive every delivery to ipx.
    // Bytes are copied into a QByteArray so they can be checked after the callback returns.
    ipx.OnReceiveData = [&received](IPX*, const char* buffer, int length, const TSockAddrIPX& from, int fromLength) {
        received.datagrams.append(QByteArray(buffer, length));
        received.senders.append(from);
        received.addressLengths.append(fromLength);
    };
}

// With the same number for listening and sending, every configured instance also hears its own
// broadcasts.
void configure(IPX& ipx, quint16 port)
{
    ipx.setLocalSocketNumber(port);
    ipx.setRemoteSocketNumber(port);
    ipx.setBroadcastAddress(LoopbackBroadcast);
}

} // namespace

TEST(IPXProperties, ConstructorValues)
{
    IPX ipx;
    EXPECT_TRUE(ipx.allowSendBroadcast());
    EXPECT_FALSE(ipx.receiveHeader());
    EXPECT_FALSE(ipx.linger());
    EXPECT_EQ(ipx.lingerTimeout(), 0);
    EXPECT_EQ(ipx.localSocketNumber(), 22136);
    EXPECT_EQ(ipx.remoteSocketNumber(), 22136);
    EXPECT_EQ(ipx.remoteNetworkNumber(), QStringLiteral("00.00.00.00"));
    EXPECT_EQ(ipx.remoteNodeNumber(), QStringLiteral("FF.FF.FF.FF.FF.FF"));
    EXPECT_FALSE(ipx.packetTypeFiltered());
    EXPECT_EQ(ipx.packetTypeFilter(), 4u);
    EXPECT_EQ(ipx.sendPacketType(), 4u);
    // 546 is reported while closed; once open the test expects 65507.
    EXPECT_EQ(ipx.MaxPacketSize(), 546);
    EXPECT_FALSE(ipx.isOpen());
    // Published under the names the forms use.
    EXPECT_EQ(ipx.property("RemoteNodeNumber").toString(), QStringLiteral("FF.FF.FF.FF.FF.FF"));
    EXPECT_EQ(ipx.property("LocalSocketNumber").toInt(), 22136);
}

TEST(IPXProperties, NumberTextsAreReadGroupByGroup)
{
    struct Case
    {
        QString written;
        bool node;
        QString readBack;
    };
    // Groups are split at any non-hex character, and empty groups are skipped ("..a..b" gives
    // 0A.0B). Groups beyond the count are dropped, and missing ones read as zero. A group that
    // fits in 32 bits keeps its low byte ("1FF" gives FF). A longer one is zero but still takes
    // its place: 0x123456789 exceeds 32 bits, so "123456789.7" gives 00.07.00.00. Output is always
    // two uppercase hex digits per byte.
    const Case cases[] = {
        {QStringLiteral("0.0.0.0"), false, QStringLiteral("00.00.00.00")},
        {QStringLiteral("ff.ff.ff.ff.ff.ff"), true, QStringLiteral("FF.FF.FF.FF.FF.FF")},
        {QStringLiteral("1.2"), true, QStringLiteral("01.02.00.00.00.00")},
        {QStringLiteral("1FF"), true, QStringLiteral("FF.00.00.00.00.00")},
        {QStringLiteral("..a..b"), true, QStringLiteral("0A.0B.00.00.00.00")},
        {QStringLiteral("1.2.3.4.5.6.7"), true, QStringLiteral("01.02.03.04.05.06")},
        {QStringLiteral("1-2:3 4"), false, QStringLiteral("01.02.03.04")},
        // Too long for 32 bits: its byte stays zero but is used up.
        {QStringLiteral("123456789.7"), false, QStringLiteral("00.07.00.00")},
        {QString(), true, QStringLiteral("00.00.00.00.00.00")},
        {QStringLiteral("zz"), false, QStringLiteral("00.00.00.00")},
    };
    for (const Case& c : cases) {
        IPX ipx;
        if (c.node) {
            ipx.setRemoteNodeNumber(c.written);
            EXPECT_EQ(ipx.remoteNodeNumber(), c.readBack) << c.written.toStdString();
        } else {
            ipx.setRemoteNetworkNumber(c.written);
            EXPECT_EQ(ipx.remoteNetworkNumber(), c.readBack) << c.written.toStdString();
        }
    }
}

TEST(IPXProperties, LingerNeedsATimeout)
{
    IPX ipx;
    // Turning linger on is ignored while the timeout is 0, and setting the timeout back to 0 turns
    // it off.
    ipx.setLinger(true);
    EXPECT_FALSE(ipx.linger());
    ipx.setLingerTimeout(5);
    ipx.setLinger(true);
    EXPECT_TRUE(ipx.linger());
    ipx.setLingerTimeout(0);
    EXPECT_FALSE(ipx.linger());
    EXPECT_EQ(ipx.lingerTimeout(), 0);
}

TEST(IPXErrors, TextsAndCodes)
{
    EXPECT_EQ(IPX::ErrorText(10048), QStringLiteral("指定的地址已经在使用中了"));
    EXPECT_EQ(IPX::ErrorText(10053), QStringLiteral("这次连接被发生的\"连接超时\"或者其他错误中断"));
    EXPECT_EQ(IPX::ErrorText(10045), QStringLiteral("soket不支持这个操作"));
    EXPECT_EQ(IPX::ErrorText(10014),
              QStringLiteral("The name or the namelen argument is not a valid part of the user address space"));
    EXPECT_EQ(IPX::ErrorText(11004), QStringLiteral("没有数据"));
    // Both 10000 and 0 fall outside the known codes and get the same generic text.
    EXPECT_EQ(IPX::ErrorText(10000), QStringLiteral("不是一个WinSock错误"));
    EXPECT_EQ(IPX::ErrorText(0), QStringLiteral("不是一个WinSock错误"));

    EXPECT_EQ(IPX::winsockCode(EADDRINUSE), 10048);
    // errno values map onto WinSock numbers, so callers see 10013 for EACCES and 10040 for
    // EMSGSIZE, as the send tests below expect.
    EXPECT_EQ(IPX::winsockCode(EACCES), 10013);
    EXPECT_EQ(IPX::winsockCode(EMSGSIZE), 10040);
    EXPECT_EQ(IPX::winsockCode(ENETUNREACH), 10051);
}

TEST(IPXSocket, OpenTwiceAndCloseTwiceAreHarmless)
{
    test::ReservedPort port;
    IPX ipx;
    configure(ipx, port.port());
    // Close on a never-opened instance, a second Open and a second Close must not throw, and the
    // instance can be reopened afterwards.
    EXPECT_NO_THROW(ipx.Close());
    ipx.Open();
    EXPECT_TRUE(ipx.isOpen());
    EXPECT_EQ(ipx.MaxPacketSize(), 65507);
    EXPECT_NO_THROW(ipx.Open());
    EXPECT_TRUE(ipx.isOpen());
    ipx.Close();
    EXPECT_FALSE(ipx.isOpen());
    EXPECT_NO_THROW(ipx.Close());
    // It can be opened again.
    ipx.Open();
    EXPECT_TRUE(ipx.isOpen());
}

TEST(IPXSocket, PortHeldByAnotherProgramRaisesAddressInUse)
{
    test::HeldPort other;
    IPX ipx;
    configure(ipx, other.port());
    try {
        // A port already held by another socket makes Open throw 10048 with its text and leaves
        // the instance closed.
        ipx.Open();
        FAIL() << "Open should have raised";
    } catch (const ESocketError& error) {
        EXPECT_EQ(error.ErrorCode(), 10048);
        EXPECT_EQ(error.message(), QStringLiteral("指定的地址已经在使用中了"));
    }
    EXPECT_FALSE(ipx.isOpen());
}

TEST(IPXSocket, SeveralProgramsShareThePortAndAllHearABroadcast)
{
    test::ReservedPort port;
    IPX first;
    IPX second;
    IPX sender;
    Received atFirst;
    Received atSecond;
    // Three instances bind the same port, so the port must be shareable between them.
    for (IPX* ipx : {&first, &second, &sender}) {
        configure(*ipx, port.port());
        ipx->Open();
    }
    collectInto(first, atFirst);
    collectInto(second, atSecond);

    const QByteArray payload("hello room");
    ASSERT_TRUE(sender.SendBuffer(payload.constData(), static_cast<int>(payload.size())));
    ASSERT_TRUE(test::waitUntil([&] { return !atFirst.datagrams.isEmpty() && !atSecond.datagrams.isEmpty(); }));
    EXPECT_EQ(atFirst.datagrams.first(), payload);
    EXPECT_EQ(atSecond.datagrams.first(), payload);
    EXPECT_EQ(atFirst.senders.first().address(), QHostAddress(QHostAddress::LocalHost));
    EXPECT_EQ(atFirst.senders.first().port, port.port());
    EXPECT_EQ(atFirst.addressLengths.first(), static_cast<int>(sizeof(sockaddr_in)));
}

TEST(IPXSocket, AShortDatagramAfterALongOneHasExactlyItsLength)
{
    test::ReservedPort port;
    IPX receiver;
    IPX sender;
    Received received;
    configure(receiver, port.port());
    configure(sender, port.port());
    receiver.Open();
    sender.Open();
    collectInto(receiver, received);

    const QByteArray longOne(3000, 'L');
    const QByteArray shortOne("abc");
    sender.SendBuffer(longOne.constData(), static_cast<int>(longOne.size()));
    // After a 3000-byte datagram, the 3-byte one must report length 3, not leftover bytes in the
    // receive buffer.
    sender.SendBuffer(shortOne.constData(), static_cast<int>(shortOne.size()));
    ASSERT_TRUE(test::waitUntil([&] { return received.datagrams.size() == 2; }));
    EXPECT_EQ(received.datagrams.at(0).size(), 3000);
    EXPECT_EQ(received.datagrams.at(1), shortOne);
}

TEST(IPXSocket, ALocalSocketNumberChangeWaitsForTheNextOpen)
{
    test::ReservedPort oldPort;
    test::ReservedPort newPort;
    IPX receiver;
    Received received;
    configure(receiver, oldPort.port());
    receiver.Open();
    collectInto(receiver, received);
    // Changing the local number while open does not rebind; only the old port keeps receiving.
    receiver.setLocalSocketNumber(newPort.port());

    IPX toOld;
    IPX toNew;
    configure(toOld, oldPort.port());
    configure(toNew, newPort.port());
    toOld.Open();
    toNew.Open();
    toNew.SendBuffer("new", 3);
    toOld.SendBuffer("old", 3);
    ASSERT_TRUE(test::waitUntil([&] { return !received.datagrams.isEmpty(); }));
    // The extra pump gives a wrongly delivered "new" time to show up before the list is compared.
    test::pump(50);
    EXPECT_EQ(received.datagrams, QList<QByteArray>{QByteArray("old")});

    receiver.Close();
    receiver.Open();
    received.datagrams.clear();
    toNew.SendBuffer("new", 3);
    ASSERT_TRUE(test::waitUntil([&] { return !received.datagrams.isEmpty(); }));
    EXPECT_EQ(received.datagrams.first(), QByteArray("new"));
}

TEST(IPXSocket, BroadcastPermissionTakesEffectAtOnceOrAtTheNextOpen)
{
    test::ReservedPort port;
    IPX sender;
    configure(sender, port.port());
    sender.Open();
    ASSERT_TRUE(sender.SendBuffer("a", 1));
    // Withdrawing permission while open applies to the very next send, failing with 10013; a value
    // set while closed applies at the next Open.
    sender.setAllowSendBroadcast(false);
    EXPECT_FALSE(sender.SendBuffer("b", 1));
    EXPECT_EQ(sender.lastError(), 10013);
    EXPECT_THROW(sender.SendBufferOrRaise("b", 1), ESocketError);

    sender.Close();
    sender.setAllowSendBroadcast(true); // stored while closed
    sender.Open();
    EXPECT_TRUE(sender.SendBuffer("c", 1));

    sender.Close();
    sender.setAllowSendBroadcast(false);
    sender.Open();
    EXPECT_FALSE(sender.SendBuffer("d", 1));
}

TEST(IPXSocket, SendingOnAClosedOrOversizedSocketFails)
{
    IPX ipx;
    EXPECT_FALSE(ipx.SendBuffer("x", 1));
    try {
        ipx.SendBufferOrRaise("x", 1);
        FAIL();
    } catch (const ESocketError& error) {
        // Sending before any Open fails with 10038 and its text.
        EXPECT_EQ(error.ErrorCode(), 10038);
        EXPECT_EQ(error.message(), QStringLiteral("描述符不是一个socket"));
    }
    test::ReservedPort port;
    configure(ipx, port.port());
    ipx.Open();
    const QByteArray tooLong(IPX::MaxDatagram + 1, 'x');
    EXPECT_FALSE(ipx.SendBuffer(tooLong.constData(), static_cast<int>(tooLong.size())));
    // One byte over MaxDatagram is refused with 10040 before anything is sent.
    EXPECT_EQ(ipx.lastError(), 10040);
}

TEST(IPXSocket, ABurstOfAThousandRepliesIsNotLost)
{
    test::ReservedPort port;
    IPX receiver;
    configure(receiver, port.port());
    receiver.Open();
    // Linux reports twice the receive buffer size that was asked for, hence the halving. The test
    // is skipped when the system grants less than WantedReceiveBuffer.
    if (receiver.receiveBufferBytes() / 2 < IPX::WantedReceiveBuffer) {
        GTEST_SKIP() << "the system caps the receive buffer at " << receiver.receiveBufferBytes()
                     << " bytes (net.core.rmem_max)";
    }
    IPX sender;
    configure(sender, port.port());
    sender.Open();
    // Everything is sent before the receiver reads anything.
    const QByteArray reply(120, 'r');
    // 1000 datagrams of 120 bytes, 120000 bytes in all, are queued before the receiver reads any.
    for (int i = 0; i < 1000; ++i) {
        ASSERT_TRUE(sender.SendBuffer(reply.constData(), static_cast<int>(reply.size())));
    }
    int count = 0;
    receiver.OnReceiveData = [&count](IPX*, const char*, int, const TSockAddrIPX&, int) {
        ++count;
    };
    // The sender hears its own broadcasts too; only the receiver is counted.
    EXPECT_TRUE(test::waitUntil([&] { return count == 1000; }));
    // Pumping after the thousandth delivery catches any surplus delivery before the exact count is
    // checked.
    test::pump(20);
    EXPECT_EQ(count, 1000);
}

TEST(IPXSocket, AHandlerMayCloseTheSocket)
{
    test::ReservedPort port;
    IPX receiver;
    IPX sender;
    configure(receiver, port.port());
    configure(sender, port.port());
    receiver.Open();
    sender.Open();
    int calls = 0;
    receiver.OnReceiveData = [&](IPX* self, const char*, int, const TSockAddrIPX&, int) {
        ++calls;
        // Closing inside the handler must stop delivery of the datagrams still queued: five are
        // sent, exactly one call is expected.
        self->Close();
    };
    for (int i = 0; i < 5; ++i) {
        sender.SendBuffer("x", 1);
    }
    ASSERT_TRUE(test::waitUntil([&] { return calls > 0; }));
    test::pump(50);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(receiver.isOpen());
}

TEST(IPXSocket, ADatagramLongerThanTheLongestArrivesLongerSoThatItsReceiverCanDropIt)
{
    test::ReservedPort port;
    IPX receiver;
    Received received;
    configure(receiver, port.port());
    receiver.Open();
    collectInto(receiver, received);
    IPX sender;
    configure(sender, port.port());
    sender.Open();

    // The longest datagram is sent; one byte more is refused by the sender
    // and, sent by another program, arrives one byte too long; anything
    // longer arrives cut to the buffer, which is still too long.
    const QByteArray longest(IPX::MaxDatagram, 'L');
    ASSERT_TRUE(sender.SendBuffer(longest.constData(), static_cast<int>(longest.size())));
    const QByteArray oneMore(IPX::MaxDatagram + 1, 'M');
    EXPECT_FALSE(sender.SendBuffer(oneMore.constData(), static_cast<int>(oneMore.size())));
    // A plain socket sends what IPX refuses. It needs SO_BROADCAST, or sendto to a broadcast
    // address fails.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(LoopbackBroadcast.toIPv4Address());
    to.sin_port = htons(port.port());
    const QByteArray muchLonger(20'000, 'X');
    for (const QByteArray* datagram : {&oneMore, &muchLonger}) {
        EXPECT_EQ(::sendto(fd, datagram->constData(), static_cast<size_t>(datagram->size()), 0,
                           reinterpret_cast<const sockaddr*>(&to), sizeof to),
                  datagram->size());
    }
    ::close(fd);
    // On loopback the three arrive in sending order, which the index checks rely on.
    ASSERT_TRUE(test::waitUntil([&] { return received.datagrams.size() == 3; }));
    EXPECT_EQ(received.datagrams.at(0), longest);
    EXPECT_EQ(received.datagrams.at(1), oneMore);
    // The 20000-byte datagram is cut to ReceiveBufferSize, which the next line shows is still
    // longer than MaxDatagram, so the receiver can tell it is oversized.
    EXPECT_EQ(received.datagrams.at(2).size(), IPX::ReceiveBufferSize);
    EXPECT_GT(received.datagrams.at(2).size(), IPX::MaxDatagram);
}
