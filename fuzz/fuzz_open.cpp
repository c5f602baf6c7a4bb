// Fuzzing the datagram opener: SealedLink::open of a Server, a Client (PC01)
// and a Listener, all three enrolled in the same room (the Client synchronised
// with Server's time, which the Listener keeps by the same clock as Server),
// given the same bytes.
//
// Random bytes almost never get past the decryption, so most inputs build a
// valid datagram first and may then damage it. An input is a control byte and
// what it asks for:
//
//   control bit 0 clear: the rest of the input is a datagram off the wire.
//   control bit 0 set:   a datagram is sealed and opened; then follow
//     bytes 1-2   its timestamp: the clock's time plus this many 10 ms
//                 (big-endian, signed)
//     byte 3      the clock moves on 4 + this many ms first
//     bytes 4-5   where the damage goes (big-endian)
//     byte 6      its argument: the bit to flip, how many bytes to cut or
//                 append
//     bytes 7-14  only with control bit 5: the timestamp itself (big-endian)
//     the rest    the envelope
//   control bit 1: Server signs it;
//   control bit 2: the envelope answers the Client's latest time request,
//                  the rest being Server's time (always signed);
//   control bits 3-4: the damage: 0 none, 1 flip one bit, 2 cut bytes off
//                  the end, 3 append bytes;
//   control bit 6: sealed with PC01's computer key instead of the room key.
//
// The run stops (abort) when the opener breaks a rule it must keep:
// bytes nobody sealed are never accepted, a damaged datagram is never
// accepted (except that Server and a Listener do not check the signature of
// ordinary envelopes), a delivered envelope is the datagram less its
// overhead, a copy is never delivered twice, drops are counted one each, and
// a time answer sets exactly the time it carries.

#include "common/Clock.h"
#include "common/net/ComputerKeys.h"
#include "common/net/Envelope.h"
#include "common/net/RoomKeys.h"
#include "common/net/Seal.h"
#include "common/net/SealedLink.h"
#include "fuzz/FuzzSupport.h"
#include "tests/fakes/TestClock.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>

namespace brenvik {

namespace {

using fuzz::check;
using fuzz::fail;

// Reads the input from the front; past its end every byte reads as zero.
class Reader
{
public:
    Reader(const uint8_t* data, size_t size)
        : m_data(data)
        , m_size(size)
    {}

