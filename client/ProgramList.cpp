/*
 * Turns the text of Programs.lst into the desktop, top-level and group entry lists. read opens and
 * decodes the file and hands the text to parse. parse first collects group names up to the end
 * line, then walks four-line records. It drops any record whose program file the exists test
 * rejects and routes the rest by location. entryTypeText and entryTypeOf map the type column both
 * ways.
 */
#include "client/ProgramList.h"

#include "common/AnsiText.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace brenvik {

namespace {

const QString DesktopPlace = QStringLiteral("桌面");
const QString ProgramsPlace = QStringLiteral("程序");

// The default presence test; an empty path never counts as present.
bool fileExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

} // namespace

QString entryTypeText(EntryType type)
{
    switch (type) {
    case EntryType::Game:
        return QStringLiteral("游戏");
    case EntryType::Internet:
        return QStringLiteral("网络");
    case EntryType::Free:
        return QStringLiteral("不收费");
    case EntryType::Plain:
    case EntryType::Other:
        break;
    }
    return {};
}

EntryType entryTypeOf(const QString& text)
{
    if (text.isEmpty()) {
        return EntryType::Plain;
    }
    // Only the three named types are matched, so any other non-empty text gives Other.
    for (const EntryType type : {EntryType::Game, EntryType::Internet, EntryType::Free}) {
        if (text == entryTypeText(type)) {
            return type;
        }
    }
    return EntryType::Other;
}

ProgramList ProgramList::read(const QString& filePath, const std::function<bool(const QString&)>& exists)
{
    QFile file(filePath);
    // An unreadable file gives an empty list with fileFound left false; parse is not reached.
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    ProgramList list = parse(AnsiText::decode(file.readAll()), exists);
    list.fileFound = true;
    return list;
}

ProgramList ProgramList::parse(const QString& text, const std::function<bool(const QString&)>& exists)
{
    // A caller that gives no test gets the real file system.
    const auto present = exists ? exists : std::function<bool(const QString&)>(fileExists);
    QStringList lines = text.split(u'\n');
    for (QString& line : lines) {
        if (line.endsWith(u'\r')) {
            line.chop(1);
        }
    }

    // A line end at the end of the file does not start another line.
    if (!lines.isEmpty() && lines.constLast().isEmpty()) {
        lines.removeLast();
    }

    ProgramList list;
    list.fileFound = true;
    // Maps each group name to its first occurrence, so a repeated name shows again as an empty
    // group while all its entries land in the first one.
    QHash<QString, qsizetype> groupIndex;
    qsizetype at = 0;
    for (; at < lines.size() && lines.at(at) != endOfGroups(); ++at) {
        if (!groupIndex.contains(lines.at(at))) {
            groupIndex.insert(lines.at(at), list.groups.size());
        }
        list.groups.append(ProgramGroup{lines.at(at), {}});
    }
    // Steps past the end line. When the file has no end line, every line was taken as a group
    // name, at passes the end and no record is read.
    ++at; // the end line
    const QString groupPrefix = ProgramsPlace + u'\\';
    // A record cut short by the end of the file reads its missing lines as
    // empty, as a line-by-line reader does at the end.
    while (at < lines.size() && (lines.size() - at) % 4 != 0) {
        lines.append(QString());
    }
    for (; at + 3 < lines.size(); at += 4) {
        const QString& location = lines.at(at);
        ProgramEntry entry{lines.at(at + 1), lines.at(at + 2), entryTypeOf(lines.at(at + 3))};
        if (!present(entry.path)) {
            continue;
        }
        // Desktop entries keep an Other type, for an icon that does nothing; only menu entries
        // turn it into Plain below.
        if (location == DesktopPlace) {
            list.desktop.append(entry);
            continue;
        }
        // A menu entry of another type text is a plain one.
        if (entry.type == EntryType::Other) {
            entry.type = EntryType::Plain;
        }
        if (location == ProgramsPlace) {
            list.topLevel.append(entry);
        } else if (location.startsWith(groupPrefix)) {
            const auto group = groupIndex.constFind(location.mid(groupPrefix.size()));
            if (group != groupIndex.constEnd()) {
                list.groups[*group].entries.append(entry);
            }
        }
    }
    return list;
}

} // namespace brenvik
