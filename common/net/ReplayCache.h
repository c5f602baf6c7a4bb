// The nonces of the datagrams accepted lately, so that a copy of one is not
// acted on twice. A datagram is accepted only within 120 s of its timestamp,
// so a copy can arrive at most 240 s after the original: nonces are kept that
// long. The memory is bounded: when the cache is full the oldest nonce is
// pushed out, and its datagram's timestamp is reported so that the receiver
// can refuse everything that old from then on.
#pragma once

#include <QtGlobal>

#include <array>
#include <cstring>
#include <deque>
#include <optional>
#include <unordered_set>

namespace brenvik {

class ReplayCache
{
public:
    static constexpr qint64 DefaultKeepMs = 240'000;
    static constexpr size_t DefaultCapacity = 65'536;
    static constexpr size_t NonceSize = 24;

    explicit ReplayCache(size_t capacity = DefaultCapacity, qint64 keepMs = DefaultKeepMs);

    // False when the nonce was seen within the keeping time; otherwise it is
    // recorded and true returned. nowMs is a monotonic clock. When recording
    // pushed an older nonce out, evictedTimestampMs is that datagram's timestamp.
    bool insert(const unsigned char* nonce, qint64 nowMs, qint64 timestampMs,
                std::optional<qint64>* evictedTimestampMs = nullptr);

    size_t size() const { return m_seen.size(); }
    size_t capacity() const { return m_capacity; }

private:
    using Nonce = std::array<unsigned char, NonceSize>;
    struct NonceHash
    {
        size_t operator()(const Nonce& nonce) const
        {
            // Nonces are random: any eight of their bytes are a good hash.
            size_t value = 0;
            std::memcpy(&value, nonce.data(), sizeof value);
            return value;
        }
    };
    struct Entry
    {
        qint64 arrivedMs;
        qint64 timestampMs;
        Nonce nonce;
    };

    void expire(qint64 nowMs);

    size_t m_capacity;
    qint64 m_keepMs;
    std::unordered_set<Nonce, NonceHash> m_seen;
    std::deque<Entry> m_order;
};

} // namespace brenvik
