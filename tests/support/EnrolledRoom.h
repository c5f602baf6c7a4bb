// A room enrolled for tests, without files unless asked: Server's keys, its
// table of enrolled computers, and the keys each PC holds after Setwell
// imported its enrolment file.
#pragma once

#include "common/net/ComputerKeys.h"
#include "common/net/RoomKeys.h"

#include <QString>
#include <QStringList>

namespace brenvik::test {

struct EnrolledRoom
{
    // New keys for Server (unless given) and the named computers.
    explicit EnrolledRoom(const QStringList& names, RoomKeys serverKeys = RoomKeys::generate());

    // One PC's keys, as its room.key holds them.
    RoomKeys pc(const QString& name) const;
    // The keys of every PC of the room at once (one peer playing them all).
    RoomKeys allPcs() const;
    // A new key for the name (its old one is revoked); its keys.
    RoomKeys reenrol(const QString& name);

    // Writes Server's room.key and computers.key into its data folder.
    void writeServerFolder(const QString& folder) const;
    // Writes a PC's room.key into its data folder.
    void writePcFolder(const QString& folder, const QString& name) const;

    RoomKeys server;
    ComputerKeys computers;
};

} // namespace brenvik::test
