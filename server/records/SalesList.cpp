/*
 * Loads, filters, sorts, deletes and prints additional-charge sales. The period and filter held in
 * the list build one WHERE clause (Where plus condition()), which load() and removeShown() share;
 * bindPeriodAndFilter() fills its placeholders, so a deletion matches the rows load() lists under
 * the same period and filter. Sorting takes a column only from SortColumns by index. Row totals
 * and sums are worked out here from price and quantity, and deletions go through
 * RecordsContext::deleteWithTrace so that the delete and its event row share one transaction.
 */
#include "server/records/SalesList.h"

#include "common/AnsiText.h"
#include "common/Clock.h"
#include "common/DateTime.h"
#include "common/db/Database.h"
#include "common/db/EDataSourceError.h"
#include "common/db/ValueBinding.h"
#include "server/records/RecordsLog.h"

#include <array>

namespace brenvik {

namespace {

// The list's columns as the statements sort by them: a sort names its
// column from here, never from outside text. The last is the total.
const std::array<QString, SalesList::ColumnCount> SortColumns{
    QStringLiteral("huowu"),  QStringLiteral("Time1"),    QStringLiteral("jingban"),
    QStringLiteral("danjia"), QStringLiteral("shuliang"), QStringLiteral("shuliang*danjia")};

// The index of Time1 in SortColumns; a sort by it needs no tie-breaker.
constexpr int TimeColumn = 1;

// The shared tail of the selects and of the period delete; :a and :b are filled from
// RecordPeriod::bounds().
const QString Where = QStringLiteral(" FROM Sales WHERE Time1>=:a AND Time1<=:b");

// The column that a filter kind draws its choices from: the item for ItemContains, the operator
// for OperatorIs, and empty for All, so choices() returns nothing for it.
QString columnOf(SalesFilter::Kind kind)
{
    switch (kind) {
    case SalesFilter::Kind::ItemContains:
        return SortColumns[0];
    case SalesFilter::Kind::OperatorIs:
        return SortColumns[2];
    case SalesFilter::Kind::All:
        break;
    }
    return {};
}

} // namespace

QString SaleRecord::text(int column) const
{
    switch (column) {
    case 0:
        return item;
    case 1:
        return time;
    case 2:
        return operatorName;
    case 3:
        return price.toString();
    case 4:
        return SalesList::quantityText(quantity);
    case 5:
        return total.toString();
    default:
        return {};
    }
}

QString SalesListing::statusText() const
{
    // Without rows both sums are left blank rather than shown as zero, so an empty period reads
    // "总共 0 条记录，总数量 ，总金额 ".
    const bool any = !rows.isEmpty();
    return QStringLiteral("总共 ") + QString::number(rows.size()) + QStringLiteral(" 条记录，总数量 ") +
           (any ? SalesList::quantityText(quantity) : QString()) + QStringLiteral("，总金额 ") +
           (any ? total.toString() : QString());
}

QString SalesFilter::description() const
{
    switch (kind) {
    case Kind::ItemContains:
        return QStringLiteral("项目包含文字：") + text;
    case Kind::OperatorIs:
        return QStringLiteral("经办人为：") + text;
    case Kind::All:
        break;
    }
    return {};
}

QString SalesList::heading(int column)
{
    static const std::array<QString, ColumnCount> headings{QStringLiteral("附加费项目"), QStringLiteral("发生时间"),
                                                           QStringLiteral("经办人"),     QStringLiteral("单价"),
                                                           QStringLiteral("数量"),       QStringLiteral("总计")};
    // headerData passes any section straight here; a number outside 0..5 gets an empty heading
    // instead of an exception from at().
    return column >= 0 && column < ColumnCount ? headings.at(static_cast<size_t>(column)) : QString();
}

// A stored value that Money::fromDouble cannot convert falls back to the count of a default Money,
// so the load goes on.
qint64 SalesList::quantityOf(double stored)
{
    // The nearest ten-thousandth: a quantity typed as 0.1 is stored as
    // 0.1000000000000000055…, and read back as exactly 1000.
    return Money::fromDouble(stored).value_or(Money()).count();
}

QString SalesList::quantityText(qint64 tenThousandths)
{
    // The same digits as an amount: no separators, trailing zeros dropped.
    return Money::fromCount(tenThousandths).toString();
}

SalesList::SalesList(RecordsContext context)
    : m_context(std::move(context))
    , m_period(RecordPeriod::day(m_context.clock.today()))
{}

void SalesList::sortBy(int column)
{
    if (column >= 0 && column < ColumnCount) {
        m_sortColumn = column;
    }
}

QString SalesList::condition() const
{
    switch (m_filter.kind) {
    case SalesFilter::Kind::ItemContains:
        // The pattern bound to :f comes from ValueBinding::containsPattern; the escape character
        // declared here has to be the one that pattern uses.
        return QStringLiteral(" AND huowu LIKE :f ESCAPE '!'");
    case SalesFilter::Kind::OperatorIs:
        return QStringLiteral(" AND jingban=:f");
    case SalesFilter::Kind::All:
        break;
    }
    return {};
}

// This must bind exactly the placeholders that condition() adds, with :f only for ItemContains and
// OperatorIs, so a new filter kind means changing both switches.
void SalesList::bindPeriodAndFilter(Query& query) const
{
    const auto [from, to] = m_period.bounds();
    query.bindDateTime(QStringLiteral(":a"), from);
    query.bindDateTime(QStringLiteral(":b"), to);
    switch (m_filter.kind) {
    case SalesFilter::Kind::ItemContains:
        query.bindText(QStringLiteral(":f"), ValueBinding::containsPattern(m_filter.text));
        break;
    case SalesFilter::Kind::OperatorIs:
        query.bindText(QStringLiteral(":f"), m_filter.text);
        break;
    case SalesFilter::Kind::All:
        break;
    }
}

SalesListing SalesList::load()
{
    Database& db = m_context.openDatabase();
    Query& q = db.query();
    // sortBy keeps m_sortColumn within 0..5 and it starts at 1, so at() stays in range.
    QString order = SortColumns.at(static_cast<size_t>(m_sortColumn));
    if (m_sortColumn != TimeColumn) {
        order += QStringLiteral(",Time1"); // equal values in the order they were sold
    }
    // The time column goes through RecordsContext::timeColumn, which changes the select only on
    // PostgreSQL.
    q.setText(QStringLiteral("SELECT huowu,") + RecordsContext::timeColumn(db, QStringLiteral("Time1")) +
              QStringLiteral(",jingban,danjia,shuliang") + Where + condition() + QStringLiteral(" ORDER BY ") + order);
    bindPeriodAndFilter(q);
    q.openForward();
    SalesListing listing;
    while (!q.atEnd()) {
        SaleRecord sale;
        sale.item = q.value(0).toString();
        sale.time = q.asDateTimeText(1);
        sale.operatorName = q.value(2).toString();
        sale.price = q.asMoney(3);
        // The quantity becomes ten-thousandths before it is multiplied: for example, a stored 1.5
        // gives 15000, and with a price of 2.5 the total is 3.75.
        sale.quantity = quantityOf(q.asFloat(4));
        const std::optional<Money> total = sale.price.timesQuantity(sale.quantity);
        // When the product leaves Money's range, the whole load fails and names the item, the
        // price and the quantity, rather than showing a wrong total.
        if (!total) {
            throw EDataSourceError({QStringLiteral("附加费“%1”的金额超出范围：%2 × %3")
                                        .arg(sale.item, sale.price.toString(), quantityText(sale.quantity))});
        }
        sale.total = *total;
        // The sums add the exact row values, so three sales at 0.1 total exactly 0.3.
        listing.quantity += sale.quantity;
        listing.total += sale.total;
        listing.rows.append(std::move(sale));
        q.next();
    }
    q.clear();
    return listing;
}

QStringList SalesList::choices(SalesFilter::Kind kind)
{
    const QString column = columnOf(kind);
    if (column.isEmpty()) {
        return {};
    }
    Query& q = m_context.openDatabase().query();
    // Only the period narrows the choices, not the current filter, so every value of the column in
    // the period is offered, up to ChoiceLimit.
    q.setText(QStringLiteral("SELECT DISTINCT ") + column + Where + QStringLiteral(" ORDER BY ") + column +
              QStringLiteral(" LIMIT ") + QString::number(ChoiceLimit));
    const auto [from, to] = m_period.bounds();
    q.bindDateTime(QStringLiteral(":a"), from);
    q.bindDateTime(QStringLiteral(":b"), to);
    q.open();
    QStringList values;
    while (!q.atEnd()) {
        // NULL cells are skipped, so no empty entry stands for them.
        if (!q.isNull(0)) {
            values.append(q.value(0).toString());
        }
        q.next();
    }
    q.clear();
    return values;
}

std::optional<int> SalesList::clearAll()
{
    // This deletes every row whatever the period and filter; the remark gives the count, as in
    // "全部, 12 条".
    const std::optional<int> removed = m_context.deleteWithTrace(
        [](Query& q) {
            q.setText(QStringLiteral("DELETE FROM Sales"));
            return q.execute();
        },
        deletionEvent(),
        [](int count) -> QString { return QStringLiteral("全部, ") + QString::number(count) + QStringLiteral(" 条"); });
    // Only a committed clear reaches the platform log; when the event row failed, nothing was
    // deleted and nothing is logged.
    if (removed) {
        qCWarning(lcRecords, "every additional-charge sale was deleted by operator \"%s\": %d rows deleted",
                  qUtf8Printable(m_context.operatorName), *removed);
    }
    return removed;
}

std::optional<int> SalesList::removeShown()
{
    return m_context.deleteWithTrace(
        [&](Query& q) {
            // This uses the same WHERE, condition and bindings as load(), so it removes the rows
            // listed under the current period and filter.
            q.setText(QStringLiteral("DELETE") + Where + condition());
            bindPeriodAndFilter(q);
            return q.execute();
        },
        deletionEvent(), [&](int removed) { return m_period.deletionRemark(m_filter.description(), removed); });
}

QStringList SalesList::printLines(const QList<SaleRecord>& shown, const QString& cafeName) const
{
    // The opening lines are the title, a blank, the period, a blank and the headings; pads are in
    // AnsiText widths.
    QStringList lines{cafeName + QStringLiteral("附加费用使用清单"), QString(), m_period.printedText(), QString(),
                      AnsiText::pad(QStringLiteral("物品"), 20) + AnsiText::pad(QStringLiteral("发生时间"), 10) +
                          AnsiText::pad(QStringLiteral("登录用户"), 8) + AnsiText::pad(QStringLiteral("单价"), 10) +
                          AnsiText::pad(QStringLiteral("数量"), 10) + QStringLiteral("总计")};
    // This leaves room for one line per sale plus the blank, the time and the operator lines added
    // after them.
    lines.reserve(lines.size() + shown.size() + 3);
    for (const SaleRecord& sale : shown) {
        QString line;
        // Columns 0 to 4 are padded to 10; the total comes last and is left unpadded.
        for (int column = 0; column < 5; ++column) {
            line += AnsiText::pad(sale.text(column), 10);
        }
        lines.append(line + sale.text(5));
    }
    lines << QString() << QStringLiteral("打印时间: ") + DateTime::dateTimeText(m_context.clock.now())
          << QStringLiteral("操作员: ") + m_context.operatorName;
    return lines;
}

} // namespace brenvik
