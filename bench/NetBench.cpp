// How fast received datagrams are taken off the socket and handled. Every
// case drains a burst of datagrams queued in the socket beforehand (untimed),
// as a room's replies to one status poll arrive at Server:
//
//   a_raw_recvfrom           non-blocking recvfrom until EAGAIN: the floor
//   b_qudpsocket_read        QUdpSocket, hasPendingDatagrams / readDatagram
//   b_qudpsocket_receive     QUdpSocket, receiveDatagram
//   c0_ipx_eventloop         IPX through the event loop, a handler that only counts
//   c_ipx_servermain         IPX + ServerMain::IPX1ReceiveData through the event
//                            loop: Server's real receive path, status replies of
//                            a thousand PCs whose rows exist
//   d0_seal_open_room_key    the replies under the room key, only read and
//                            decrypted: the bytes' share of d
//   d1_sealedlink_open_room_key  SealedLink::open of the PCs' announcements
//                            under the room key: the whole first-version path
//                            (decrypt, time window, one replay cache), with a
//                            lookup of the name only
//   d_sealedlink_open_server SealedLink::open of those replies, each under its
//                            PC's computer key (number looked up, the key's
//                            own replay cache, sender checked), no socket;
//                            d − d1 is what the computer keys cost a datagram
//   e_sealedlink_open_client a Client opening Server-signed datagrams
//   f_servermain_envelope    ServerMain::receiveEnvelope of the opened replies
//
// per_datagram is the CPU time per datagram; items_per_second the rate.
// Everything is sent to 127.0.0.1 on free ports.
#include "bench/support/FreePort.h"
#include "common/AnsiText.h"
#include "common/Clock.h"
#include "common/net/ComputerKeys.h"
#include "common/net/Envelope.h"
#include "common/net/IPX.h"
#include "common/net/Protocol.h"
#include "common/net/RoomKeys.h"
#include "common/net/Seal.h"
#include "common/net/SealedLink.h"
#include "server/room/ComputerList.h"
#include "server/shell/ServerMain.h"
#include "tests/fakes/FakeDialogs.h"
#include "tests/fakes/FakeHostName.h"
#include "tests/fakes/FakeSoundPlayer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <cerrno>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace brenvik;

namespace {

constexpr int Burst = 1000;
constexpr int SocketBufferBytes = 4 * 1024 * 1024;
constexpr qint64 DrainTimeoutMs = 2'000;

QString serverName()
{
    return QStringLiteral("SERVER");
}

// A non-blocking socket bound to the port, with SO_REUSEADDR and a receive
// buffer large enough for a burst; -1 on failure.
int openReceiver(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    int wanted = SocketBufferBytes;
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &wanted, sizeof wanted) != 0) {
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &wanted, sizeof wanted);
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(port);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends datagrams to 127.0.0.1 and a port.
struct LoopbackSender
{
    explicit LoopbackSender(quint16 port)
        : fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0))
    {
        const int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(port);
    }
    ~LoopbackSender() { ::close(fd); }
    LoopbackSender(const LoopbackSender&) = delete;
    LoopbackSender& operator=(const LoopbackSender&) = delete;

    // The number sent.
    int send(const std::vector<QByteArray>& datagrams) const
    {
        int sent = 0;
        for (const QByteArray& datagram : datagrams) {
            if (::sendto(fd, datagram.constData(), static_cast<size_t>(datagram.size()), 0,
                         reinterpret_cast<const sockaddr*>(&to), sizeof to) == datagram.size()) {
                ++sent;
            }
        }
        return sent;
    }

    int fd;
    sockaddr_in to{};
};

