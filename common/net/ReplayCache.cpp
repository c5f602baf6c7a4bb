/*
 * Remembers recently accepted nonces for a fixed time and up to a fixed count. m_seen answers the
 * lookup, while m_order keeps the same entries in arrival order, so expiry and eviction both pop
 * its front and erase that nonce from the set. Each insert first expires old entries, then refuses
 * a known nonce, then evicts the oldest entry when full.
 */
#include "common/net/ReplayCache.h"

namespace brenvik {

ReplayCache::ReplayCache(size_t capacity, qint64 keepMs)
    : m_capacity(capacity == 0 ? 1 : capacity)
    , m_keepMs(keepMs)
{
    // Small at first: Server keeps one per enrolled computer.
    m_seen.reserve(std::min<size_t>(m_capacity, 64));
}

void ReplayCache::expire(qint64 nowMs)
{
    while (!m_order.empty() && nowMs - m_order.front().arrivedMs > m_keepMs) {
        m_seen.erase(m_order.front().nonce);
        m_order.pop_front();
    }
}

bool ReplayCache::insert(const unsigned char* nonce, qint64 nowMs, qint64 timestampMs,
                         std::optional<qint64>* evictedTimestampMs)
{
    expire(nowMs);
    Entry entry{nowMs, timestampMs, {}};
    std::memcpy(entry.nonce.data(), nonce, NonceSize);
    if (m_seen.contains(entry.nonce)) {
        return false;
    }
    if (m_order.size() >= m_capacity) {
        if (evictedTimestampMs != nullptr) {
            *evictedTimestampMs = m_order.front().timestampMs;
        }
        m_seen.erase(m_order.front().nonce);
        m_order.pop_front();
    }
    m_seen.insert(entry.nonce);
    m_order.push_back(entry);
    return true;
}

} // namespace brenvik
