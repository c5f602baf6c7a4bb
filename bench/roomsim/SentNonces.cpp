#include "bench/roomsim/SentNonces.h"

#include "common/net/Seal.h"

namespace brenvik {

SentNonces::SentNonces(size_t capacity)
    : m_capacity(capacity == 0 ? 1 : capacity)
{}

bool SentNonces::nonceOf(const char* data, qsizetype length, Nonce& nonce)
{
    static_assert(sizeof(Nonce) == Seal::NonceSize);
    if (data == nullptr || length < Seal::HeaderSize) {
        return false;
    }
    std::memcpy(nonce.data(), data + Seal::NonceOffset, nonce.size());
    return true;
}

void SentNonces::remember(const QByteArray& datagram)
{
    Nonce nonce;
    if (!nonceOf(datagram.constData(), datagram.size(), nonce)) {
        return;
    }
    if (m_order.size() >= m_capacity) {
        m_nonces.erase(m_order.front());
        m_order.pop_front();
    }
    if (m_nonces.insert(nonce).second) {
        m_order.push_back(nonce);
    }
}

bool SentNonces::take(const char* data, int length)
{
    Nonce nonce;
    if (!nonceOf(data, length, nonce)) {
        return false;
    }
    // The entry in m_order stays until it is pushed out; erasing a nonce
    // that is no longer in the set does nothing then.
    return m_nonces.erase(nonce) > 0;
}

} // namespace brenvik
