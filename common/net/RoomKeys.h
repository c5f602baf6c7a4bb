// The keys that seal the datagrams of one café. Server creates them at its
// first start in its data folder and never builds any in: a 32-byte room key
// (encryption) and an Ed25519 key pair (Server's signature). A Client or Urlog
// is enrolled with the room key and Server's public key.
//
// Both files are text, one "name value" pair a line, values in standard base64:
//   Server's room.key:            room, sign (64-byte secret key), public
//   enrolment file, and a Client's or Urlog's room.key:   room, server
// and are written with mode 0600.
#pragma once

#include "common/Result.h"

#include <QString>

#include <array>
#include <optional>

namespace brenvik {

class RoomKeys
{
public:
    static constexpr int RoomKeySize = 32;
    static constexpr int SecretKeySize = 64;
    static constexpr int PublicKeySize = 32;

    static QString fileName() { return QStringLiteral("room.key"); }

    // The keys read from a file, or what is wrong with it, naming the file.
    using Loaded = Result<RoomKeys>;

    RoomKeys() = default;
    RoomKeys(const RoomKeys& other) = default;
    RoomKeys& operator=(const RoomKeys& other) = default;
    ~RoomKeys();

    // A new room key and signing key pair (Server's).
    static RoomKeys generate();

    // Reads a key file of either form.
    static Loaded load(const QString& filePath);
    // Server: the keys in its data folder, created there when the file is
    // missing. A file that exists but cannot be read is never replaced (the
    // enrolled Clients depend on it): the error says what is wrong.
    static Loaded loadOrCreateServerKeys(const QString& dataFolder);
    // Installs an enrolment file as room.key of a data folder (Client, Urlog).
    // Empty on success, else a message naming the file.
    static QString importEnrolment(const QString& enrolmentFile, const QString& dataFolder);

    // Writes Server's key file, or the enrolment file (room key and public
    // key) that the clients import. Empty on success, else a message.
    QString saveServerKeys(const QString& filePath) const;
    QString saveEnrolment(const QString& filePath) const;

    bool valid() const { return m_hasRoom; }
    // True for Server's keys (it can sign).
    bool canSign() const { return m_hasSecret; }

    const std::array<unsigned char, RoomKeySize>& roomKey() const { return m_room; }
    const std::array<unsigned char, SecretKeySize>& secretKey() const { return m_secret; }
    // Server's public key: its own, or the enrolled one.
    const std::array<unsigned char, PublicKeySize>& serverPublicKey() const { return m_public; }

private:
    std::array<unsigned char, RoomKeySize> m_room{};
    std::array<unsigned char, SecretKeySize> m_secret{};
    std::array<unsigned char, PublicKeySize> m_public{};
    bool m_hasRoom = false;
    bool m_hasSecret = false;
};

} // namespace brenvik
