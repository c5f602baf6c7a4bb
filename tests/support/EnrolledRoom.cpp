/*
 * Builds a test room in memory from Server's keys and a table of enrolled computers, and derives
 * any PC's keys by asking Server's keys for an enrolment over a chosen set of computers. The
 * constructor fills the table, `pc`, `allPcs` and `reenrol` turn it into `RoomKeys`, and the two
 * `write` methods put those keys into folders. Each write throws when saving fails.
 */
#include "tests/support/EnrolledRoom.h"

#include <QDir>

#include <stdexcept>

namespace brenvik::test {

EnrolledRoom::EnrolledRoom(const QStringList& names, RoomKeys serverKeys)
    : server(std::move(serverKeys))
{
    for (const QString& name : names) {
        // Any name that `enrol` refuses ends construction with `invalid_argument`, so a built room
        // holds every listed name.
        if (!computers.enrol(name)) {
            throw std::invalid_argument("a name that cannot be enrolled");
        }
    }
}

RoomKeys EnrolledRoom::pc(const QString& name) const
{
    const ComputerKey* computer = computers.find(name);
    // An unknown name is not an error: it yields an enrolment with no computer keys.
    return server.enrolment(computer != nullptr ? std::vector<ComputerKey>{*computer} : std::vector<ComputerKey>{});
}

RoomKeys EnrolledRoom::allPcs() const
{
    return server.enrolment(computers.entries());
}

RoomKeys EnrolledRoom::reenrol(const QString& name)
{
    computers.enrol(name);
    // `pc` reads the table after `enrol`, so the keys returned are whatever the table now holds
    // for the name.
    return pc(name);
}

void EnrolledRoom::writeServerFolder(const QString& folder) const
{
    QDir().mkpath(folder);
    // A non-empty result from `saveServerKeys` counts as failure, as does `false` from
    // `computers.save`.
    if (!server.saveServerKeys(QDir(folder).filePath(RoomKeys::fileName())).isEmpty() ||
        !computers.save(QDir(folder).filePath(ComputerKeys::fileName()))) {
        throw std::runtime_error("Server's keys could not be written");
    }
}

void EnrolledRoom::writePcFolder(const QString& folder, const QString& name) const
{
    QDir().mkpath(folder);
    if (!pc(name).saveEnrolment(QDir(folder).filePath(RoomKeys::fileName())).isEmpty()) {
        throw std::runtime_error("a PC's keys could not be written");
    }
}

} // namespace brenvik::test
