/*
 * Keeps each computer's extra charges in a text file in the data folder, named from the computer
 * name with the file suffix. Each item takes four lines: name, price, quantity and total, each
 * encoded with AnsiText and ended by CRLF. filePath validates the name for every operation. read
 * and parse turn the file into items, while write and format rewrite it whole. AppendAttachItem
 * adds one item and keeps the existing bytes untouched. sumTotals adds up totals with an overflow
 * check, and RecordSales inserts the non-moved items as Sales rows in one transaction.
 */
#include "server/charges/AttachBill.h"

#include "common/AnsiText.h"
#include "common/Clock.h"
#include "common/db/Database.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QSaveFile>

#include <cmath>
#include <optional>

Q_LOGGING_CATEGORY(lcAttachBill, "brenvik.server.charges")

namespace brenvik {

namespace {

// Also used to turn an item index and a field number back into the file's line number in error
// messages.
constexpr int ItemLines = 4;
// One step between the Sales rows of a bill, in days (about 0.95 s).
constexpr double SaleStepDays = 0.000011;
// Used with SaleStepDays to turn the day step into milliseconds for QDateTime::addMSecs.
constexpr double MsPerDay = 86'400'000.0;

QString unusableName(const QString& computerName)
{
    return QStringLiteral("计算机名“%1”不能用作文件名，无法找到它的附加费用。").arg(computerName);
}

QString shownPath(const QString& dataFolder, const QString& computerName)
{
    return QDir::toNativeSeparators(AttachBill::filePath(dataFolder, computerName));
}

// A line of the bill that should be money and is not.
QString notMoney(const QString& dataFolder, const QString& computerName, qsizetype itemIndex, int line,
                 const QString& text, const QString& what)
{
    return QStringLiteral("附加费用文件“%1”第 %2 行的“%3”不是有效的%4。")
        .arg(shownPath(dataFolder, computerName))
        .arg(itemIndex * ItemLines + line)
        .arg(text, what);
}

Result<> writeBytes(const QString& path, const QByteArray& bytes)
{
    // QSaveFile replaces the target only on commit, so a failed open, short write or commit leaves
    // the previous file in place.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        qCWarning(lcAttachBill) << "could not write" << path << out.errorString();
        return Result<>::failure(
            QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(path), out.errorString()));
    }
    return Result<>::success();
}

Result<> refuseLineBreaks(const AttachItem& item)
{
    // A line break inside a field would shift the four-line grouping of this item and of every
    // item after it.
    if (AttachItems::hasLineBreak(item.name) || AttachItems::hasLineBreak(item.price) ||
        AttachItems::hasLineBreak(item.quantity) || AttachItems::hasLineBreak(item.total)) {
        return Result<>::failure(
            QStringLiteral("收费项目“%1”包含换行，无法写入附加费用文件。").arg(item.name.simplified()));
    }
    return Result<>::success();
}

Result<Money> sumTotals(const QString& dataFolder, const QString& computerName, bool movedFeesOnly)
{
    const AttachBill::Contents bill = AttachBill::read(dataFolder, computerName);
    if (!bill.ok) {
        return Result<Money>::failure(bill.error);
    }
    Money sum;
    for (qsizetype i = 0; i < bill.items.size(); ++i) {
        const AttachItem& item = bill.items.at(i);
        // With movedFeesOnly, only moved-fee items are summed; otherwise every item is summed. One
        // bad total fails the whole sum.
        if (movedFeesOnly && !item.isMovedFee()) {
            continue;
        }
        const std::optional<Money> total = Money::parse(item.total);
        if (!total) {
            return Result<Money>::failure(notMoney(dataFolder, computerName, i, 4, item.total, QStringLiteral("金额")));
        }
        qint64 count = 0;
        // A GCC/Clang builtin that reports when the qint64 sum would overflow instead of wrapping.
        if (__builtin_add_overflow(sum.count(), total->count(), &count)) {
            return Result<Money>::failure(
                QStringLiteral("附加费用文件“%1”中的金额太大。").arg(shownPath(dataFolder, computerName)));
        }
        sum = Money::fromCount(count);
    }
    return sum;
}

} // namespace

