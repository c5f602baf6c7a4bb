/*
 * Plays a room client over a loopback broadcast socket, sending sealed envelopes and recording
 * every datagram it can open. Outgoing text goes through `send`, which seals with the
 * `SealedLink`; `forge` seals directly with the room key, and `request` and `reply` wrap bodies in
 * broadcast or addressed envelopes first. Incoming datagrams first reach the sealer, which learns
 * Server's time. They are then decrypted again here with whichever key the header names and
 * appended to `m_heard` with flags. `heardFrom` and `count` filter that record by its first and
 * third lines.
 */
#include "tests/support/RoomPeer.h"

#include "common/AnsiText.h"
#include "common/Clock.h"
#include "common/net/Envelope.h"
#include "common/net/Seal.h"

#include <QHostAddress>

namespace brenvik::test {

RoomPeer::RoomPeer(const RoomKeys& keys, const Clock& clock, quint16 port)
    : m_keys(keys)
    , m_clock(clock)
    , m_sealer(SealedLink::Role::Client, keys, clock)
{
    // Local and remote socket numbers are the same port, so the peer hears broadcasts sent on it,
    // including the programs' traffic.
    m_ipx.setLocalSocketNumber(port);
    m_ipx.setRemoteSocketNumber(port);
    m_ipx.setBroadcastAddress(QHostAddress(QStringLiteral("127.255.255.255")));
    m_ipx.OnReceiveData = [this](IPX*, const char* buffer, int length, const TSockAddrIPX&, int) {
        // An observer: everything sealed with the room key or with one of
        // its computers' keys, as it is.
        // The sealer learns Server's time (and name) from its answers.
        SealedLink::Received opened;
        // The result of `open` is not used here; the call runs only so the sealer updates its
        // state from Server's answers.
        m_sealer.open(buffer, length, opened);
        const auto* bytes = reinterpret_cast<const unsigned char*>(buffer);
        Seal::Header header;
        QByteArray plaintext;
        if (Seal::readHeader(bytes, length, header) != Seal::Status::Ok) {
            return;
        }
        // The room key id selects the room key, and the computer key id selects the computer whose
        // number matches the header. Any other id leaves `key` null and the datagram is dropped.
        const SymmetricKey* key = header.keyId == Seal::RoomKeyId ? &m_keys.roomKey() : nullptr;
        for (const ComputerKey& computer : m_keys.computers()) {
            if (header.keyId == Seal::ComputerKeyId && computer.number == header.computerNumber) {
                key = &computer.key;
            }
        }
        if (key == nullptr || Seal::decrypt(*key, bytes, length, header, plaintext) != Seal::Status::Ok) {
            return;
        }
        Heard heard;
        heard.lines = Envelope::splitLines(AnsiText::decode(plaintext));
        heard.computerKey = header.keyId == Seal::ComputerKeyId;
        // The signature check uses Server's public key on the raw datagram, apart from which key
        // decrypted it.
        heard.signedByServer = Seal::verifySignature(m_keys.serverPublicKey(), bytes, length);
        m_heard.append(heard);
    };
    m_ipx.Open();
}

void RoomPeer::send(const QString& envelope)
{
    sendRaw(m_sealer.seal(AnsiText::encode(envelope)));
}

void RoomPeer::forge(const QString& envelope)
{
    // Before any answer from Server has given its time, the stamp falls back to this peer's clock.
    const qint64 stamp = m_sealer.serverTimeMs().value_or(m_clock.utcMs());
    sendRaw(Seal::seal(m_keys.roomKey(), Seal::RoomKeyId, 0, AnsiText::encode(envelope), stamp, nullptr));
}

void RoomPeer::askServerTime(const QString& from)
{
    request(from, m_sealer.newTimeRequestBody());
}

void RoomPeer::sendRaw(const QByteArray& datagram)
{
    m_ipx.SendBuffer(datagram.constData(), static_cast<int>(datagram.size()));
}

void RoomPeer::request(const QString& from, const QString& body)
{
    send(Envelope::broadcastText(from, body));
}

void RoomPeer::reply(const QString& from, const QString& to, const QStringList& lines)
{
    // The command tag becomes the first line of the body, ahead of the given lines.
    send(Envelope::addressedText(from, to, Envelope::joinLines(QStringList{Envelope::commandTag()} + lines)));
}

QList<RoomPeer::Heard> RoomPeer::heardFrom(const QString& sender) const
{
    QList<Heard> result;
    for (const Heard& heard : m_heard) {
        // An entry counts as from `sender` when its first decoded line equals that name; empty
        // entries never match.
        if (!heard.lines.isEmpty() && heard.lines.first() == sender) {
            result.append(heard);
        }
    }
    return result;
}

int RoomPeer::count(const QString& sender, const QString& line3) const
{
    int n = 0;
    for (const Heard& heard : heardFrom(sender)) {
        // Index 2 is the third line, and entries with two lines or fewer are not counted. For
        // example, lines `{A, B, X}` count for `count("A", "X")`.
        n += heard.lines.size() > 2 && heard.lines.at(2) == line3 ? 1 : 0;
    }
    return n;
}

} // namespace brenvik::test