// The room of the benchmark: Server's keys, a Client's enrolment, and what a
// thousand PCs send and receive.
struct Room
{
    Room()
        : serverKeys(RoomKeys::generate())
    {
        for (int i = 1; i <= Burst; ++i) {
            const QString name = QStringLiteral("PC%1").arg(i, 4, 10, QLatin1Char('0'));
            names.append(name);
            computers.enrol(name);
            statusReplies.push_back(AnsiText::encode(Envelope::addressedText(
                name, serverName(),
                Envelope::joinLines(QStringList{Envelope::commandTag()} +
                                    Protocol::replyLines(Protocol::Reply::Status, {Protocol::lockedText()})))));
        }
        statusPoll = AnsiText::encode(Envelope::broadcastText(serverName(), Protocol::statusPoll()));
        for (const QString& name : std::as_const(names)) {
            announcements.push_back(AnsiText::encode(Envelope::broadcastText(name, Protocol::startNow())));
        }
        // The room's PCs, each with its own computer key, as one peer
        // (brenvik-roomsim) holds them.
        clientKeys = serverKeys.enrolment(computers.entries());
    }

    RoomKeys serverKeys;
    ComputerKeys computers;
    RoomKeys clientKeys;
    QStringList names;
    std::vector<QByteArray> statusReplies; // envelopes, GB18030
    std::vector<QByteArray> announcements; // "StartNow" of every PC
    QByteArray statusPoll;
};

const Room& room()
{
    static const Room instance;
    return instance;
}

SystemClock& systemClock()
{
    static SystemClock clock;
    return clock;
}

// Fresh datagrams (new nonces, stamped now) for the envelopes.
std::vector<QByteArray> sealAll(const RoomKeys& keys, const std::vector<QByteArray>& envelopes, bool sign)
{
    const qint64 now = systemClock().utcMs();
    std::vector<QByteArray> datagrams;
    datagrams.reserve(envelopes.size());
    for (const QByteArray& envelope : envelopes) {
        datagrams.push_back(Seal::seal(keys, envelope, now, sign));
    }
    return datagrams;
}

// The PCs' status replies, each sealed with its PC's computer key.
std::vector<QByteArray> freshStatusReplies()
{
    static SealedLink pcs(SealedLink::Role::Client, room().clientKeys, systemClock());
    std::vector<QByteArray> datagrams;
    datagrams.reserve(room().statusReplies.size());
    for (const QByteArray& envelope : room().statusReplies) {
        datagrams.push_back(pcs.seal(envelope));
    }
    return datagrams;
}

// The same replies under the room key, as every PC sealed them before each
// had a key of its own: the cost of opening without a key lookup.
std::vector<QByteArray> roomKeyStatusReplies()
{
    return sealAll(room().clientKeys, room().statusReplies, false);
}

