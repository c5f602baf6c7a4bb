// Other computers of the room, for tests: it sends sealed envelopes as the
// clients would (unsigned, under the computer key of the sender named in the
// envelope: its keys must have it) and keeps everything it hears (its own
// datagrams too) that the room key or one of its computer keys opens, with
// whether Server signed it.
#pragma once

#include "common/net/IPX.h"
#include "common/net/RoomKeys.h"
#include "common/net/SealedLink.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace brenvik {
class Clock;
}

namespace brenvik::test {

class RoomPeer
{
public:
    struct Heard
    {
        QStringList lines; // the envelope's lines
        bool signedByServer = false;
        bool computerKey = false; // sealed with a computer's own key
    };

    RoomPeer(const RoomKeys& keys, const Clock& clock, quint16 port);

    // Sends an envelope text, sealed as a client seals.
    void send(const QString& envelope);
    // A "B" request from the named computer.
    void request(const QString& from, const QString& body);
    // An "M" datagram from the named computer: "VarNet", the lines, each ended by CR LF.
    void reply(const QString& from, const QString& to, const QStringList& lines);
    // Sends an envelope under the room key, unsigned, in any name: what
    // anybody who has the room key can send.
    void forge(const QString& envelope);
    // Asks Server's time as the named computer; the answer synchronizes the
    // sealer (sealer().synchronized()), which then also knows Server's name.
    void askServerTime(const QString& from);
    // Sends the raw bytes as they are.
    void sendRaw(const QByteArray& datagram);

    const QList<Heard>& heard() const { return m_heard; }
    // What the named computer sent, in order.
    QList<Heard> heardFrom(const QString& sender) const;
    // How many datagrams from the sender had this text on line 3.
    int count(const QString& sender, const QString& line3) const;
    void clear() { m_heard.clear(); }

    SealedLink& sealer() { return m_sealer; }

private:
    RoomKeys m_keys;
    const Clock& m_clock;
    IPX m_ipx;
    SealedLink m_sealer;
    QList<Heard> m_heard;
};

} // namespace brenvik::test