    quint8 byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    quint16 u16()
    {
        const quint8 high = byte();
        return static_cast<quint16>((high << 8) | byte());
    }
    quint64 u64()
    {
        quint64 value = 0;
        for (int i = 0; i < 8; ++i) {
            value = (value << 8) | byte();
        }
        return value;
    }
    QByteArray rest()
    {
        const size_t from = m_pos < m_size ? m_pos : m_size;
        m_pos = m_size;
        return QByteArray(reinterpret_cast<const char*>(m_data + from), static_cast<qsizetype>(m_size - from));
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// How much of a datagram a damage touched.
enum class Damage
{
    None,
    Signature, // only the signature
    Sealed,    // the header, the ciphertext or the length
};

Damage damage(QByteArray& datagram, int kind, quint16 position, quint8 argument)
{
    const auto size = datagram.size();
    if (kind == 0 || size == 0) {
        return Damage::None;
    }
    if (kind == 1) {
        const bool isSigned = (static_cast<unsigned char>(datagram[4]) & Seal::FlagSigned) != 0;
        const qsizetype signatureStart = size - (isSigned ? Seal::SignatureSize : 0);
        const qsizetype at = position % size;
        datagram[at] = static_cast<char>(datagram[at] ^ (1 << (argument & 7)));
        return at >= signatureStart ? Damage::Signature : Damage::Sealed;
    }
    if (kind == 2) {
        datagram.chop(argument % size + 1);
        return Damage::Sealed;
    }
    datagram.append(argument % 64 + 1, static_cast<char>(argument));
    return Damage::Sealed;
}

bool isCryptoDrop(SealedLink::Drop drop)
{
    return drop == SealedLink::Drop::Format || drop == SealedLink::Drop::KeyId ||
           drop == SealedLink::Drop::Decryption || drop == SealedLink::Drop::BadSignature;
}

ComputerKeys enrolled(const QString& name)
{
    ComputerKeys table;
    table.enrol(name);
    return table;
}

struct Fixture
{
    TestClock clock;
    RoomKeys keys = RoomKeys::generate();
    ComputerKeys computers = enrolled(QStringLiteral("PC01"));
    ComputerKey pc01 = *computers.find(QStringLiteral("PC01"));
    SealedLink server{SealedLink::Role::Server, keys, clock};
    SealedLink client{SealedLink::Role::Client, keys.enrolment({pc01}), clock};
    SealedLink listener{SealedLink::Role::Listener, keys, clock};

    Fixture()
    {
        client.setOwnName(QStringLiteral("PC01"));
        server.setComputerKeys(computers);
        listener.setComputerKeys(computers);
    }

    qint64 nowMs() const { return clock.now().toMSecsSinceEpoch(); }
};

Fixture* fixture = nullptr;

// Opens a datagram and checks what the link made of it.
SealedLink::Result openChecked(SealedLink& link, const QByteArray& datagram, bool raw, Damage damaged)
{
    SealedLink::Received out;
    const quint64 droppedBefore = link.droppedTotal();
    const SealedLink::Result result = link.open(datagram.constData(), static_cast<int>(datagram.size()), out);

    if (result == SealedLink::Result::Dropped) {
        const quint64 counted = out.drop == SealedLink::Drop::Count ? 0 : 1;
        check(link.droppedTotal() == droppedBefore + counted, "a drop is counted once, under its reason");
        check(raw || damaged != Damage::None || !isCryptoDrop(out.drop),
              "a datagram sealed with the room's keys passes format, key and signature checks");
        return result;
    }
    check(link.droppedTotal() == droppedBefore, "nothing is counted as dropped for an accepted datagram");
    check(!raw, "bytes nobody sealed are never accepted");
    // Server and a Listener take ordinary envelopes unsigned, so they do not
    // look at a signature; a Client and every time answer need it sound.
    check(damaged == Damage::None || (damaged == Damage::Signature && link.role() != SealedLink::Role::Client &&
                                      result != SealedLink::Result::TimeAnswer),
          "a damaged datagram is never accepted");

    switch (result) {
    case SealedLink::Result::Deliver: {
        const bool hasSignature = (static_cast<unsigned char>(datagram[4]) & Seal::FlagSigned) != 0;
        check(out.plaintext.size() == datagram.size() - Seal::overhead(hasSignature),
              "a delivered envelope is the datagram less its overhead");
        if (link.role() == SealedLink::Role::Client) {
            check(out.signedByServer == hasSignature, "a Client knows whether Server signed");
        }
        SealedLink::Received again;
        check(link.open(datagram.constData(), static_cast<int>(datagram.size()), again) != SealedLink::Result::Deliver,
              "a copy is never delivered twice");
        break;
    }
    case SealedLink::Result::TimeRequest: {
        check(link.role() == SealedLink::Role::Server, "only Server is asked the time");
        check(out.challenge.size() == SealedLink::ChallengeHexDigits, "a challenge has 32 hex digits");
        const QString answer = link.timeAnswerBody(out.challenge);
        check(answer.startsWith(QStringLiteral("TIME!") + QString::fromLatin1(out.challenge) + u':'),
              "the time answer carries the challenge");
        break;
    }
    case SealedLink::Result::TimeAnswer:
        check(link.role() == SealedLink::Role::Client, "only Clients learn Server's time");
        check(link.synchronized(), "a link knows Server's time after its answer");
        break;
    case SealedLink::Result::Dropped:
        break;
    }
    return result;
}

// Answers the link's latest time request, as Server does, with the time
// given as text, and opens the answer.
SealedLink::Result answerTime(SealedLink& link, const QByteArray& serverTime, qint64 stampMs, int damageKind,
                              quint16 position, quint8 argument)
{
    const QByteArray challenge = link.newTimeRequestBody().mid(5).toLatin1();
    check(challenge.size() == SealedLink::ChallengeHexDigits, "a time request carries 32 hex digits");
    const QByteArray envelope = QByteArrayLiteral("SERVER\r\nM\r\nPC01\r\nTIME!") + challenge + ':' + serverTime;
    QByteArray datagram = Seal::seal(fixture->keys, envelope, stampMs, true);
    check(!datagram.isEmpty(), "Server's keys seal");
    const Damage damaged = damage(datagram, damageKind, position, argument);
    const SealedLink::Result result = openChecked(link, datagram, false, damaged);

    // The time is the answer's line up to its end.
    qsizetype end = 0;
    while (end < serverTime.size() && serverTime[end] != '\r' && serverTime[end] != '\n') {
        ++end;
    }
    bool ok = false;
    qint64 expected = serverTime.left(end).toLongLong(&ok);
    ok = ok && expected <= SealedLink::LatestServerTimeMs;
    if (result == SealedLink::Result::TimeAnswer) {
        check(damaged == Damage::None, "a damaged time answer is never accepted");
        check(ok && expected > 0 && link.serverTimeMs() == expected, "a time answer sets the time it carries");
    } else if (damaged == Damage::None && ok && expected > 0) {
        fail("a sound answer to the latest time request is accepted");
    }
    return result;
}

void synchronize(SealedLink& link)
{
    const qint64 now = fixture->nowMs();
    const SealedLink::Result result = answerTime(link, QByteArray::number(now), now, 0, 0, 0);
    check(result == SealedLink::Result::TimeAnswer && link.serverTimeMs() == now, "a link learns Server's time");
}

} // namespace

} // namespace brenvik

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    using namespace brenvik;
    fuzz::startApplication("fuzz_open");

