// The programs the café offers on a PC, from "Programs.lst" in Client's
// folder: the group names (one per line, up to the line "OkOkOkOkThisEnd"),
// then records of four lines each (location, program path, caption, type).
// A record whose program file does not exist is left out; records keep the
// file's order within each place.
//
// Location "桌面" puts the record on the desktop, "程序" at the top of the
// programs menu, "程序\<group>" into that group's submenu. The file is GB18030
// text with CR LF or LF line ends.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace brenvik {

// How an entry is billed: what the session mode must be for it to run.
enum class EntryType
{
    Plain = 0,    // "": any session
    Game = 1,     // "游戏": ordinary use
    Internet = 2, // "网络": internet use
    Free = 3,     // "不收费": always, even without a session
    Other = 4,    // another text: a desktop icon that does nothing
};
// The type's text in Programs.lst ("" for Plain and Other).
QString entryTypeText(EntryType type);
// The type of a text; unknown texts are Other.
EntryType entryTypeOf(const QString& text);

struct ProgramEntry
{
    QString path;
    QString caption;
    EntryType type = EntryType::Plain;

    bool operator==(const ProgramEntry&) const = default;
};

struct ProgramGroup
{
    QString name;
    QList<ProgramEntry> entries;
};

struct ProgramList
{
    QList<ProgramEntry> desktop;  // the desktop icons
    QList<ProgramGroup> groups;   // the submenus, in the file's order
    QList<ProgramEntry> topLevel; // the top of the programs menu
    bool fileFound = false;

    static QString fileName() { return QStringLiteral("Programs.lst"); }
    static QString endOfGroups() { return QStringLiteral("OkOkOkOkThisEnd"); }

    // Whether anything goes into the programs menu (groups count, even empty).
    bool menuEmpty() const { return groups.isEmpty() && topLevel.isEmpty(); }

    // Reads the file; exists says whether a program file is there (the real
    // file system unless a test gives another).
    static ProgramList read(const QString& filePath, const std::function<bool(const QString&)>& exists = {});
    // The same from the file's text.
    static ProgramList parse(const QString& text, const std::function<bool(const QString&)>& exists = {});
};

} // namespace brenvik
