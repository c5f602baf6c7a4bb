// The price list of additional charges: "Attach.lst" in Server's data folder,
// the goods and services (drinks, printing, …) the operator can put on a
// computer's bill. GB18030 text with CR LF line ends, two lines per item:
// the item name, then the unit price in yuan as it was typed ("2.50").
//
// Public API
//   AttachPriceItem, AttachPriceList  one item of the list, the list in file order
//   AttachItems::load(folder)         the list in the file (empty when there is none),
//                                     or why the file could not be read
//   AttachItems::save(folder, items)  rewrites the file atomically (an empty list
//                                     leaves an empty file); success or a text for
//                                     the operator
//   AttachItems::parse / format       the file's bytes ↔ the list
//   AttachItems::nameProblem(name)    why an operator may not give an item this name
//   AttachItems::refusal(items)       the first item the operator must correct
//                                     before the list is saved, and why
//
// Reading never fails on content: lines may end in CR LF, LF or CR, bytes
// that are not GB18030 become U+FFFD, a last name without its price line
// gets an empty price, and blank lines at the end are ignored.
#pragma once

#include "common/Result.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace brenvik {

struct AttachPriceItem
{
    QString name;
    QString price; // in yuan, as typed

    friend bool operator==(const AttachPriceItem&, const AttachPriceItem&) = default;
};

using AttachPriceList = QList<AttachPriceItem>;

class AttachItems
{
public:
    static QString fileName() { return QStringLiteral("Attach.lst"); }
    static QString filePath(const QString& dataFolder);
    // The name "添加" gives a new item, and its price.
    static QString newItemName() { return QStringLiteral("新增收费项目"); }
    static QString newItemPrice() { return QStringLiteral("0"); }

    // An error only when the file exists but could not be read.
    static Result<AttachPriceList> load(const QString& dataFolder);
    // Refuses (and writes nothing) when a name or price holds a line break.
    static Result<> save(const QString& dataFolder, const AttachPriceList& items);

    static AttachPriceList parse(const QByteArray& bytes);
    static QByteArray format(const AttachPriceList& items);

    // Empty when the operator may name an item so; else the reason, to be
    // shown as it is. A line break would split the item across the lines of
    // the files; "{F}" marks session fees moved from another computer.
    static QString nameProblem(const QString& name);

    // An item of the edited list that may not be saved so: its index and the
    // text for the operator ("第 N 个收费项目无法保存：…").
    struct Refusal
    {
        qsizetype index = 0;
        QString text;
    };
    // The first item whose name the operator may not give (nameProblem) or
    // that has only blanks for a name; nothing when the list may be saved.
    static std::optional<Refusal> refusal(const AttachPriceList& items);

    // Shared with the bill file: the lines of a text file (CR LF, LF or CR
    // ends; the break after the last line adds no line).
    static QStringList splitLines(const QByteArray& bytes);
    static bool hasLineBreak(const QString& text);
};

} // namespace brenvik
