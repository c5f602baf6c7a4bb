/*
 * Loads, edits and saves the server's table of enrolled computers, keeping the entries in a vector
 * with two hash indexes, by number and by lower-cased name, that hold vector positions. load
 * rejects the whole file at its first bad line; enrol and revoke keep the vector, both indexes and
 * the next number in step; save replaces the file in one step. Key bytes are wiped with
 * sodium_memzero when an entry is revoked and when a table is destroyed.
 */
#include "common/net/ComputerKeys.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <sodium.h>

namespace brenvik {

namespace {

// Caps what load reads, so an oversized file is refused instead of filling memory.
constexpr qint64 MaxFileBytes = 64 * 1024 * 1024;

// Both indexing and lookup go through this, which is what makes names match regardless of case.
QString nameKey(const QString& name)
{
    return name.toLower();
}

} // namespace

ComputerKeys::~ComputerKeys()
{
    for (ComputerKey& computer : m_entries) {
        sodium_memzero(computer.key.data(), computer.key.size());
    }
}

Result<ComputerKeys> ComputerKeys::load(const QString& filePath)
{
    const QString shown = QDir::toNativeSeparators(filePath);
    QFile file(filePath);
    if (!file.exists()) {
        return ComputerKeys();
    }
    if (!file.open(QIODevice::ReadOnly)) {
        return Result<ComputerKeys>::failure(
            QStringLiteral("无法读取计算机密钥文件 %1：%2").arg(shown, file.errorString()));
    }
    // Reading one byte past the cap tells a file of exactly 64 MiB from a larger one.
    const QByteArray content = file.read(MaxFileBytes + 1);
    if (content.size() > MaxFileBytes) {
        return Result<ComputerKeys>::failure(QStringLiteral("计算机密钥文件 %1 太大").arg(shown));
    }
    ComputerKeys keys;
    quint32 highest = 0;
    int lineNumber = 0;
    // Lines ending in CR LF work too, since each piece is trimmed; blank lines are skipped but
    // still counted for the error message.
    for (const QByteArray& rawLine : content.split('\n')) {
        ++lineNumber;
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty()) {
            continue;
        }
        const auto bad = [&] {
            return Result<ComputerKeys>::failure(
                QStringLiteral("计算机密钥文件 %1 第 %2 行格式不对").arg(shown).arg(lineNumber));
        };
        if (line.startsWith("computer ")) {
            const std::optional<ComputerKey> computer = parseComputerLine(line.mid(9));
            // A repeated number or name, compared without case, makes the file invalid, since each
            // index holds one entry per key.
            if (!computer || keys.find(computer->number) != nullptr || keys.find(computer->name) != nullptr) {
                return bad();
            }
            highest = std::max(highest, computer->number);
            keys.m_entries.push_back(*computer);
            keys.m_byNumber.insert(computer->number, keys.m_entries.size() - 1);
            keys.m_byName.insert(nameKey(computer->name), keys.m_entries.size() - 1);
        } else if (line.startsWith("next ")) {
            bool ok = false;
            const qulonglong next = line.mid(5).trimmed().toULongLong(&ok);
            // Zero is refused because an m_next of 0 means the numbers are used up.
            if (!ok || next == 0 || next > 0xFFFFFFFFULL) {
                return bad();
            }
            keys.m_next = static_cast<quint32>(next);
        } else {
            return bad();
        }
    }
    // A table written by hand or by another tool may lack "next".
    if (highest == 0xFFFFFFFFU) {
        // After 4294967295 no number is left, so next becomes 0; otherwise next is raised above
        // every stored number, e.g. entries 3 and 7 with "next 5" load as next 8.
        keys.m_next = 0;
    } else {
        keys.m_next = std::max(keys.m_next, highest + 1);
    }
    return keys;
}

Result<> ComputerKeys::save(const QString& filePath) const
{
    const QString shown = QDir::toNativeSeparators(filePath);
    QByteArray content;
    content.reserve(static_cast<qsizetype>(m_entries.size() * 80 + 20));
    for (const ComputerKey& computer : m_entries) {
        content += computerLine(computer);
    }
    content += "next " + QByteArray::number(m_next) + '\n';
    // QSaveFile writes a temporary file and replaces the table only on commit, so a failed save
    // keeps the old file intact.
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        return Result<>::failure(QStringLiteral("无法写入计算机密钥文件 %1：%2").arg(shown, file.errorString()));
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(content);
    if (!file.commit()) {
        return Result<>::failure(QStringLiteral("无法写入计算机密钥文件 %1：%2").arg(shown, file.errorString()));
    }
    return Result<>::success();
}

const ComputerKey* ComputerKeys::find(quint32 number) const
{
    const auto it = m_byNumber.constFind(number);
    // The pointer points into the vector and is invalidated by the next enrol or revoke.
    return it == m_byNumber.constEnd() ? nullptr : &m_entries[*it];
}

const ComputerKey* ComputerKeys::find(const QString& name) const
{
    const auto it = m_byName.constFind(nameKey(name));
    return it == m_byName.constEnd() ? nullptr : &m_entries[*it];
}

Result<ComputerKey> ComputerKeys::enrol(const QString& name)
{
    if (!isEnrollableName(name)) {
        return Result<ComputerKey>::failure(
            QStringLiteral("计算机名“%1”不能登记：不能为空，不能有空格或控制字符，最多64个字符。").arg(name));
    }
    // A next of 0 means 4294967295 was already handed out; sodium_init must also succeed before a
    // key is generated.
    if (m_next == 0 || sodium_init() < 0) {
        return Result<ComputerKey>::failure(QStringLiteral("计算机编号已用完，无法再登记计算机。"));
    }
    ComputerKey computer;
    computer.number = m_next;
    computer.name = name;
    crypto_aead_xchacha20poly1305_ietf_keygen(computer.key.data());
    // The number after 4294967295 does not wrap to a usable 0 but marks the end, so no number is
    // ever handed out twice.
    m_next = m_next == 0xFFFFFFFFU ? 0 : m_next + 1;
    // Taking the new number before removing an old entry of the same name makes re-enrolment
    // always change both number and key.
    revoke(name);
    m_entries.push_back(computer);
    m_byNumber.insert(computer.number, m_entries.size() - 1);
    m_byName.insert(nameKey(name), m_entries.size() - 1);
    return computer;
}

bool ComputerKeys::revoke(const QString& name)
{
    const auto it = m_byName.constFind(nameKey(name));
    if (it == m_byName.constEnd()) {
        return false;
    }
    sodium_memzero(m_entries[*it].key.data(), m_entries[*it].key.size());
    // Erasing shifts the later entries down one position, so both indexes are rebuilt from
    // scratch.
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(*it));
    reindex();
    return true;
}

void ComputerKeys::reindex()
{
    m_byNumber.clear();
    m_byName.clear();
    for (size_t i = 0; i < m_entries.size(); ++i) {
        m_byNumber.insert(m_entries[i].number, i);
        m_byName.insert(nameKey(m_entries[i].name), i);
    }
}

} // namespace brenvik
