// The keys that seal the datagrams of one café. Server creates them at its
// first start in its data folder and never builds any in: a 32-byte room key
// (encryption) and an Ed25519 key pair (Server's signature). Each PC is
// enrolled with the room key, Server's public key and a computer key of its
// own (with its number and name), which Server keeps in computers.key.
//
// The files are text, one "name value" pair a line, values in standard base64:
//   Server's room.key:            room, sign (64-byte secret key), public
//   enrolment file, and a Client's room.key:
//                                 room, server, computer <number> <name> <key>
// and are written with mode 0600. The room simulator's enrolment file has a
// computer line for each simulated PC.
#pragma once

#include "common/Result.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace brenvik {

using SymmetricKey = std::array<unsigned char, 32>;
using SigningKey = std::array<unsigned char, 64>;
using PublicKey = std::array<unsigned char, 32>;

// One enrolled PC: the number its datagrams carry, its name as enrolled and
// its own 32-byte key.
struct ComputerKey
{
    quint32 number = 0;
    QString name;
    SymmetricKey key{};
};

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
    // A PC's enrolment file: it must name exactly one computer (a file from
    // before computer keys is refused, saying how to make a new one).
    static Loaded loadEnrolment(const QString& enrolmentFile);
    // Installs a PC's enrolment file as room.key of a Client's data folder.
    // The file must name exactly one computer (a file from before computer
    // keys is refused, saying how to make a new one). Empty on success, else
    // a message naming the file.
    static QString importEnrolment(const QString& enrolmentFile, const QString& dataFolder);

    // Writes Server's key file, or an enrolment file: the room key, the
    // public key and the given computers' lines. Empty on success, else a
    // message.
    QString saveServerKeys(const QString& filePath) const;
    QString saveEnrolment(const QString& filePath, const std::vector<ComputerKey>& computers) const;
    // The enrolment file these keys came from (a Client's room.key).
    QString saveEnrolment(const QString& filePath) const { return saveEnrolment(filePath, m_computers); }

    bool valid() const { return m_hasRoom; }
    // True for Server's keys (it can sign).
    bool canSign() const { return m_hasSecret; }

    const SymmetricKey& roomKey() const { return m_room; }
    const SigningKey& secretKey() const { return m_secret; }
    // Server's public key: its own, or the enrolled one.
    const PublicKey& serverPublicKey() const { return m_public; }

    // What an enrolment file for these computers holds: the room key,
    // Server's public key and their computer keys (never the secret key).
    RoomKeys enrolment(std::vector<ComputerKey> computers) const;

    // The computer lines of an enrolment file.
    const std::vector<ComputerKey>& computers() const { return m_computers; }
    // A PC's own computer: the one computer line; nothing without exactly one.
    const ComputerKey* ownComputer() const { return m_computers.size() == 1 ? &m_computers.front() : nullptr; }

private:
    SymmetricKey m_room{};
    SigningKey m_secret{};
    PublicKey m_public{};
    std::vector<ComputerKey> m_computers;
    bool m_hasRoom = false;
    bool m_hasSecret = false;
};

// A computer line "computer <number> <name> <key>" without its first word,
// and back. Names are as enrolled: no spaces, no control characters.
std::optional<ComputerKey> parseComputerLine(const QByteArray& rest);
QByteArray computerLine(const ComputerKey& computer);
bool isEnrollableName(const QString& name);

} // namespace brenvik
