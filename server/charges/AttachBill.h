// A computer's bill of additional charges: the file "<computer name>.att" in
// Server's data folder, from the first item put on it until checkout (or a
// machine swap, or a member's log-on) deletes it. GB18030 text with CR LF
// line ends, four lines per item in the order the items were added:
//
//   1  item name; a name containing "{F}" is a session fee moved here from
//      another computer
//   2  unit price, money text (as typed for goods: "2.50")
//   3  quantity, whole number text ("1" for moved fees)
//   4  total of the line, money text ("7.5")
//
// Public API
//   AttachItem                      one item, its four lines as text
//   AttachBill::read / write / remove / exists / filePath
//   AttachBill::parse / format      the file's bytes ↔ the items
//   AttachTotal(folder, computer)       sum of line 4 of every item (0 without a file),
//                                       or why it could not be computed
//   TransferredTotal(folder, computer)  the same over the "{F}" items only
//   AppendAttachItem(folder, computer, name, price, total, quantity)
//   RecordSales(database, clock, operator, folder, computer)
//
// Content never makes reading fail: lines may end in CR LF, LF or CR, bytes
// that are not GB18030 become U+FFFD, blank lines at the end are ignored and
// an item cut short gets empty text for its missing lines. Text that should
// be money and is not makes the totals and RecordSales fail with a message
// naming the file and the line; the bill window still opens such a file, so
// that the operator can delete the broken item.
//
// Every write replaces the file atomically. Fields with a line break are
// refused (they would split an item across lines), and so are computer
// names that cannot be a file name in the folder ("/", "\\").
#pragma once

#include "common/Money.h"
#include "common/Result.h"
#include "server/charges/AttachItems.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace brenvik {

class Clock;
class Database;

struct AttachItem
{
    QString name;
    QString price;
    QString quantity;
    QString total;

    static QString movedFeeMark() { return QStringLiteral("{F}"); }
    // A session fee moved here from another computer.
    bool isMovedFee() const { return name.contains(movedFeeMark()); }

    friend bool operator==(const AttachItem&, const AttachItem&) = default;
};

class AttachBill
{
public:
    // Not a Result: besides the items or the error it says whether a file
    // was there, also when it could not be read.
    struct Contents
    {
        bool ok = true;
        QString error;       // the file exists but could not be read
        bool exists = false; // a file was found (it may hold no item)
        QList<AttachItem> items;
    };

    static QString fileSuffix() { return QStringLiteral(".att"); }
    // The bill of the computer; empty when the name cannot be a file name.
    static QString filePath(const QString& dataFolder, const QString& computerName);
    static bool exists(const QString& dataFolder, const QString& computerName);

    static Contents read(const QString& dataFolder, const QString& computerName);
    // Rewrites the whole file (an empty list leaves an empty file).
    static Result<> write(const QString& dataFolder, const QString& computerName, const QList<AttachItem>& items);
    // Deletes the file; success when there is none.
    static Result<> remove(const QString& dataFolder, const QString& computerName);

    static QList<AttachItem> parse(const QByteArray& bytes);
    static QByteArray format(const QList<AttachItem>& items);
};

// The sum of line 4 of every item; 0 when the computer has no bill.
Result<Money> AttachTotal(const QString& dataFolder, const QString& computerName);
// The sum of line 4 over the items whose name contains "{F}".
Result<Money> TransferredTotal(const QString& dataFolder, const QString& computerName);
// Appends one item (name, price, quantity, total, in that order in the file),
// creating the file when the computer has no bill yet.
Result<> AppendAttachItem(const QString& dataFolder, const QString& computerName, const QString& itemName,
                          const QString& priceText, const QString& totalText, const QString& quantityText);
// Writes one Sales row per item of the bill, in one transaction: the k-th
// item (k = 1, 2, …) is sold at now + k × 0.000011 days (about a second
// apart), by the operator, with its name, unit price and quantity. "{F}"
// items are not sales: they are skipped but still count for k. Nothing is
// written when the computer has no bill, nor when an item's price or quantity
// is not a number (the failure says which). The file stays; the caller
// deletes it. Raises EDataSourceError when the data source fails, with
// nothing written.
Result<> RecordSales(Database& database, const Clock& clock, const QString& operatorName, const QString& dataFolder,
                     const QString& computerName);

} // namespace brenvik
