// The state file of the computer list, "CompStat.VSL" in the data folder: every
// known computer and the session running on it, so that sessions survive a
// restart of Server. Records of 11 lines (GB18030, CR LF): the name, the seven
// session fields from the start time to the start stamp, two empty lines (used
// time and fee are computed again) and the memo. The older "CompStat.VS" holds
// records of 8 lines without the last three.
#pragma once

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

    // Reads the legacy file when there is one (then deletes it and writes the
    // new file at once), else the new file. Every row read is Unreachable; a
    // record cut short gets empty fields; a last row without a name is
    // dropped. Returns false with the error when a file could not be read.
    static bool load(ComputerList& computers, const QString& dataFolder, QString* error = nullptr);

    // Deletes the legacy file if it is there.
    static void removeLegacy(const QString& dataFolder);
};

} // namespace brenvik
