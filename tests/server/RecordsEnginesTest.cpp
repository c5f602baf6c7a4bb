// The record lists' statements on every engine the run offers: the LIKE
// filters with their escape character, the capped choice lists (LIMIT), the
// sort by a product of a money and a floating column, and the deletions
// with their trace in one transaction.
#include "server/records/EventLogList.h"
#include "server/records/SalesList.h"
#include "tests/common/db/TestDataSources.h"
#include "tests/server/RecordsRig.h"

#include <gtest/gtest.h>

using namespace brenvik;

namespace {

// Runs once per engine name. An engine this run does not offer skips the test; otherwise the rig
// uses that data source, emptied first.
class RecordsEnginesTest : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        const std::optional<test::TestDataSource> found = test::testDataSource(dir.path(), GetParam());
        if (!found) {
            GTEST_SKIP() << "this run has no data source " << GetParam() << " (see scripts/with-test-databases)";
        }
        rig = std::make_unique<test::RecordsRig>(found->settings);
    }

    QDateTime today(int h, int m, int s = 0) const { return {QDate(2026, 12, 13), QTime(h, m, s)}; }

    test::TempDir dir;
    std::unique_ptr<test::RecordsRig> rig;
};

QStringList events(const QList<EventRecord>& records)
{
    QStringList names;
    for (const EventRecord& record : records) {
        names << record.event;
    }
    return names;
}

} // namespace

TEST_P(RecordsEnginesTest, EventFiltersChoicesAndTheDeletionsTrace)
{
    // One transaction for the 1008 inserts.
    rig->database->transaction([&] {
        rig->addEvent(today(9, 0), QStringLiteral("增加会员"), QStringLiteral("张三"), Money::fromYuan(50),
                      QStringLiteral("C1/50/600"));
        rig->addEvent(today(9, 5), QStringLiteral("加钱"), QStringLiteral("李四"), Money::fromCount(1),
                      QStringLiteral("50%_off!"));
        rig->addEvent(today(9, 10), QStringLiteral("删除会员"), QStringLiteral("李四"), Money(), QStringLiteral("C2"));
        for (int i = 0; i < 1005; ++i) {
            // i/60 gives the minute and i%60 the second, so i = 1004 is 10:16:44. Remarks run
            // M00000 to M01004, zero-padded to five digits, so each is distinct.
            rig->addEvent(today(10, i / 60, i % 60), QStringLiteral("加机时"), QStringLiteral("张三"),
                          Money::fromYuan(1), QStringLiteral("M%1").arg(i, 5, 10, QLatin1Char('0')));
        }
    });
    EventLogList log(rig->context());
    EXPECT_EQ(log.load().first().time, QStringLiteral("2026-12-13 09:00:00"));
    using K = EventFilter::Kind;
    // "%_" and "!" must match literally, hitting only "50%_off!". Taken as wildcards, % and _
    // would match every remark. The quoted text matches no row for either kind.
    const std::pair<EventFilter, QStringList> cases[] = {
        {{K::EventContains, QStringLiteral("会员")}, {QStringLiteral("增加会员"), QStringLiteral("删除会员")}},
        {{K::RemarkContains, QStringLiteral("%_")}, {QStringLiteral("加钱")}},
        {{K::RemarkContains, QStringLiteral("!")}, {QStringLiteral("加钱")}},
        {{K::OperatorIs, QStringLiteral("李四")}, {QStringLiteral("加钱"), QStringLiteral("删除会员")}},
        {{K::OperatorIs, QStringLiteral("%' OR '1'='1")}, {}},
        {{K::EventContains, QStringLiteral("%' OR '1'='1")}, {}},
    };
    for (const auto& [filter, expected] : cases) {
        SCOPED_TRACE(filter.description().toStdString());
        log.setFilter(filter);
        EXPECT_EQ(events(log.load()), expected);
    }
    log.setFilter({});
    // Ascending by amount: 0 (删除会员), then fromCount(1), then the whole yuan. fromCount(1) is
    // therefore row 1.
    log.sortBy(3);
    EXPECT_EQ(log.load().at(1).amount, Money::fromCount(1));
    // 1008 distinct remarks, capped at ChoiceLimit.
    EXPECT_EQ(log.choices(K::RemarkContains).size(), EventLogList::ChoiceLimit);

    log.setFilter({K::OperatorIs, QStringLiteral("%' OR '1'='1")});
    // Even a deletion of no rows leaves a trace, stamped 18:00.
    EXPECT_EQ(log.removeShown(), 0);
    rig->clock.advanceMinutes(1); // the next trace comes last
    log.setFilter({K::OperatorIs, QStringLiteral("李四")});
    EXPECT_EQ(log.removeShown(), 2);
    rig->writerFails = true;
    log.setFilter({});
    // When the trace cannot be written, the result is nullopt and nothing is deleted. left still
    // holds 1008 − 2 rows plus the two traces.
    EXPECT_EQ(log.removeShown(), std::nullopt);
    rig->writerFails = false;
    const QList<EventRecord> left = rig->events();
    ASSERT_EQ(left.size(), 1006 + 2);
    EXPECT_EQ(left.last().event, QStringLiteral("删除日志记录"));
    EXPECT_EQ(left.last().remark, QStringLiteral("2026-12-13 00:00:00 — 2026-12-13 23:59:59, 登陆用户为：李四, 2 条"));
}