QString AttachBill::filePath(const QString& dataFolder, const QString& computerName)
{
    // An empty name, or one containing a slash, backslash or NUL, yields an empty path. Every
    // caller treats an empty path as an unusable name.
    if (computerName.isEmpty() || computerName.contains(u'/') || computerName.contains(u'\\') ||
        computerName.contains(QChar::Null)) {
        return {};
    }
    return QDir(dataFolder).filePath(computerName + fileSuffix());
}

bool AttachBill::exists(const QString& dataFolder, const QString& computerName)
{
    const QString path = filePath(dataFolder, computerName);
    return !path.isEmpty() && QFile::exists(path);
}

AttachBill::Contents AttachBill::read(const QString& dataFolder, const QString& computerName)
{
    const QString path = filePath(dataFolder, computerName);
    if (path.isEmpty()) {
        // An unusable name is reported as an error rather than treated as an empty bill.
        return {false, unusableName(computerName), false, {}};
    }
    QFile file(path);
    if (!file.exists()) {
        // A missing file gives a default-constructed Contents with no error message.
        return {};
    }
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcAttachBill) << "could not read" << path << file.errorString();
        return {false,
                QStringLiteral("无法读取文件“%1”：%2").arg(QDir::toNativeSeparators(path), file.errorString()),
                true,
                {}};
    }
    return {true, {}, true, parse(file.readAll())};
}

Result<> AttachBill::write(const QString& dataFolder, const QString& computerName, const QList<AttachItem>& items)
{
    const QString path = filePath(dataFolder, computerName);
    if (path.isEmpty()) {
        return Result<>::failure(unusableName(computerName));
    }
    for (const AttachItem& item : items) {
        if (Result<> refused = refuseLineBreaks(item); !refused) {
            return refused;
        }
    }
    // The whole file is rewritten from the items, so nothing is kept from the old contents.
    return writeBytes(path, format(items));
}

Result<> AttachBill::remove(const QString& dataFolder, const QString& computerName)
{
    const QString path = filePath(dataFolder, computerName);
    if (path.isEmpty()) {
        return Result<>::failure(unusableName(computerName));
    }
    QFile file(path);
    // A file that does not exist counts as already removed.
    if (file.exists() && !file.remove()) {
        qCWarning(lcAttachBill) << "could not remove" << path << file.errorString();
        return Result<>::failure(
            QStringLiteral("无法删除文件“%1”：%2").arg(QDir::toNativeSeparators(path), file.errorString()));
    }
    return Result<>::success();
}

QList<AttachItem> AttachBill::parse(const QByteArray& bytes)
{
    QStringList lines = AttachItems::splitLines(bytes);
    // Trailing blank lines are dropped so they do not form an empty item. A last item with fewer
    // than four lines gets empty fields; for example, six lines give two items, the second with
    // two empty fields.
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty()) {
        lines.removeLast();
    }
    const auto line = [&](qsizetype index) {
        return index < lines.size() ? lines.at(index) : QString();
    };
    QList<AttachItem> items;
    for (qsizetype first = 0; first < lines.size(); first += ItemLines) {
        items.append({line(first), line(first + 1), line(first + 2), line(first + 3)});
    }
    return items;
}

QByteArray AttachBill::format(const QList<AttachItem>& items)
{
    QByteArray bytes;
    for (const AttachItem& item : items) {
        for (const QString* field : {&item.name, &item.price, &item.quantity, &item.total}) {
            // Each field is encoded and followed by CRLF, the layout that parse reads back.
            bytes += AnsiText::encode(*field) + "\r\n";
        }
    }
    return bytes;
}