void report(benchmark::State& state, qint64 handled, qint64 lost)
{
    state.SetItemsProcessed(handled);
    state.counters["per_datagram"] =
        benchmark::Counter(static_cast<double>(handled), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["lost"] = static_cast<double>(lost);
}

// Whatever is still on its way to the socket, untimed: what arrives later than
// the drain counts as handled late, not as lost.
int drainLate(int fd, char* buffer)
{
    int count = 0;
    pollfd waiting{fd, POLLIN, 0};
    while (::poll(&waiting, 1, 50) > 0) {
        while (::recv(fd, buffer, IPX::ReceiveBufferSize, MSG_DONTWAIT) >= 0) {
            ++count;
        }
    }
    return count;
}

void BM_RawRecvfrom(benchmark::State& state)
{
    const quint16 port = bench::freePort();
    const int fd = openReceiver(port);
    if (fd < 0) {
        state.SkipWithError("cannot bind the receiver");
        return;
    }
    const LoopbackSender sender(port);
    const std::vector<QByteArray> datagrams = freshStatusReplies(); // not opened: the same bytes do
    std::unique_ptr<char[]> buffer(new char[IPX::ReceiveBufferSize]);
    qint64 sent = 0;
    qint64 handled = 0;
    for (auto _ : state) {
        state.PauseTiming();
        sent += sender.send(datagrams);
        state.ResumeTiming();
        for (;;) {
            sockaddr_in from{};
            socklen_t fromLength = sizeof from;
            const ssize_t received = ::recvfrom(fd, buffer.get(), IPX::ReceiveBufferSize, MSG_DONTWAIT | MSG_TRUNC,
                                                reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (received < 0) {
                if (errno == EINTR) {
                    continue;
                }
                break;
            }
            benchmark::DoNotOptimize(buffer[0]);
            ++handled;
        }
    }
    const int late = drainLate(fd, buffer.get());
    ::close(fd);
    report(state, handled, sent - handled - late);
}

template <bool UseReceiveDatagram> void BM_QUdpSocket(benchmark::State& state)
{
    const quint16 port = bench::freePort();
    QUdpSocket socket;
    if (!socket.bind(QHostAddress(QHostAddress::AnyIPv4), port,
                     QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
        state.SkipWithError("cannot bind the QUdpSocket");
        return;
    }
    socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, SocketBufferBytes);
    const LoopbackSender sender(port);
    const std::vector<QByteArray> datagrams = freshStatusReplies();
    std::unique_ptr<char[]> buffer(new char[IPX::ReceiveBufferSize]);
    qint64 sent = 0;
    qint64 handled = 0;
    for (auto _ : state) {
        state.PauseTiming();
        sent += sender.send(datagrams);
        state.ResumeTiming();
        if constexpr (UseReceiveDatagram) {
            while (socket.hasPendingDatagrams()) {
                const QNetworkDatagram datagram = socket.receiveDatagram();
                if (!datagram.isValid()) {
                    break;
                }
                benchmark::DoNotOptimize(datagram.data().constData());
                ++handled;
            }
        } else {
            while (socket.hasPendingDatagrams()) {
                QHostAddress from;
                quint16 fromPort = 0;
                if (socket.readDatagram(buffer.get(), IPX::ReceiveBufferSize, &from, &fromPort) < 0) {
                    break;
                }
                benchmark::DoNotOptimize(buffer[0]);
                ++handled;
            }
        }
    }
    const int late = drainLate(static_cast<int>(socket.socketDescriptor()), buffer.get());
    report(state, handled, sent - handled - late);
}

// Runs the event loop until done() or the timeout; false on timeout.
template <typename Done> bool processEventsUntil(const Done& done)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (elapsed.elapsed() > DrainTimeoutMs) {
            return false;
        }
    }
    return true;
}

void BM_IpxEventLoop(benchmark::State& state)
{
    const quint16 port = bench::freePort();
    IPX ipx;
    ipx.setLocalSocketNumber(port);
    ipx.setRemoteSocketNumber(port);
    ipx.setBroadcastAddress(QHostAddress(QStringLiteral("127.255.255.255")));
    qint64 count = 0;
    ipx.OnReceiveData = [&count](IPX*, const char* data, int, const TSockAddrIPX&, int) {
        benchmark::DoNotOptimize(data[0]);
        ++count;
    };
    try {
        ipx.Open();
    } catch (const ESocketError&) {
        state.SkipWithError("cannot open IPX");
        return;
    }
    QCoreApplication::processEvents(); // the send notice of a new socket
    const LoopbackSender sender(port);
    const std::vector<QByteArray> datagrams = freshStatusReplies();
    qint64 sent = 0;
    for (auto _ : state) {
        state.PauseTiming();
        sent += sender.send(datagrams);
        state.ResumeTiming();
        processEventsUntil([&] { return count >= sent; });
    }
    const qint64 handled = count;
    processEventsUntil([&] { return count >= sent; }); // late arrivals, untimed
    report(state, handled, sent - count);
}

