// Server's table of enrolled PCs, computers.key in its data folder (mode
// 0600), one line per PC:
//
//   computer <number> <name> <32-byte key in base64>
//
// and one line "next <number>", the number the next enrolment gets: numbers
// only grow, so a revoked PC's number never names another PC. Enrolling a
// name that is there already replaces its number and key, which revokes the
// old enrolment file. Names compare without regard to case.
#pragma once

#include "common/Result.h"
#include "common/net/RoomKeys.h"

#include <QHash>
#include <QString>

#include <vector>

namespace brenvik {

class ComputerKeys
{
public:
    static QString fileName() { return QStringLiteral("computers.key"); }

    ComputerKeys() = default;
    ComputerKeys(const ComputerKeys& other) = default;
    ComputerKeys& operator=(const ComputerKeys& other) = default;
    ~ComputerKeys();

    // The table in a file; an empty table when the file is missing.
    static Result<ComputerKeys> load(const QString& filePath);
    Result<> save(const QString& filePath) const;

    const ComputerKey* find(quint32 number) const;
    const ComputerKey* find(const QString& name) const;
    const std::vector<ComputerKey>& entries() const { return m_entries; }
    bool empty() const { return m_entries.empty(); }

    // A new number and key for the name, replacing what it had. Fails for a
    // name that cannot be enrolled or when the numbers are used up.
    Result<ComputerKey> enrol(const QString& name);
    // Forgets the name; false when it was not enrolled.
    bool revoke(const QString& name);

private:
    void reindex();

    std::vector<ComputerKey> m_entries;
    QHash<quint32, size_t> m_byNumber;
    QHash<QString, size_t> m_byName; // lower case
    quint32 m_next = 1;
};

} // namespace brenvik
