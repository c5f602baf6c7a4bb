// The sealed datagram, version 1 (numbers big-endian):
//
//   0   4   "BRV1"
//   4   1   flags: bit 0 = an Ed25519 signature follows the ciphertext
//   5   1   key id: 0 = the room key
//   6   8   timestamp, ms since 1970-01-01 UTC on Server's clock
//   14  24  nonce, random for every datagram
//   38  n+16  XChaCha20-Poly1305-IETF of the envelope, additional data = bytes 0-37
//   end 64  with flag bit 0: Ed25519 signature over every byte before it
//
// The envelope inside is at most Envelope::MaxBytes (8 KiB): a longer one is
// neither sealed nor opened, whatever room the datagram would have.
//
// These functions work on bytes only; the checks that need a clock or memory
// of earlier datagrams are SealedLink's.
#pragma once

#include "common/net/Envelope.h"
#include "common/net/RoomKeys.h"

#include <QByteArray>
#include <QByteArrayView>

namespace brenvik {

class Seal
{
public:
    static constexpr int HeaderSize = 38;
    static constexpr int NonceOffset = 14;
    static constexpr int NonceSize = 24;
    static constexpr int TagSize = 16;
    static constexpr int SignatureSize = 64;
    static constexpr unsigned char FlagSigned = 0x01;
    static constexpr unsigned char RoomKeyId = 0;

    enum class Status
    {
        Ok,
        Format,     // too short, wrong magic or unknown flags
        KeyId,      // a key this receiver does not have
        Decryption, // wrong key, or changed on the way
    };

    struct Header
    {
        unsigned char flags = 0;
        unsigned char keyId = 0;
        qint64 timestampMs = 0;
        const unsigned char* nonce = nullptr; // points into the datagram
        bool hasSignature() const { return (flags & FlagSigned) != 0; }
    };

    // The datagram for an envelope; signed with Server's secret key when
    // sign is set (the keys must then be Server's). Empty when the envelope
    // is longer than Envelope::MaxBytes.
    static QByteArray seal(const RoomKeys& keys, QByteArrayView plaintext, qint64 timestampMs, bool sign);

    // Checks the format (an envelope longer than Envelope::MaxBytes is a
    // format error, found before anything is decrypted) and key id, and
    // decrypts into plaintext.
    static Status open(const RoomKeys& keys, const unsigned char* data, int length, Header& header,
                       QByteArray& plaintext);

    // True when the datagram carries a valid signature of the enrolled Server.
    static bool verifySignature(const RoomKeys& keys, const unsigned char* data, int length);

    // Bytes a sealed datagram adds to its envelope.
    static constexpr int overhead(bool sign) { return HeaderSize + TagSize + (sign ? SignatureSize : 0); }
    // The longest datagram: a signed one around the longest envelope.
    static constexpr int MaxDatagram = Envelope::MaxBytes + HeaderSize + TagSize + SignatureSize;
};

} // namespace brenvik