// Server as the main bar runs it, on a free port, with a row for every PC.
struct ServerRig
{
    explicit ServerRig(const Clock& clock)
        : hostName(serverName())
        , port(bench::freePort())
    {
        for (const QString& name : room().names) {
            computers.add(name);
        }
        const RoomKeys::Loaded keys(room().serverKeys);
        room().computers.save(QDir(dataFolder.path()).filePath(ComputerKeys::fileName()));
        server = std::make_unique<ServerMain>(ServerMain::Services{clock, sound, hostName}, computers, keys,
                                              dataFolder.path());
        ServerSettings settings;
        settings.localPort = port;
        settings.remotePort = port;
        settings.broadcastAddress = QHostAddress(QStringLiteral("127.255.255.255"));
        server->setSettings(settings);
        server->setComputerNameOverride(serverName());
        server->Announce();
        QObject::connect(&computers, &ComputerList::changed, [this] { ++changes; });
        // Server hears its own "StartNow".
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 100) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
    }

    // Every row Unreachable, so that each status reply changes its row once.
    void markAllUnreachable()
    {
        computers.beginUpdate();
        for (int i = 0; i < computers.count(); ++i) {
            computers.setState(computers.at(i), ComputerState::Unreachable);
        }
        computers.endUpdate();
        changes = 0;
    }

    FakeDialogs dialogs;
    FakeSoundPlayer sound;
    FakeHostName hostName;
    ComputerList computers;
    QTemporaryDir dataFolder;
    quint16 port;
    std::unique_ptr<ServerMain> server;
    qint64 changes = 0;
};

std::unique_ptr<ServerRig> theServerRig;

ServerRig& serverRig()
{
    if (!theServerRig) {
        theServerRig = std::make_unique<ServerRig>(systemClock());
    }
    return *theServerRig;
}

void BM_IpxServerMain(benchmark::State& state)
{
    ServerRig& rig = serverRig();
    if (!rig.server->IPX1().isOpen()) {
        state.SkipWithError("Server's socket is not open");
        return;
    }
    const LoopbackSender sender(rig.port);
    const quint64 droppedBefore = rig.server->link().droppedTotal();
    qint64 handled = 0;
    qint64 lost = 0;
    for (auto _ : state) {
        state.PauseTiming();
        rig.markAllUnreachable();
        const std::vector<QByteArray> datagrams = freshStatusReplies();
        const int sent = sender.send(datagrams);
        state.ResumeTiming();
        processEventsUntil([&] { return rig.changes >= sent; });
        handled += rig.changes;
        lost += sent - rig.changes;
    }
    report(state, handled, lost);
    state.counters["dropped"] = static_cast<double>(rig.server->link().droppedTotal() - droppedBefore);
}

// Opens fresh datagrams (made outside the timing) through the link, counting
// what was delivered and what was dropped.
template <typename MakeDatagrams>
void timeOpening(benchmark::State& state, SealedLink& link, const MakeDatagrams& makeDatagrams)
{
    SealedLink::Received received;
    qint64 handled = 0;
    qint64 dropped = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<QByteArray> datagrams = makeDatagrams();
        state.ResumeTiming();
        for (const QByteArray& datagram : datagrams) {
            if (link.open(datagram.constData(), static_cast<int>(datagram.size()), received) ==
                SealedLink::Result::Deliver) {
                ++handled;
            } else {
                ++dropped;
            }
        }
    }
    report(state, handled, 0);
    state.counters["dropped"] = static_cast<double>(dropped);
}

// A thousand PCs' status replies, each under its own computer key: the
// number looked up, the key's replay cache, the sender checked.
void BM_SealedLinkOpenServer(benchmark::State& state)
{
    SealedLink link(SealedLink::Role::Server, room().serverKeys, systemClock());
    link.setComputerKeys(room().computers);
    timeOpening(state, link, [] { return freshStatusReplies(); });
}

