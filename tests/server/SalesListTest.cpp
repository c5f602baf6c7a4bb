// The additional-charge sales list: exact row totals and sums (not the data
// source's binary floating arithmetic), the empty period's status line, the
// filters matching their texts literally, deleting what is shown and
// clearing all with their trace, the sort by each column (the total
// included) and the printout's columns.
#include "server/records/SalesList.h"

#include "tests/server/RecordsRig.h"

#include <gtest/gtest.h>

using namespace brenvik;

namespace {

// Turns UTF-8 literals into a QStringList so the expected lists can be written as plain literals;
// an empty brace list gives an empty list.
QStringList list(std::initializer_list<const char*> items)
{
    QStringList result;
    for (const char* item : items) {
        result << QString::fromUtf8(item);
    }
    return result;
}

// "可乐 09:00": the item and the time of each sale.
QStringList labels(const QList<SaleRecord>& rows)
{
    QStringList result;
    for (const SaleRecord& row : rows) {
        // The time text reads "yyyy-MM-dd HH:mm:ss", so mid(11, 5) keeps hour and minute:
        // "…11:00:00" gives "11:00", and the sale at 23:59:59.999 shows as 23:59.
        result << row.item + u' ' + row.time.mid(11, 5);
    }
    return result;
}

class SalesListTest : public ::testing::Test
{
protected:
    QDateTime today(int h, int m, int s = 0, int ms = 0) const { return {QDate(2026, 12, 13), QTime(h, m, s, ms)}; }

    // A day of sales, and one on each side of it.
    void fillDay()
    {
        const QString op = QStringLiteral("张三");
        const QString other = QStringLiteral("李四");
        // One sale 100 ms before the day starts, one at the day's last millisecond and one the
        // next morning: a default load is expected to hold only the five sales of the day, the
        // last-millisecond one included.
        rig.addSale(QDateTime(QDate(2026, 12, 12), QTime(23, 59, 59, 900)), QStringLiteral("可乐"), other, "2.5", 1);
        rig.addSale(today(9, 0), QStringLiteral("可乐"), op, "2.5", 2);
        rig.addSale(today(9, 30), QStringLiteral("矿泉水"), other, "1.5", 1);
        rig.addSale(today(10, 0), QStringLiteral("可乐"), other, "2.5", 1);
        rig.addSale(today(11, 0), QStringLiteral("方便面"), op, "4", 0.5);
        rig.addSale(today(23, 59, 59, 999), QStringLiteral("100%果汁"), op, "6", 1);
        rig.addSale(QDateTime(QDate(2026, 12, 14), QTime(8, 0)), QStringLiteral("可乐"), op, "2.5", 3);
    }

    test::RecordsRig rig;
    SalesList sales{rig.context()};
};

} // namespace

