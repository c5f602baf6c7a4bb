// The sealed datagram, version 2 (numbers big-endian):
//
//   0   4   "BRV2"
//   4   1   flags: bit 0 = an Ed25519 signature follows the ciphertext
//   5   1   key id: 0 = the room key, 1 = the computer key of the number below
//   6   4   computer number (0 with key id 0)
//   10  8   timestamp, ms since 1970-01-01 UTC on Server's clock
//   18  24  nonce, random for every datagram
//   42  n+16  XChaCha20-Poly1305-IETF of the envelope, additional data = bytes 0-41
//   end 64  with flag bit 0: Ed25519 signature over every byte before it
//
// The envelope inside is at most Envelope::MaxBytes (8 KiB): a longer one is
// neither sealed nor opened, whatever room the datagram would have.
//
// Opening is two steps, because the key depends on the header: readHeader
// checks the format and says which key is wanted, decrypt opens with it.
// These functions work on bytes only; the checks that need a clock, a key
// table or memory of earlier datagrams are SealedLink's.
#pragma once

#include "common/net/Envelope.h"
#include "common/net/RoomKeys.h"

#include <QByteArray>
#include <QByteArrayView>

namespace brenvik {

class Seal
{
public:
    static constexpr int HeaderSize = 42;
    static constexpr int NumberOffset = 6;
    static constexpr int TimestampOffset = 10;
    static constexpr int NonceOffset = 18;
    static constexpr int NonceSize = 24;
    static constexpr int TagSize = 16;
    static constexpr int SignatureSize = 64;
    static constexpr unsigned char FlagSigned = 0x01;
    static constexpr unsigned char RoomKeyId = 0;
    static constexpr unsigned char ComputerKeyId = 1;

    enum class Status
    {
        Ok,
        Format,     // too short, wrong magic or unknown flags
        KeyId,      // a key id this format does not have
        Decryption, // wrong key, or changed on the way
    };

    struct Header
    {
        unsigned char flags = 0;
        unsigned char keyId = 0;
        quint32 computerNumber = 0;
        qint64 timestampMs = 0;
        const unsigned char* nonce = nullptr; // points into the datagram
        bool hasSignature() const { return (flags & FlagSigned) != 0; }
    };

    // The datagram for an envelope under a symmetric key: the room key
    // (keyId 0, number 0) or a computer's key (keyId 1 and its number).
    // Signed with signer (Server's 64-byte secret key) when it is given.
    // Empty when the envelope is longer than Envelope::MaxBytes.
    static QByteArray seal(const SymmetricKey& key, unsigned char keyId, quint32 computerNumber,
                           QByteArrayView plaintext, qint64 timestampMs, const SigningKey* signer);
    // Room-key datagram of these keys, signed when sign is set (the keys
    // must then be Server's).
    static QByteArray seal(const RoomKeys& keys, QByteArrayView plaintext, qint64 timestampMs, bool sign);

    // Checks length, magic, flags and key id (a room-key datagram carries
    // number 0), and reads the header. An envelope longer than
    // Envelope::MaxBytes is a format error, found before any decryption.
    static Status readHeader(const unsigned char* data, int length, Header& header);
    // Decrypts a datagram whose header was read, with the key it asks for.
    static Status decrypt(const SymmetricKey& key, const unsigned char* data, int length, const Header& header,
                          QByteArray& plaintext);

    // True when the datagram carries a valid signature of that public key.
    static bool verifySignature(const PublicKey& key, const unsigned char* data, int length);

    // Bytes a sealed datagram adds to its envelope.
    static constexpr int overhead(bool sign) { return HeaderSize + TagSize + (sign ? SignatureSize : 0); }
    // The longest datagram: a signed one around the longest envelope.
    static constexpr int MaxDatagram = Envelope::MaxBytes + HeaderSize + TagSize + SignatureSize;
};

} // namespace brenvik
