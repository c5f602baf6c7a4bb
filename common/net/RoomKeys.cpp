/*
 * Reads and writes the text key files, and creates Server's keys. load parses either file form
 * into a RoomKeys, and the other loaders add checks on top of it: loadOrCreateServerKeys demands a
 * signing key, or generates and saves a new set only when no file exists; loadEnrolment demands
 * exactly one computer line; importEnrolment rewrites such a file into a Client's data folder.
 * Every write goes through writeKeyFile, and the destructor wipes every key a RoomKeys holds.
 */
#include "common/net/RoomKeys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstring>
#include <sodium.h>

namespace brenvik {

namespace {

constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// A room simulator's file carries a line for each of thousands of PCs.
constexpr qint64 MaxKeyFileBytes = 16 * 1024 * 1024;

// The function-local static makes sodium_init run once, on the first call; later calls return the
// stored result.
bool ensureSodium()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Accepts only strict base64 that decodes to exactly N bytes, so a value that decodes to 33 bytes
// fails for a 32-byte key. On failure, out is left as it was.
template <size_t N> bool decodeInto(const QByteArray& base64, std::array<unsigned char, N>& out)
{
    const auto decoded =
        QByteArray::fromBase64Encoding(base64, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != static_cast<qsizetype>(N)) {
        return false;
    }
    std::memcpy(out.data(), decoded.decoded.constData(), N);
    return true;
}

template <size_t N> QByteArray encode(const std::array<unsigned char, N>& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(N)).toBase64();
}

// QSaveFile writes to a temporary file and replaces filePath only on commit, so a failed write
// leaves an earlier key file in place. Owner-only permissions are set before any key bytes are
// written. Returns an empty string on success, else a message naming the file.
QString writeKeyFile(const QString& filePath, const QByteArray& content)
{
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        return QStringLiteral("无法写入密钥文件 %1：%2").arg(QDir::toNativeSeparators(filePath), file.errorString());
    }
    file.setPermissions(OwnerOnly);
    file.write(content);
    if (!file.commit()) {
        return QStringLiteral("无法写入密钥文件 %1：%2").arg(QDir::toNativeSeparators(filePath), file.errorString());
    }
    return {};
}

} // namespace

// A name is 1 to 64 UTF-16 units with no whitespace, control character or '|'. Spaces matter
// because computer lines are split on spaces: a name "pc 01" would make four fields and could not
// be read back.
bool isEnrollableName(const QString& name)
{
    if (name.isEmpty() || name.size() > 64) {
        return false;
    }
    for (const QChar c : name) {
        if (c.isSpace() || c.category() == QChar::Other_Control || c == u'|') {
            return false;
        }
    }
    return true;
}

std::optional<ComputerKey> parseComputerLine(const QByteArray& rest)
{
    // simplified collapses runs of whitespace, so exactly three fields must remain: number, name
    // and key.
    const QList<QByteArray> parts = rest.simplified().split(' ');
    if (parts.size() != 3) {
        return std::nullopt;
    }
    bool ok = false;
    const qulonglong number = parts.at(0).toULongLong(&ok);
    // Zero is refused because a datagram header with number 0 means the room key; e.g. "7 pc07
    // <key>" gives number 7.
    if (!ok || number == 0 || number > 0xFFFFFFFFULL) {
        return std::nullopt;
    }
    ComputerKey computer;
    computer.number = static_cast<quint32>(number);
    computer.name = QString::fromUtf8(parts.at(1));
    if (!isEnrollableName(computer.name) || !decodeInto(parts.at(2), computer.key)) {
        return std::nullopt;
    }
    return computer;
}

// Writes the whole line, first word and newline included; parseComputerLine takes only the text
// after the first word, as load passes it.
QByteArray computerLine(const ComputerKey& computer)
{
    return "computer " + QByteArray::number(computer.number) + ' ' + computer.name.toUtf8() + ' ' +
           encode(computer.key) + '\n';
}

