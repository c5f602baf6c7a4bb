/*
 * Builds and opens the sealed datagrams laid out in the header. seal writes the 42-byte header,
 * encrypts the envelope with that header as additional data, and can append a signature over
 * everything before it. Opening is split: readHeader checks structure and lengths without a key,
 * decrypt uses the key chosen from that header, and verifySignature works on the raw bytes.
 */
#include "common/net/Seal.h"

#include <cstring>
#include <sodium.h>

namespace brenvik {

namespace {

constexpr unsigned char Magic[4] = {'B', 'R', 'V', '2'};

// Fills from the last byte back, taking the low eight bits each time; e.g. 0x01020304 in four
// bytes gives 01 02 03 04. Bits beyond bytes * 8 are dropped.
void putBigEndian(unsigned char* out, quint64 value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i) {
        out[i] = static_cast<unsigned char>(value & 0xFF);
        value >>= 8;
    }
}

// The inverse of putBigEndian: each byte shifts the value left by eight; e.g. 00 00 01 00 reads as
// 256.
quint64 getBigEndian(const unsigned char* in, int bytes)
{
    quint64 value = 0;
    for (int i = 0; i < bytes; ++i) {
        value = (value << 8) | in[i];
    }
    return value;
}

} // namespace

QByteArray Seal::seal(const SymmetricKey& key, unsigned char keyId, quint32 computerNumber, QByteArrayView plaintext,
                      qint64 timestampMs, const SigningKey* signer)
{
    // An empty result means failure, both for an oversized envelope and when libsodium cannot
    // start.
    if (plaintext.size() > Envelope::MaxBytes || sodium_init() < 0) {
        return {};
    }
    const auto n = static_cast<size_t>(plaintext.size());
    QByteArray datagram(static_cast<qsizetype>(HeaderSize + n + TagSize + (signer ? SignatureSize : 0)),
                        Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(datagram.data());
    std::memcpy(out, Magic, sizeof Magic);
    out[4] = signer ? FlagSigned : 0;
    out[5] = keyId;
    // A room-key datagram always carries number 0, whatever is passed, because readHeader requires
    // it.
    putBigEndian(out + NumberOffset, keyId == RoomKeyId ? 0 : computerNumber, 4);
    putBigEndian(out + TimestampOffset, static_cast<quint64>(timestampMs), 8);
    randombytes_buf(out + NonceOffset, NonceSize);

    unsigned long long cipherLength = 0;
    // The whole header is the additional data, so a change to the flags, key id, number, timestamp
    // or nonce makes decryption fail. cipherLength comes out as n + 16, which matches the buffer.
    crypto_aead_xchacha20poly1305_ietf_encrypt(out + HeaderSize, &cipherLength,
                                               reinterpret_cast<const unsigned char*>(plaintext.data()), n, out,
                                               HeaderSize, nullptr, out + NonceOffset, key.data());
    if (signer) {
        const size_t signedLength = HeaderSize + cipherLength;
        // The signature covers the header and ciphertext, and fills the last 64 bytes the buffer
        // reserved.
        crypto_sign_detached(out + signedLength, nullptr, out, signedLength, signer->data());
    }
    return datagram;
}

QByteArray Seal::seal(const RoomKeys& keys, QByteArrayView plaintext, qint64 timestampMs, bool sign)
{
    if (!keys.valid() || (sign && !keys.canSign())) {
        return {};
    }
    return seal(keys.roomKey(), RoomKeyId, 0, plaintext, timestampMs, sign ? &keys.secretKey() : nullptr);
}

Seal::Status Seal::readHeader(const unsigned char* data, int length, Header& header)
{
    // This first length check only makes the magic and flag bytes safe to read; the true minimum
    // depends on the signature flag, checked below.
    if (data == nullptr || length < HeaderSize + TagSize || std::memcmp(data, Magic, sizeof Magic) != 0) {
        return Status::Format;
    }
    header.flags = data[4];
    header.keyId = data[5];
    if ((header.flags & ~FlagSigned) != 0) {
        return Status::Format;
    }
    const int signatureLength = header.hasSignature() ? SignatureSize : 0;
    // The envelope's length is known before decryption: one byte over 8 KiB
    // is as wrong as any more (the receive buffer has room for one byte
    // more than the longest datagram, so that a longer one shows here).
    if (length < HeaderSize + TagSize + signatureLength ||
        length - HeaderSize - TagSize - signatureLength > Envelope::MaxBytes) {
        return Status::Format;
    }
    header.computerNumber = static_cast<quint32>(getBigEndian(data + NumberOffset, 4));
    // Key ids above 1 are unknown. Key id 0 must come with number 0, and key id 1 with a non-zero
    // number; e.g. key id 1 with number 0 is refused.
    if (header.keyId > ComputerKeyId || (header.keyId == RoomKeyId) != (header.computerNumber == 0)) {
        return Status::KeyId;
    }
    header.timestampMs = static_cast<qint64>(getBigEndian(data + TimestampOffset, 8));
    // The nonce points into data, so data must stay alive until decrypt has used header.
    header.nonce = data + NonceOffset;
    return Status::Ok;
}

Seal::Status Seal::decrypt(const SymmetricKey& key, const unsigned char* data, int length, const Header& header,
                           QByteArray& plaintext)
{
    const int signatureLength = header.hasSignature() ? SignatureSize : 0;
    // readHeader has already checked that cipherLength is at least TagSize, which keeps the
    // plaintext size below from going negative.
    const size_t cipherLength = static_cast<size_t>(length - HeaderSize - signatureLength);
    plaintext.resize(static_cast<qsizetype>(cipherLength - TagSize));
    unsigned long long plainLength = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(plaintext.data()), &plainLength,
                                                   nullptr, data + HeaderSize, cipherLength, data, HeaderSize,
                                                   header.nonce, key.data()) != 0) {
        plaintext.clear();
        return Status::Decryption;
    }
    plaintext.resize(static_cast<qsizetype>(plainLength));
    return Status::Ok;
}

bool Seal::verifySignature(const PublicKey& key, const unsigned char* data, int length)
{
    // Checks the flag and the minimum length itself, so it can be given bytes that readHeader has
    // not seen. The last 64 bytes are taken as the signature over all the bytes before them.
    if (length < HeaderSize + TagSize + SignatureSize || (data[4] & FlagSigned) == 0) {
        return false;
    }
    const auto signedLength = static_cast<unsigned long long>(length - SignatureSize);
    return crypto_sign_verify_detached(data + signedLength, data, signedLength, key.data()) == 0;
}

} // namespace brenvik
