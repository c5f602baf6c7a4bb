// The additional charges collected with settled bills (table Sales) as the
// sales list window works them: the sales of a period, filtered by a text in
// the item or by one operator, sorted by a column, with their count and
// sums; the values the filter can choose from; deleting the sales shown or
// all of them; the printout.
//
//   SalesList sales(context);                        // today, every sale, by time
//   sales.setFilter({SalesFilter::Kind::ItemContains, QStringLiteral("可乐")});
//   SalesListing shown = sales.load();
//   shown.statusText();                              // "总共 2 条记录，总数量 3，总金额 7.5"
//
// Amounts are exact: a row's total is its unit price times its quantity,
// rounded to the ten-thousandth with halves to even, and the sums are the
// sums of the rows shown, added up here rather than by the data source
// (whose REAL arithmetic would give 0.30000000000000004 for three sales at
// 0.1). Quantities are kept with four decimals, as the checkout writes them.
//
// Filter texts are bound as values, never read as SQL. Deleting (the sales
// shown, or all of them) leaves one new event "删除附加费记录" in the
// operator event log saying what went and how many rows; clearing all is
// told to the platform log (category brenvik.records) as well. Data-source
// failures raise EDataSourceError.
#pragma once

#include "common/Money.h"
#include "server/records/RecordPeriod.h"
#include "server/records/RecordsContext.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace brenvik {

class Query;

struct SaleRecord
{
    QString item;         // huowu
    QString time;         // Time1, as date and time text
    QString operatorName; // jingban
    Money price;          // danjia
    qint64 quantity = 0;  // shuliang, in ten-thousandths (1.5 is 15000)
    Money total;          // price × quantity

    // The text of a column of the list: 0 item, 1 time, 2 operator, 3 unit
    // price, 4 quantity, 5 total.
    QString text(int column) const;
};

struct SalesListing
{
    QList<SaleRecord> rows;
    qint64 quantity = 0; // the sum of the rows' quantities, in ten-thousandths
    Money total;         // the sum of the rows' totals

    // "总共 3 条记录，总数量 4.5，总金额 12.3"; both sums empty without rows.
    QString statusText() const;
};

struct SalesFilter
{
    enum class Kind
    {
        All,
        ItemContains, // "显示项目包含文字："
        OperatorIs,   // "显示经办人为："
    };

    Kind kind = Kind::All;
    QString text;

    // How the event row of a deletion names the filter ("经办人为：张三");
    // empty for every sale.
    QString description() const;

    friend bool operator==(const SalesFilter&, const SalesFilter&) = default;
};

class SalesList
{
public:
    static constexpr int ColumnCount = 6;
    // The most values a filter's list of choices loads.
    static constexpr int ChoiceLimit = 1000;

    static QString heading(int column);
    static QString deletionEvent() { return QStringLiteral("删除附加费记录"); }
    // A quantity as the data source holds it (a floating number) → its
    // count of ten-thousandths; and the text of such a count ("1.5", "3").
    static qint64 quantityOf(double stored);
    static QString quantityText(qint64 tenThousandths);

    // Today's sales, every one, in the order they were made.
    explicit SalesList(RecordsContext context);

    const RecordPeriod& period() const { return m_period; }
    void setPeriod(const RecordPeriod& period) { m_period = period; }
    const SalesFilter& filter() const { return m_filter; }
    void setFilter(SalesFilter filter) { m_filter = std::move(filter); }
    // The column the list is sorted by (ascending), 0 to 5; 5 is the total.
    int sortColumn() const { return m_sortColumn; }
    // Sorts by a column of the list; a number that is no column changes nothing.
    void sortBy(int column);

    // The sales of the period that pass the filter, in the sort order, with
    // their sums.
    SalesListing load();
    // The distinct values of the filter's column in the period, in
    // ascending order, at most ChoiceLimit; none for every sale.
    QStringList choices(SalesFilter::Kind kind);
    // Deletes every sale, whatever the period and filter, and writes the
    // event row that says so. How many; nothing when that row could not be
    // written, in which case nothing was deleted.
    std::optional<int> clearAll();
    // Deletes the sales load() shows and writes the event row that says so.
    // How many; nothing when that row could not be written, in which case
    // nothing was deleted.
    std::optional<int> removeShown();

    // The printout of the sales shown: headings, one line per sale, the time
    // of printing and the operator.
    QStringList printLines(const QList<SaleRecord>& shown, const QString& cafeName) const;

private:
    QString condition() const;
    void bindPeriodAndFilter(Query& query) const;

    RecordsContext m_context;
    RecordPeriod m_period;
    SalesFilter m_filter;
    int m_sortColumn = 1;
};

} // namespace brenvik
