// The nonces of the datagrams the room sent lately. Every broadcast comes
// back to the room's own socket; recognising it by its nonce spares opening
// it (and keeps the room's drop counters for what others send). Bounded: the
// oldest nonces are forgotten first.
#pragma once

#include <QByteArray>

#include <array>
#include <cstring>
#include <deque>
#include <unordered_set>

namespace brenvik {

class SentNonces
{
public:
    static constexpr size_t DefaultCapacity = 65'536;

    explicit SentNonces(size_t capacity = DefaultCapacity);

    // Remembers the nonce of a sealed datagram the room is sending.
    void remember(const QByteArray& datagram);
    // True when a received datagram is one the room sent (and forgets it:
    // each comes back once).
    bool take(const char* data, int length);

    size_t size() const { return m_nonces.size(); }

private:
    using Nonce = std::array<unsigned char, 24>;
    struct NonceHash
    {
        size_t operator()(const Nonce& nonce) const
        {
            size_t value = 0;
            std::memcpy(&value, nonce.data(), sizeof value);
            return value;
        }
    };

    static bool nonceOf(const char* data, qsizetype length, Nonce& nonce);

    size_t m_capacity;
    std::unordered_set<Nonce, NonceHash> m_nonces;
    std::deque<Nonce> m_order;
};

} // namespace brenvik