TEST_P(RecordsEnginesTest, SalesSumsExactlyAndSortsByTotal)
{
    rig->addSale(today(9, 0).addMSecs(750), QStringLiteral("可乐"), QStringLiteral("张三"), "2.5", 2);
    rig->addSale(today(9, 1), QStringLiteral("果汁_大"), QStringLiteral("李四"), "0.1", 3);
    // Each 0.0003 × 0.5 = 0.00015. The expected sum of 5.3004 matches each of these being rounded
    // to 0.0002 before adding to 5 + 0.3. Unrounded, the sum would be 5.3003.
    rig->addSale(today(9, 2), QStringLiteral("茶"), QStringLiteral("李四"), "0.0003", 0.5);
    rig->addSale(today(9, 3), QStringLiteral("茶"), QStringLiteral("李四"), "0.0003", 0.5);
    SalesList sales(rig->context());
    const SalesListing all = sales.load();
    EXPECT_EQ(all.statusText(), QStringLiteral("总共 4 条记录，总数量 6，总金额 5.3004"));
    EXPECT_EQ(all.rows.first().time, QStringLiteral("2026-12-13 09:00:00")); // without its fraction

    // Ascending by total: the two 茶 rows (0.0002 each), then 0.3, then 5.
    sales.sortBy(5);
    QStringList byTotal;
    for (const SaleRecord& row : sales.load().rows) {
        byTotal << row.item;
    }
    EXPECT_EQ(byTotal, (QStringList{QStringLiteral("茶"), QStringLiteral("茶"), QStringLiteral("果汁_大"),
                                    QStringLiteral("可乐")}));

    // "_" is literal, so only 果汁_大 matches.
    sales.setFilter({SalesFilter::Kind::ItemContains, QStringLiteral("_")});
    EXPECT_EQ(sales.load().rows.size(), 1);
    EXPECT_EQ(sales.removeShown(), 1);
    rig->clock.advanceMinutes(1);
    // clearAll removes the remaining three rows. Its trace is the later of the two.
    EXPECT_EQ(sales.clearAll(), 3);
    const QList<EventRecord> traces = rig->events();
    ASSERT_EQ(traces.size(), 2);
    EXPECT_EQ(traces.last().remark, QStringLiteral("全部, 3 条"));
}

INSTANTIATE_TEST_SUITE_P(Engines, RecordsEnginesTest, test::allTestDataSources(), test::testDataSourceName);
