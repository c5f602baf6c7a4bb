// How many messages ("命令：新消息!!") Client takes from the other PCs of
// the room. Those arrive unsigned, so any PC (or anything that holds the
// room key) can send them, and each one plays a sound and lands in the
// inbox: a token bucket per sending PC keeps a flood from filling memory and
// holding Client up, and one bucket for all of them keeps a sender that
// changes its name every time from doing the same. Server's signed messages
// never pass through here.
#pragma once

#include <QHash>
#include <QString>

namespace brenvik {

class PeerMessageLimit
{
public:
    struct Bucket
    {
        double tokens = 0;
        qint64 lastMs = 0;
    };

    // perSender messages in every windowMs from one PC, fromAll from all
    // of them together; a full bucket is the burst allowed at once.
    PeerMessageLimit(int perSender = 5, int fromAll = 20, qint64 windowMs = 10'000);

    // Whether a message from the sender that arrives at nowMs (a monotonic
    // clock) is taken; a refused one is counted.
    bool admit(const QString& sender, qint64 nowMs);

    quint64 dropped() const { return m_dropped; }
    quint64 droppedFrom(const QString& sender) const { return m_droppedBySender.value(sender); }

    // The number of senders remembered at most: full buckets are forgotten
    // first (a forgotten sender starts full again, which is where it was).
    static constexpr int MaxSenders = 256;

private:
    bool take(Bucket& bucket, int capacity, qint64 nowMs) const;
    void forgetIdle(qint64 nowMs);

    int m_perSender;
    int m_fromAll;
    qint64 m_windowMs;
    Bucket m_all;
    QHash<QString, Bucket> m_senders;
    QHash<QString, quint64> m_droppedBySender;
    quint64 m_dropped = 0;
};

} // namespace brenvik
