#include "common/net/Seal.h"

#include <cstring>
#include <sodium.h>

namespace brenvik {

namespace {

constexpr unsigned char Magic[4] = {'B', 'R', 'V', '1'};

void putBigEndian64(unsigned char* out, quint64 value)
{
    for (int i = 7; i >= 0; --i) {
        out[i] = static_cast<unsigned char>(value & 0xFF);
        value >>= 8;
    }
}

quint64 getBigEndian64(const unsigned char* in)
{
    quint64 value = 0;
    for (int i = 0; i < 8; ++i) {
        value = (value << 8) | in[i];
    }
    return value;
}

} // namespace

QByteArray Seal::seal(const RoomKeys& keys, QByteArrayView plaintext, qint64 timestampMs, bool sign)
{
    if (!keys.valid() || (sign && !keys.canSign()) || plaintext.size() > Envelope::MaxBytes || sodium_init() < 0) {
        return {};
    }
    const auto n = static_cast<size_t>(plaintext.size());
    QByteArray datagram(static_cast<qsizetype>(HeaderSize + n + TagSize + (sign ? SignatureSize : 0)),
                        Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(datagram.data());
    std::memcpy(out, Magic, sizeof Magic);
    out[4] = sign ? FlagSigned : 0;
    out[5] = RoomKeyId;
    putBigEndian64(out + 6, static_cast<quint64>(timestampMs));
    randombytes_buf(out + NonceOffset, NonceSize);

    unsigned long long cipherLength = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(out + HeaderSize, &cipherLength,
                                               reinterpret_cast<const unsigned char*>(plaintext.data()), n, out,
                                               HeaderSize, nullptr, out + NonceOffset, keys.roomKey().data());
    if (sign) {
        const size_t signedLength = HeaderSize + cipherLength;
        crypto_sign_detached(out + signedLength, nullptr, out, signedLength, keys.secretKey().data());
    }
    return datagram;
}

Seal::Status Seal::open(const RoomKeys& keys, const unsigned char* data, int length, Header& header,
                        QByteArray& plaintext)
{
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
    if (header.keyId != RoomKeyId || !keys.valid()) {
        return Status::KeyId;
    }
    header.timestampMs = static_cast<qint64>(getBigEndian64(data + 6));
    header.nonce = data + NonceOffset;

    const size_t cipherLength = static_cast<size_t>(length - HeaderSize - signatureLength);
    plaintext.resize(static_cast<qsizetype>(cipherLength - TagSize));
    unsigned long long plainLength = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(plaintext.data()), &plainLength,
                                                   nullptr, data + HeaderSize, cipherLength, data, HeaderSize,
                                                   header.nonce, keys.roomKey().data()) != 0) {
        plaintext.clear();
        return Status::Decryption;
    }
    plaintext.resize(static_cast<qsizetype>(plainLength));
    return Status::Ok;
}

bool Seal::verifySignature(const RoomKeys& keys, const unsigned char* data, int length)
{
    if (length < HeaderSize + TagSize + SignatureSize || (data[4] & FlagSigned) == 0) {
        return false;
    }
    const auto signedLength = static_cast<unsigned long long>(length - SignatureSize);
    return crypto_sign_verify_detached(data + signedLength, data, signedLength, keys.serverPublicKey().data()) == 0;
}

} // namespace brenvik
