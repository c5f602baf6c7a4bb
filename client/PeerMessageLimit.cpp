#include "client/PeerMessageLimit.h"

#include <algorithm>

namespace brenvik {

PeerMessageLimit::PeerMessageLimit(int perSender, int fromAll, qint64 windowMs)
    : m_perSender(perSender)
    , m_fromAll(fromAll)
    , m_windowMs(windowMs)
{
    m_all.tokens = fromAll;
}

bool PeerMessageLimit::take(Bucket& bucket, int capacity, qint64 nowMs) const
{
    // Refilled at capacity tokens per window, never above capacity.
    const qint64 elapsed = std::max<qint64>(0, nowMs - bucket.lastMs);
    bucket.tokens = std::min<double>(capacity, bucket.tokens + double(elapsed) * capacity / double(m_windowMs));
    bucket.lastMs = nowMs;
    if (bucket.tokens < 1) {
        return false;
    }
    bucket.tokens -= 1;
    return true;
}

void PeerMessageLimit::forgetIdle(qint64 nowMs)
{
    for (auto it = m_senders.begin(); it != m_senders.end();) {
        if (nowMs - it->lastMs >= m_windowMs) {
            it = m_senders.erase(it);
        } else {
            ++it;
        }
    }
}

bool PeerMessageLimit::admit(const QString& sender, qint64 nowMs)
{
    auto found = m_senders.find(sender);
    if (found == m_senders.end()) {
        if (m_senders.size() >= MaxSenders) {
            forgetIdle(nowMs);
        }
        // Still full: the names are being made up; only the shared bucket counts.
        if (m_senders.size() < MaxSenders) {
            found = m_senders.insert(sender, Bucket{double(m_perSender), nowMs});
        }
    }
    // The sender's own bucket first: a flooding PC does not use up what the
    // others may send.
    const bool admitted =
        (found == m_senders.end() || take(*found, m_perSender, nowMs)) && take(m_all, m_fromAll, nowMs);
    if (!admitted) {
        ++m_dropped;
        if (m_droppedBySender.size() < MaxSenders || m_droppedBySender.contains(sender)) {
            ++m_droppedBySender[sender];
        }
    }
    return admitted;
}

} // namespace brenvik
