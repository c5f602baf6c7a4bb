// The state file of the computer list, "CompStat.VSL" in the data folder: every
// known computer and the session running on it, so that sessions survive a
// restart of Server. Records of 11 lines (GB18030, CR LF): the name, the seven
// session fields from the start time to the start stamp, two empty lines (used
// time and fee are computed again) and the memo. The older "CompStat.VS" holds
// records of 8 lines without the last three.
#pragma once

#include "common/Result.h"

#include <QDateTime>
#include <QString>

namespace brenvik {

class ComputerList;

class ComputerStateFile
{
public:
    static QString fileName() { return QStringLiteral("CompStat.VSL"); }
    static QString legacyFileName() { return QStringLiteral("CompStat.VS"); }

    // Rewrites the file from the list, atomically. An empty list leaves the
    // old file as it is. False when the file could not be written.
    static bool save(const ComputerList& computers, const QString& dataFolder, QString* error = nullptr);

    // What was read, and what could not be.
    struct Restored
    {
        int rows = 0;            // rows read
        int unreadableLines = 0; // lines that belonged to no readable record
        QString damagedCopy;     // the copy of a damaged file; empty when none was needed
        // For the operator: what was set aside and where the copy lies;
        // empty when nothing was.
        QString report() const;
    };

    // Reads the legacy file when there is one (then writes the new file at
    // once and deletes it), else the new file. Every row read is Unreachable;
    // a record cut short at the end gets empty fields; blank lines at the end
    // are ignored. Each record is checked: lines that are no readable record
    // (a name, the two empty lines, a stamp that is a day count, a known
    // session type) are passed over one by one, so that the records after them are
    // still found, and the damaged file is copied to
    // "<file>.damaged-<yyyyMMdd-HHmmss>" (with "-2", "-3" … when that name
    // is taken) before anything rewrites it. An error when a file cannot be
    // read: it is then renamed to such a name, so that no save replaces it,
    // and the error says where it went (or that it could not be moved).
    static Result<Restored> load(ComputerList& computers, const QString& dataFolder, const QDateTime& now);

    // Deletes the legacy file if it is there.
    static void removeLegacy(const QString& dataFolder);
};

} // namespace brenvik