TEST_F(SalesListTest, RowTotalsAndSumsAreExact)
{
    struct Sale
    {
        const char* price;
        double quantity; // as the data source keeps it
    };
    struct Case
    {
        const char* name;
        std::vector<Sale> sales;
        QStringList totals;
        const char* status;
    };
    // The last case traced: 12.5 × 0.1 = 1.25, 3.3333 × 0.5 = 1.66665, rounded half to even at
    // four places to 1.6666, and 2 × 1.25 = 2.5. Quantities sum to 1.85 and totals to 5.4166. With
    // no rows both sums are left blank, not 0.
    const Case cases[] = {
        {"nothing in the period", {}, {}, "总共 0 条记录，总数量 ，总金额 "},
        {"three sales at 0.1 and one of three",
         {{"0.1", 1}, {"0.1", 1}, {"0.1", 1}, {"0.1", 3}},
         list({"0.1", "0.1", "0.1", "0.3"}),
         "总共 4 条记录，总数量 6，总金额 0.6"},
        // The data source would add 0.00015 + 0.00015: the sum is the sum of
        // the totals shown.
        {"halves to even on each row",
         {{"0.0003", 0.5}, {"0.0003", 0.5}},
         list({"0.0002", "0.0002"}),
         "总共 2 条记录，总数量 1，总金额 0.0004"},
        {"fractional quantities",
         {{"12.5", 0.1}, {"3.3333", 0.5}, {"2", 1.25}},
         list({"1.25", "1.6666", "2.5"}),
         "总共 3 条记录，总数量 1.85，总金额 5.4166"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sales is emptied per case so that earlier rows add nothing. Each sale then gets its own
        // minute from 9:00, so rows load in the order they were added and the totals compare by
        // position. Column 5 holds the row total.
        QSqlQuery(rig.database->connection()).exec(QStringLiteral("DELETE FROM Sales"));
        int minute = 0;
        for (const Sale& sale : c.sales) {
            rig.addSale(today(9, minute++), QStringLiteral("商品"), QStringLiteral("张三"), sale.price, sale.quantity);
        }
        const SalesListing listing = sales.load();
        QStringList totals;
        for (const SaleRecord& row : listing.rows) {
            totals << row.text(5);
        }
        EXPECT_EQ(totals, c.totals);
        EXPECT_EQ(listing.statusText(), QString::fromUtf8(c.status));
    }
}

TEST_F(SalesListTest, TheDaysSalesToTheirLastMillisecondWithTheirColumns)
{
    fillDay();
    const SalesListing listing = sales.load();
    EXPECT_EQ(labels(listing.rows),
              list({"可乐 09:00", "矿泉水 09:30", "可乐 10:00", "方便面 11:00", "100%果汁 23:59"}));
    QStringList cells;
    for (int column = 0; column < SalesList::ColumnCount; ++column) {
        cells << listing.rows.at(3).text(column);
    }
    EXPECT_EQ(cells, list({"方便面", "2026-12-13 11:00:00", "张三", "4", "0.5", "2"}));
    // 5.5 = 2 + 1 + 1 + 0.5 + 1 and 17 = 5 + 1.5 + 2.5 + 2 + 6. The sales on the days before and
    // after count in neither sum.
    EXPECT_EQ(listing.statusText(), QStringLiteral("总共 5 条记录，总数量 5.5，总金额 17"));
}

TEST_F(SalesListTest, ItemAndOperatorFiltersMatchTheirTextLiterally)
{
    fillDay();
    struct Case
    {
        SalesFilter::Kind kind;
        const char* text;
        QStringList expected;
    };
    using K = SalesFilter::Kind;
    // The "%" and "_" cases show that item text is matched character for character, not as a
    // wildcard pattern: "%" finds only the item that holds it, and "_" finds nothing. The quoted
    // texts match no item either, and All with an empty text lists the whole day.
    const Case cases[] = {
        {K::ItemContains, "乐", list({"可乐 09:00", "可乐 10:00"})},
        {K::ItemContains, "%", list({"100%果汁 23:59"})},
        {K::ItemContains, "_", {}},
        {K::OperatorIs, "李四", list({"矿泉水 09:30", "可乐 10:00"})},
        {K::ItemContains, "%' OR '1'='1", {}},
        {K::OperatorIs, "' OR ''='", {}},
        {K::All, "", list({"可乐 09:00", "矿泉水 09:30", "可乐 10:00", "方便面 11:00", "100%果汁 23:59"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        sales.setFilter({c.kind, QString::fromUtf8(c.text)});
        EXPECT_EQ(labels(sales.load().rows), c.expected);
    }
    EXPECT_EQ(sales.choices(K::ItemContains), list({"100%果汁", "可乐", "方便面", "矿泉水"}));
    EXPECT_EQ(sales.choices(K::OperatorIs), list({"张三", "李四"}));
}

TEST_F(SalesListTest, AHeadingSortsByItsColumnTheLastByTotal)
{
    fillDay();
    struct Case
    {
        int column;
        QStringList expected;
    };
    // Each column comes once, and every expected order is ascending with ties kept in time order.
    // By total the order is 1.5, 2, 2.5, 5, 6, and by operator one operator's three sales come
    // before the other's two. Column 6, one past the last, is expected to order like quantity.
    const Case cases[] = {
        {5, list({"矿泉水 09:30", "方便面 11:00", "可乐 10:00", "可乐 09:00", "100%果汁 23:59"})},
        {0, list({"100%果汁 23:59", "可乐 09:00", "可乐 10:00", "方便面 11:00", "矿泉水 09:30"})},
        {2, list({"可乐 09:00", "方便面 11:00", "100%果汁 23:59", "矿泉水 09:30", "可乐 10:00"})},
        {3, list({"矿泉水 09:30", "可乐 09:00", "可乐 10:00", "方便面 11:00", "100%果汁 23:59"})},
        {4, list({"方便面 11:00", "矿泉水 09:30", "可乐 10:00", "100%果汁 23:59", "可乐 09:00"})},
        {6, list({"方便面 11:00", "矿泉水 09:30", "可乐 10:00", "100%果汁 23:59", "可乐 09:00"})},
        {1, list({"可乐 09:00", "矿泉水 09:30", "可乐 10:00", "方便面 11:00", "100%果汁 23:59"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        sales.sortBy(c.column);
        EXPECT_EQ(labels(sales.load().rows), c.expected);
    }
}

TEST_F(SalesListTest, DeletingTheShownSalesKeepsTheRestAndLeavesATrace)
{
    struct Case
    {
        const char* name;
        SalesFilter filter;
        QStringList kept; // every sale row left, by time
        const char* remark;
    };
    using K = SalesFilter::Kind;
    // kept lists all seven sales of the three days in time order. Only the day's matching rows go,
    // and the sales on the days around it stay. The remark is the period, then the filter's label
    // and text when one is set, then the count.
    const Case cases[] = {
        {"an item",
         {K::ItemContains, QStringLiteral("可乐")},
         list({"可乐", "矿泉水", "方便面", "100%果汁", "可乐"}),
         "2026-12-13 00:00:00 — 2026-12-13 23:59:59, 项目包含文字：可乐, 2 条"},
        {"one operator",
         {K::OperatorIs, QStringLiteral("李四")},
         list({"可乐", "可乐", "方便面", "100%果汁", "可乐"}),
         "2026-12-13 00:00:00 — 2026-12-13 23:59:59, 经办人为：李四, 2 条"},
        {"the whole day", {}, list({"可乐", "可乐"}), "2026-12-13 00:00:00 — 2026-12-13 23:59:59, 5 条"},
        {"an injected condition",
         {K::ItemContains, QStringLiteral("%' OR '1'='1")},
         list({"可乐", "可乐", "矿泉水", "可乐", "方便面", "100%果汁", "可乐"}),
         "2026-12-13 00:00:00 — 2026-12-13 23:59:59, 项目包含文字：%' OR '1'='1, 0 条"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both tables are emptied and the day is refilled per case, so each case starts from the
        // same seven sales and its trace is the only event.
        QSqlQuery(rig.database->connection()).exec(QStringLiteral("DELETE FROM Sales"));
        QSqlQuery(rig.database->connection()).exec(QStringLiteral("DELETE FROM eveLog"));
        fillDay();
        sales.setFilter(c.filter);
        const qsizetype shown = sales.load().rows.size();
        // The returned count is the number of rows the filtered load showed. The case with quoted
        // text shows none and returns 0, not nullopt.
        EXPECT_EQ(sales.removeShown(), std::optional<int>(static_cast<int>(shown)));
        EXPECT_EQ(rig.saleItems(), c.kept);
        const QList<EventRecord> events = rig.events();
        ASSERT_EQ(events.size(), 1);
        EXPECT_EQ(events[0].event, QStringLiteral("删除附加费记录"));
        EXPECT_EQ(events[0].remark, QString::fromUtf8(c.remark));
        EXPECT_EQ(events[0].operatorName, QStringLiteral("张三"));
        EXPECT_EQ(events[0].amount, Money());
    }
}

TEST_F(SalesListTest, ClearingDeletesEverySaleWithATraceOrNothingWithout)
{
    fillDay();
    sales.setFilter({SalesFilter::Kind::OperatorIs, QStringLiteral("李四")});
    const test::CaughtWarnings warnings;

    // A failing writer makes clearAll return nullopt, with all seven rows kept and no warning
    // logged.
    rig.writerFails = true;
    EXPECT_EQ(sales.clearAll(), std::nullopt);
    EXPECT_EQ(rig.saleItems().size(), 7);
    EXPECT_TRUE(warnings.messages().isEmpty());

    rig.writerFails = false;
    // The operator filter set above does not narrow the clear: all seven sales of the three days
    // go. One event is logged with the remark 全部 and the count, along with one warning that names
    // the operator and the rows.
    EXPECT_EQ(sales.clearAll(), 7); // whatever the period and filter
    EXPECT_TRUE(rig.saleItems().isEmpty());
    const QList<EventRecord> events = rig.events();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].event, QStringLiteral("删除附加费记录"));
    EXPECT_EQ(events[0].remark, QStringLiteral("全部, 7 条"));
    ASSERT_EQ(warnings.messages().size(), 1);
    EXPECT_TRUE(warnings.messages().first().contains(QStringLiteral("\"张三\": 7 rows")))
        << warnings.messages().first().toStdString();
}

TEST_F(SalesListTest, ThePrintoutsColumnsAreTenBytesAndABlank)
{
    // With no rows the printout is just the header and the tail. The header is built from the name
    // passed in, the period and the column headings, and the tail holds the print-time and
    // operator lines.
    const QStringList head = {QStringLiteral("星光网吧附加费用使用清单"), QString(),
                              QStringLiteral("2026-12-13  00:00:00 - 2026-12-13 23:59:59"), QString(),
                              QStringLiteral("物品                 发生时间   登录用户 单价       数量       总计")};
    const QStringList tail = {QString(), QStringLiteral("打印时间: 2026-12-13 18:00:00"),
                              QStringLiteral("操作员: 张三")};
    EXPECT_EQ(sales.printLines({}, QStringLiteral("星光网吧")), head + tail);

    rig.addSale(today(9, 0), QStringLiteral("可口可乐饮料"), QStringLiteral("张三"), "2.5", 2);
    // 矿泉水水 counts as eight bytes, so it is padded to ten and then gets the blank: three spaces.
    // The 19-byte time runs into the operator, and the 3-byte price gets seven blanks plus one.
    // The last column is not padded, and 1.5 × 0.5 gives 0.75.
    rig.addSale(today(9, 30), QStringLiteral("矿泉水水"), QStringLiteral("李四"), "1.5", 0.5);
    // Twelve bytes run straight into the time; ten get their one blank.
    EXPECT_EQ(sales.printLines(sales.load().rows, QStringLiteral("星光网吧")),
              (head +
               QStringList{QStringLiteral("可口可乐饮料2026-12-13 09:00:00张三       2.5        2          5"),
                           QStringLiteral("矿泉水水   2026-12-13 09:30:00李四       1.5        0.5        0.75")} +
               tail));
}
