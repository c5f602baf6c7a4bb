// Fuzzing the handling of opened envelopes: the input is an envelope as the
// seal delivers it. It is split into lines, then handed to Server's
// ServerMain::receiveEnvelope and to a Client's
// ClientMessenger::receiveEnvelope.
//
// Server is "SERVER", the Client "PC01"; both run on fakes, with room keys
// made for the run, a temporary data folder and a clock standing at 09:00,
// inside Server's free period. Neither socket is ever open: Server's first
// announcement (made when a computer announces itself) finds its port taken
// and fails, and the Client is never started. Sending then fails: Server says
// nothing, the Client raises ESocketError. Its receiveEnvelope lets that
// error out to its caller (its announcement and its answer to the roll call
// send straight away), so the error is expected here and nothing else is.
//
// The two programs remember the computers they heard of; once they remember
// many, they are built anew so that the run neither slows down nor grows.

#include "client/ClientMessenger.h"
#include "common/Clock.h"
#include "common/net/ESocketError.h"
#include "common/net/Envelope.h"
#include "common/net/RoomKeys.h"
#include "fuzz/FuzzSupport.h"
#include "server/members/ClientHistoryFile.h"
#include "server/room/ComputerList.h"
#include "server/settings/ServerSettings.h"
#include "server/shell/ServerMain.h"
#include "tests/fakes/FakeDialogs.h"
#include "tests/fakes/FakeHostName.h"
#include "tests/fakes/FakeSoundPlayer.h"
#include "tests/fakes/TestClock.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QTemporaryDir>
#include <QTime>
#include <QtGlobal>

#include <arpa/inet.h>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace brenvik {

namespace {

using fuzz::check;

// How many computers the two programs may remember before they are built anew.
constexpr qsizetype MaxRemembered = 256;

QHostAddress loopbackBroadcast()
{
    return QHostAddress(QStringLiteral("127.255.255.255"));
}

// What the programs share and keep for the whole run.
struct Shared
{
    TestClock clock;
    FakeDialogs dialogs;
    FakeHostName hostName{QStringLiteral("SERVER")};
    RoomKeys keys = RoomKeys::generate();
    RoomKeys::Loaded loaded{keys};
    QTemporaryDir dataFolder;
    // A UDP port bound without address reuse: Server cannot bind it too.
    int portHolder = -1;
    quint16 takenPort = 0;
    bool locked = false;

    Shared()
    {
        portHolder = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        check(portHolder >= 0, "a UDP socket can be had");
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        local.sin_port = 0;
        check(::bind(portHolder, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0,
              "a loopback port can be bound");
        socklen_t length = sizeof local;
        check(::getsockname(portHolder, reinterpret_cast<sockaddr*>(&local), &length) == 0, "the port is known");
        takenPort = ntohs(local.sin_port);
    }
    ~Shared() { ::close(portHolder); }
};

// The two programs.
struct Room
{
    ComputerList computers;
    FakeSoundPlayer sound;
    ServerMain server;
    ClientMessenger client;

    explicit Room(Shared& shared)
        : server(ServerMain::Services{shared.clock, sound, shared.hostName}, computers, shared.loaded,
                 shared.dataFolder.path())
        , client(
              shared.keys, shared.clock, [] { return QStringLiteral("PC01"); }, [&shared] { return shared.locked; })
    {
        ServerSettings settings;
        // Free from 08:00 to 10:00: "我在计费吗?" gets its answer.
        settings.forFree = true;
        settings.freeTime1 = QTime(8, 0);
        settings.freeTime2 = QTime(10, 0);
        settings.localPort = shared.takenPort;
        settings.remotePort = shared.takenPort;
        settings.broadcastAddress = loopbackBroadcast();
        server.setSettings(settings);
        server.setComputerNameOverride(QStringLiteral("SERVER"));
        client.commandSocket().setBroadcastAddress(loopbackBroadcast());

        // Server learns its name from its first announcement, the Client
        // from its own; both follow a computer announcing itself.
        feedServer("PC00\r\nB\r\nStartNow");
        try {
            feedClient("SERVER\r\nB\r\nStartNow");
        } catch (const ESocketError&) {
            // Its socket is closed.
        }
        check(server.ComputerName() == QStringLiteral("SERVER") && client.OwnName() == QStringLiteral("PC01"),
              "both programs know their names");
        checkClosed();
        shared.dialogs.clear();
    }

    void feedServer(QByteArrayView envelope)
    {
        server.receiveEnvelope(envelope.data(), static_cast<int>(envelope.size()));
    }
    void feedClient(QByteArrayView envelope)
    {
        client.receiveEnvelope(envelope.data(), static_cast<int>(envelope.size()));
    }

    void checkClosed()
    {
        check(!server.IPX1().isOpen() && !client.commandSocket().isOpen(), "no socket is ever opened");
    }

    qsizetype remembered() const
    {
        return server.PeerList().size() + computers.count() + client.PeerList().size() + sound.played().size();
    }
};

// Everything of the run; the programs go before what they use.
struct Run
{
    Shared shared;
    std::unique_ptr<Room> room;

    void rebuild()
    {
        room.reset();
        QFile::remove(QDir(shared.dataFolder.path()).filePath(ClientHistoryFile::fileName()));
        room = std::make_unique<Room>(shared);
    }
};

Run* run = nullptr;

void splitChecked(const char* data, int length)
{
    const QString text = Envelope::decode(data, length, false);
    const QStringList lines = Envelope::splitLines(text);
    for (const QString& line : lines) {
        check(!line.contains(u'\r') && !line.contains(u'\n'), "no line holds a line end");
    }
    check(Envelope::splitLines(Envelope::joinLines(lines)) == lines, "joined lines split into the same lines");
    check(!Envelope::decode(data, length, true).contains(QChar(u'\0')), "text read up to the first NUL has none");
}

} // namespace

} // namespace brenvik

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    using namespace brenvik;
    fuzz::startApplication("fuzz_envelope");

    static Run instance;
    check(instance.shared.dataFolder.isValid(), "a temporary data folder can be made");
    instance.rebuild();
    run = &instance;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace brenvik;
    if (size > static_cast<size_t>(Envelope::MaxBytes)) {
        return -1; // the seal never delivers more
    }
    const auto* bytes = reinterpret_cast<const char*>(data);
    const int length = static_cast<int>(size);

    splitChecked(bytes, length);

    Room& room = *run->room;
    run->shared.locked = size % 2 == 1;
    room.server.receiveEnvelope(bytes, length);
    try {
        room.client.receiveEnvelope(bytes, length);
    } catch (const ESocketError&) {
        // A send of the Client's (see above).
    }
    room.checkClosed();
    run->shared.dialogs.clear();

    if (room.remembered() > MaxRemembered) {
        run->rebuild();
    }
    return 0;
}
