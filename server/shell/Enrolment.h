// Enrolling the café's PCs: each gets its own computer key and number, kept
// in computers.key of Server's data folder, and an enrolment file (the room
// key, Server's public key and its computer line) that Setwell installs on
// the PC. Enrolling a PC again replaces its key and number, so that its old
// file is revoked; revoking forgets it. A running Server reads the table
// again when it changes.
#pragma once

#include "common/Result.h"
#include "common/net/ComputerKeys.h"

#include <QString>
#include <QStringList>

namespace brenvik {

class Enrolment
{
public:
    // Enrols the computers (one for a PC; many for the room simulator's
    // file) and writes their enrolment file. Server's keys are created when
    // the data folder has none yet.
    static Result<> exportFor(const QString& dataFolder, const QStringList& computers, const QString& enrolmentFile);
    // Forgets a computer's key: its enrolment file opens nothing any more.
    static Result<> revoke(const QString& dataFolder, const QString& computer);
    // The table of a data folder (empty when there is none).
    static Result<ComputerKeys> load(const QString& dataFolder);
    static QString tableFile(const QString& dataFolder);

    // The text for a request to export without naming the computer.
    static QString computerMissingText();
};

} // namespace brenvik