// The bytes alone, for comparison: the replies under the room key, read and
// decrypted without any lookup (what every reply cost before).
void BM_SealOpenRoomKey(benchmark::State& state)
{
    qint64 handled = 0;
    QByteArray plaintext;
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<QByteArray> datagrams = roomKeyStatusReplies();
        state.ResumeTiming();
        for (const QByteArray& datagram : datagrams) {
            const auto* bytes = reinterpret_cast<const unsigned char*>(datagram.constData());
            Seal::Header header;
            if (Seal::readHeader(bytes, static_cast<int>(datagram.size()), header) == Seal::Status::Ok &&
                Seal::decrypt(room().serverKeys.roomKey(), bytes, static_cast<int>(datagram.size()), header,
                              plaintext) == Seal::Status::Ok) {
                ++handled;
            }
        }
    }
    report(state, handled, 0);
}

// The PCs' announcements under the room key: the path every datagram took
// before the PCs had keys of their own.
void BM_SealedLinkOpenRoomKey(benchmark::State& state)
{
    SealedLink link(SealedLink::Role::Server, room().serverKeys, systemClock());
    link.setComputerKeys(room().computers);
    timeOpening(state, link, [] { return sealAll(room().clientKeys, room().announcements, false); });
}

void BM_SealedLinkOpenClient(benchmark::State& state)
{
    SealedLink server(SealedLink::Role::Server, room().serverKeys, systemClock());
    server.setComputerKeys(room().computers);
    SealedLink client(SealedLink::Role::Client, room().clientKeys, systemClock());
    SealedLink::Received received;
    // The time handshake: the Client accepts nothing before.
    const QByteArray request =
        client.seal(AnsiText::encode(Envelope::broadcastText(room().names.first(), client.newTimeRequestBody())));
    if (server.open(request.constData(), static_cast<int>(request.size()), received) !=
        SealedLink::Result::TimeRequest) {
        state.SkipWithError("the time request was not taken");
        return;
    }
    const QByteArray answer = server.seal(AnsiText::encode(
        Envelope::addressedText(serverName(), room().names.first(), server.timeAnswerBody(received.challenge))));
    if (client.open(answer.constData(), static_cast<int>(answer.size()), received) != SealedLink::Result::TimeAnswer) {
        state.SkipWithError("the time answer was not taken");
        return;
    }
    const std::vector<QByteArray> polls(Burst, room().statusPoll);
    timeOpening(state, client, [&polls] { return sealAll(room().serverKeys, polls, true); });
}

void BM_ServerMainReceiveEnvelope(benchmark::State& state)
{
    ServerRig& rig = serverRig();
    const std::vector<QByteArray>& envelopes = room().statusReplies;
    qint64 handled = 0;
    for (auto _ : state) {
        state.PauseTiming();
        rig.markAllUnreachable();
        state.ResumeTiming();
        for (const QByteArray& envelope : envelopes) {
            rig.server->receiveEnvelope(envelope.constData(), static_cast<int>(envelope.size()));
        }
        handled += rig.changes;
    }
    report(state, handled, static_cast<qint64>(state.iterations()) * Burst - handled);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    QCoreApplication app(argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    room(); // keys and envelopes before any timing
    benchmark::RegisterBenchmark("a_raw_recvfrom", BM_RawRecvfrom);
    benchmark::RegisterBenchmark("b_qudpsocket_read", BM_QUdpSocket<false>);
    benchmark::RegisterBenchmark("b_qudpsocket_receive", BM_QUdpSocket<true>);
    benchmark::RegisterBenchmark("c0_ipx_eventloop", BM_IpxEventLoop);
    benchmark::RegisterBenchmark("c_ipx_servermain", BM_IpxServerMain);
    benchmark::RegisterBenchmark("d0_seal_open_room_key", BM_SealOpenRoomKey);
    benchmark::RegisterBenchmark("d1_sealedlink_open_room_key", BM_SealedLinkOpenRoomKey);
    benchmark::RegisterBenchmark("d_sealedlink_open_server", BM_SealedLinkOpenServer);
    benchmark::RegisterBenchmark("e_sealedlink_open_client", BM_SealedLinkOpenClient);
    benchmark::RegisterBenchmark("f_servermain_envelope", BM_ServerMainReceiveEnvelope);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theServerRig.reset();
    return 0;
}