Result<Money> AttachTotal(const QString& dataFolder, const QString& computerName)
{
    return sumTotals(dataFolder, computerName, false);
}

Result<Money> TransferredTotal(const QString& dataFolder, const QString& computerName)
{
    return sumTotals(dataFolder, computerName, true);
}

Result<> AppendAttachItem(const QString& dataFolder, const QString& computerName, const QString& itemName,
                          const QString& priceText, const QString& totalText, const QString& quantityText)
{
    const QString path = AttachBill::filePath(dataFolder, computerName);
    if (path.isEmpty()) {
        return Result<>::failure(unusableName(computerName));
    }
    const AttachItem item{itemName, priceText, quantityText, totalText};
    if (Result<> refused = refuseLineBreaks(item); !refused) {
        return refused;
    }
    // The lines already there are kept byte for byte, whatever they hold.
    QByteArray bytes;
    QFile existing(path);
    if (existing.exists()) {
        if (!existing.open(QIODevice::ReadOnly)) {
            return Result<>::failure(
                QStringLiteral("无法读取文件“%1”：%2").arg(QDir::toNativeSeparators(path), existing.errorString()));
        }
        bytes = existing.readAll();
        existing.close();
        // If the last line lacks a line end, one is added first; otherwise the new item's name
        // would join that line.
        if (!bytes.isEmpty() && !bytes.endsWith('\n') && !bytes.endsWith('\r')) {
            bytes += "\r\n";
        }
    }
    bytes += AttachBill::format({item});
    return writeBytes(path, bytes);
}

Result<> RecordSales(Database& database, const Clock& clock, const QString& operatorName, const QString& dataFolder,
                     const QString& computerName)
{
    const AttachBill::Contents bill = AttachBill::read(dataFolder, computerName);
    if (!bill.ok) {
        return Result<>::failure(bill.error);
    }
    struct Sale
    {
        qint64 k;
        QString name;
        Money price;
        double quantity;
    };
    // Every row is checked before the first is written.
    QList<Sale> sales;
    for (qsizetype i = 0; i < bill.items.size(); ++i) {
        const AttachItem& item = bill.items.at(i);
        // Moved-fee items are not goods and are not recorded as sales.
        if (item.isMovedFee()) {
            continue;
        }
        const std::optional<Money> price = Money::parse(item.price);
        if (!price) {
            return Result<>::failure(notMoney(dataFolder, computerName, i, 2, item.price, QStringLiteral("单价")));
        }
        const std::optional<Money> quantity = Money::parse(item.quantity);
        if (!quantity) {
            return Result<>::failure(notMoney(dataFolder, computerName, i, 3, item.quantity, QStringLiteral("数量")));
        }
        // k is the one-based position among all items, skipped ones included. The quantity is read
        // as money text and then converted to double for the float column.
        sales.append({i + 1, item.name, *price, quantity->toDouble()});
    }
    // Nothing to record: success without opening a transaction.
    if (sales.isEmpty()) {
        return Result<>::success();
    }
    const QDateTime now = clock.now();
    const QString statement =
        QStringLiteral("INSERT INTO Sales(Time1,jingban,huowu,danjia,shuliang) VALUES(:a,:b,:c,:d,:e)");
    // All inserts are issued inside one database.transaction call, and every row shares the same
    // starting time.
    database.transaction([&] {
        Query& query = database.query();
        for (const Sale& sale : std::as_const(sales)) {
            query.setText(statement);
            query.bindDateTime(QStringLiteral(":a"),
                               now.addMSecs(std::llround(static_cast<double>(sale.k) * SaleStepDays * MsPerDay)));
            query.bindText(QStringLiteral(":b"), operatorName);
            query.bindText(QStringLiteral(":c"), sale.name);
            query.bindMoney(QStringLiteral(":d"), sale.price);
            query.bindFloat(QStringLiteral(":e"), sale.quantity);
            query.execute();
        }
    });
    return Result<>::success();
}

} // namespace brenvik