// Zeroes every key before the memory is released. Copies made by the defaulted copy operations
// each wipe their own keys when destroyed.
RoomKeys::~RoomKeys()
{
    sodium_memzero(m_room.data(), m_room.size());
    sodium_memzero(m_secret.data(), m_secret.size());
    for (ComputerKey& computer : m_computers) {
        sodium_memzero(computer.key.data(), computer.key.size());
    }
}

// Copies the room key and public key but never m_secret, and leaves m_hasSecret false, so the
// result cannot sign and saveServerKeys refuses it.
RoomKeys RoomKeys::enrolment(std::vector<ComputerKey> computers) const
{
    RoomKeys keys;
    keys.m_room = m_room;
    keys.m_public = m_public;
    keys.m_hasRoom = m_hasRoom;
    keys.m_computers = std::move(computers);
    return keys;
}

RoomKeys RoomKeys::generate()
{
    ensureSodium();
    RoomKeys keys;
    crypto_aead_xchacha20poly1305_ietf_keygen(keys.m_room.data());
    crypto_sign_keypair(keys.m_public.data(), keys.m_secret.data());
    keys.m_hasRoom = true;
    keys.m_hasSecret = true;
    return keys;
}

// Accepts both file forms in one pass. Empty lines are skipped and unknown names are ignored, but
// a known name with a bad value fails the whole load. A later line of the same name overwrites an
// earlier one. room is always required, plus sign or server.
RoomKeys::Loaded RoomKeys::load(const QString& filePath)
{
    ensureSodium();
    const QString shown = QDir::toNativeSeparators(filePath);
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        return Loaded::failure(QStringLiteral("无法读取密钥文件 %1：%2").arg(shown, file.errorString()));
    }
    // Reading one byte past the limit tells an oversized file apart from one of exactly
    // MaxKeyFileBytes.
    const QByteArray content = file.read(MaxKeyFileBytes + 1);
    if (content.size() > MaxKeyFileBytes) {
        return Loaded::failure(QStringLiteral("密钥文件 %1 格式不对").arg(shown));
    }

    RoomKeys keys;
    bool hasRoom = false;
    bool hasSign = false;
    bool hasPublic = false;
    bool hasServer = false;
    std::array<unsigned char, PublicKeySize> ownPublic{};
    for (const QByteArray& rawLine : content.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty()) {
            continue;
        }
        const qsizetype space = line.indexOf(' ');
        // The line is already trimmed, so this refuses a line with no space and therefore no
        // value.
        if (space <= 0) {
            return Loaded::failure(QStringLiteral("密钥文件 %1 格式不对").arg(shown));
        }
        const QByteArray name = line.left(space);
        const QByteArray value = line.mid(space + 1).trimmed();
        bool ok = true;
        if (name == "room") {
            ok = decodeInto(value, keys.m_room);
            hasRoom = ok;
        } else if (name == "sign") {
            ok = decodeInto(value, keys.m_secret);
            hasSign = ok;
        } else if (name == "public") {
            ok = decodeInto(value, ownPublic);
            hasPublic = ok;
        } else if (name == "server") {
            ok = decodeInto(value, keys.m_public);
            hasServer = ok;
        } else if (name == "computer") {
            const std::optional<ComputerKey> computer = parseComputerLine(value);
            ok = computer.has_value();
            if (ok) {
                keys.m_computers.push_back(*computer);
            }
        }
        if (!ok) {
            return Loaded::failure(QStringLiteral("密钥文件 %1 中 %2 的值不对").arg(shown, QString::fromLatin1(name)));
        }
    }
    if (!hasRoom) {
        return Loaded::failure(QStringLiteral("密钥文件 %1 中没有 room").arg(shown));
    }
    keys.m_hasRoom = true;
    // With sign present, m_public is always derived from the secret key. A public line only serves
    // as a cross-check, and a server line is overwritten.
    if (hasSign) {
        // The secret key carries its public half; a file whose two halves
        // disagree was put together wrongly.
        std::array<unsigned char, PublicKeySize> derived{};
        crypto_sign_ed25519_sk_to_pk(derived.data(), keys.m_secret.data());
        if (hasPublic && derived != ownPublic) {
            return Loaded::failure(QStringLiteral("密钥文件 %1 中 sign 和 public 不配套").arg(shown));
        }
        keys.m_public = derived;
        keys.m_hasSecret = true;
    } else if (!hasServer) {
        return Loaded::failure(QStringLiteral("密钥文件 %1 中没有 server").arg(shown));
    }
    return keys;
}