    static Fixture instance;
    fixture = &instance;
    check(instance.keys.valid() && instance.keys.canSign(), "the generated keys can seal and sign");
    synchronize(instance.client);
    check(instance.listener.synchronized(), "a Listener keeps Server's time from the start");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace brenvik;
    Fixture& f = *fixture;
    Reader in(data, size);
    const quint8 control = in.byte();

    if ((control & 0x01) == 0) {
        const QByteArray datagram = in.rest();
        openChecked(f.server, datagram, true, Damage::None);
        openChecked(f.client, datagram, true, Damage::None);
        openChecked(f.listener, datagram, true, Damage::None);
        return 0;
    }

    const bool sign = (control & 0x02) != 0;
    const bool timeAnswer = (control & 0x04) != 0;
    const int damageKind = (control >> 3) & 0x03;
    const bool ownStamp = (control & 0x20) != 0;
    const bool computerKey = (control & 0x40) != 0;
    const auto offset = static_cast<qint16>(in.u16());
    f.clock.advanceMs(4 + in.byte());
    const quint16 position = in.u16();
    const quint8 argument = in.byte();
    const qint64 stampMs = ownStamp ? static_cast<qint64>(in.u64()) : f.nowMs() + offset * qint64(10);
    // Nothing longer than 8 KiB is sealed; a time answer's head takes 55 bytes of it.
    const QByteArray rest = in.rest().left(Envelope::MaxBytes);

    if (timeAnswer) {
        const QByteArray time = rest.left(Envelope::MaxBytes - 64);
        answerTime(f.client, time, stampMs, damageKind, position, argument);
        // Back to the true time for the inputs that follow.
        synchronize(f.client);
        return 0;
    }

    QByteArray datagram = computerKey ? Seal::seal(f.pc01.key, Seal::ComputerKeyId, f.pc01.number, rest, stampMs,
                                                   sign ? &f.keys.secretKey() : nullptr)
                                      : Seal::seal(f.keys, rest, stampMs, sign);
    check(datagram.size() == rest.size() + Seal::overhead(sign), "a datagram is its envelope and overhead");
    const Damage damaged = damage(datagram, damageKind, position, argument);
    openChecked(f.server, datagram, false, damaged);
    openChecked(f.client, datagram, false, damaged);
    openChecked(f.listener, datagram, false, damaged);
    return 0;
}
