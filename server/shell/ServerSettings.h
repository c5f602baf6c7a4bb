// The settings the main bar keeps in memory. Read once at start-up; only
// when the server key exists (on a new computer Server starts on these
// initial values).
#pragma once

#include <QHostAddress>
#include <QTime>

namespace brenvik {

class Registry;

struct ServerSettings
{
    // "ForFree", "FreeTime1", "FreeTime2": clients that start strictly
    // between the two times of day are not locked.
    bool forFree = false;
    QTime freeTime1{10, 0};
    QTime freeTime2{15, 0};
    // "LPort", "RPort": the datagram socket numbers.
    quint16 localPort = 11011;
    quint16 remotePort = 11011;
    // Where datagrams go (setting "BroadcastAddress", or BRENVIK_BROADCAST).
    QHostAddress broadcastAddress{QHostAddress::Broadcast};

    static ServerSettings load(const Registry& registry);

    // True when the time of day lies strictly inside the free period; a
    // period whose start is not before its end never matches.
    bool inFreePeriod(const QTime& timeOfDay) const;
};

} // namespace brenvik