RoomKeys::Loaded RoomKeys::loadOrCreateServerKeys(const QString& dataFolder)
{
    const QString path = QDir(dataFolder).filePath(fileName());
    // Keys are generated only when the file is missing. A file that exists but fails to load, or
    // loads without a signing key, yields an error and is not touched.
    if (QFileInfo::exists(path)) {
        Loaded loaded = load(path);
        if (loaded && !loaded->canSign()) {
            return Loaded::failure(
                QStringLiteral("密钥文件 %1 是客户端的登记文件，不是服务器的密钥").arg(QDir::toNativeSeparators(path)));
        }
        return loaded;
    }
    RoomKeys keys = generate();
    // A generated set that cannot be saved is not returned, so Server never runs with keys it has
    // not stored.
    if (const QString error = keys.saveServerKeys(path); !error.isEmpty()) {
        return Loaded::failure(error);
    }
    return keys;
}

RoomKeys::Loaded RoomKeys::loadEnrolment(const QString& enrolmentFile)
{
    Loaded loaded = load(enrolmentFile);
    if (!loaded) {
        return loaded;
    }
    const QString shown = QDir::toNativeSeparators(enrolmentFile);
    // No computer lines means a file from before computer keys. ownComputer is null when there are
    // several, so each case gets its own message.
    if (loaded->computers().empty()) {
        return Loaded::failure(
            QStringLiteral("登记文件 %1 是旧格式，没有本机的计算机密钥。每台计算机要有自己的登记文件："
                           "在服务器上运行 brenvik-server --export-enrolment 文件 --computer 计算机名，"
                           "或者在服务器的计算机右键菜单中导出本机的登记文件。")
                .arg(shown));
    }
    if (loaded->ownComputer() == nullptr) {
        return Loaded::failure(QStringLiteral("登记文件 %1 中有多台计算机，不能用来登记一台计算机。").arg(shown));
    }
    return loaded;
}

// The file is not copied: its keys are loaded with loadEnrolment's checks and a fresh room.key is
// written from them.
QString RoomKeys::importEnrolment(const QString& enrolmentFile, const QString& dataFolder)
{
    const Loaded loaded = loadEnrolment(enrolmentFile);
    if (!loaded) {
        return loaded.error();
    }
    // Only the room key, the public key and this computer's key travel to a
    // client, even when somebody hands over Server's own key file.
    return loaded->saveEnrolment(QDir(dataFolder).filePath(fileName()));
}

QString RoomKeys::saveServerKeys(const QString& filePath) const
{
    // Keys that cannot sign, such as a Client's, are refused, so a Server file always has room,
    // sign and public lines for load to cross-check.
    if (!m_hasRoom || !m_hasSecret) {
        return QStringLiteral("没有服务器密钥可写");
    }
    const QByteArray content =
        "room " + encode(m_room) + "\nsign " + encode(m_secret) + "\npublic " + encode(m_public) + "\n";
    return writeKeyFile(filePath, content);
}

QString RoomKeys::saveEnrolment(const QString& filePath, const std::vector<ComputerKey>& computers) const
{
    if (!m_hasRoom) {
        return QStringLiteral("没有密钥可写");
    }
    // The server line carries Server's own public key for Server keys and the enrolled one for
    // Client keys, so a Client can write its own file back.
    QByteArray content = "room " + encode(m_room) + "\nserver " + encode(m_public) + "\n";
    for (const ComputerKey& computer : computers) {
        content += computerLine(computer);
    }
    return writeKeyFile(filePath, content);
}

} // namespace brenvik
