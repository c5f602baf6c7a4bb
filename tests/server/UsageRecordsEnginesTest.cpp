// The session records on every engine the run offers: the list in each
// order, the statistics (on their own thread and connection) with exact
// sums, and deleting a period, whose statements compare date-times and add
// up money in each engine's own types.
#include "common/db/Database.h"
#include "server/records/UsageLog.h"
#include "server/records/UsageStatistics.h"
#include "tests/common/db/TestDataSources.h"
#include "tests/support/TempDir.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

using namespace brenvik;

namespace {

class UsageRecordsEnginesTest : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        const std::optional<test::TestDataSource> found = test::testDataSource(dir.path(), GetParam());
        if (!found) {
            GTEST_SKIP() << "this run has no data source " << GetParam() << " (see scripts/with-test-databases)";
        }
        settings = found->settings;
        db = std::make_unique<Database>(settings);
        db->open();
        db->query().setText(QStringLiteral("DELETE FROM uselog"));
        db->query().execute();
    }

    void insert(const QDateTime& end, const char* due, const char* computer, const char* mode, const char* who)
    {
        Query& q = db->query();
        q.setText(QStringLiteral("INSERT INTO uselog(Time1,time2,yingshou,shishou,huiyuanka,jisuanji,fujia,smode,"
                                 "smemo,jingban) VALUES (:a,:b,:c,:c,'',:d,0,:e,'',:f)"));
        q.bindDateTime(QStringLiteral(":a"), end.addSecs(-3600));
        q.bindDateTime(QStringLiteral(":b"), end);
        q.bindMoney(QStringLiteral(":c"), *Money::parse(QString::fromUtf8(due)));
        q.bindText(QStringLiteral(":d"), QString::fromUtf8(computer));
        q.bindText(QStringLiteral(":e"), QString::fromUtf8(mode));
        q.bindText(QStringLiteral(":f"), QString::fromUtf8(who));
        q.execute();
    }

    test::TempDir dir;
    DataSourceSettings settings;
    std::unique_ptr<Database> db;
};

} // namespace

TEST_P(UsageRecordsEnginesTest, ListsStatisticsAndDeletionAgree)
{
    const QDate day(2026, 11, 30);
    insert(QDateTime(day, QTime(0, 0)), "0.1", "PC01", "现金", "张三");
    insert(QDateTime(day, QTime(12, 0)), "0.2", "PC01", "刷卡", "李四");
    insert(QDateTime(day, QTime(23, 59, 59, 999)), "1234.5678", "PC02", "现金", "张三");
    insert(QDateTime(day.addDays(1), QTime(0, 0)), "7", "PC02", "现金", "张三"); // the next day
    const UsageLog::Period period{QDateTime(day, QTime(0, 0)), QDateTime(day, QTime(23, 59, 59, 999))};

    for (int column = 0; column < 9; ++column) {
        EXPECT_EQ(UsageLog::records(*db, period, *UsageLog::sortOfColumn(column)).size(), 3) << column;
    }
    const QList<SessionRecord> byDue = UsageLog::records(*db, period, SessionSort::Due);
    EXPECT_EQ(byDue.last().due, *Money::parse(QStringLiteral("1234.5678")));
    EXPECT_EQ(byDue.last().end, QDateTime(day, QTime(23, 59, 59, 999)));

    // On a thread with a connection of its own, as the window runs it; the
    // period runs over the end of the month into the next.
    StatisticsRun run(settings, {period.start, period.end.addDays(1)});
    bool finished = false;
    QObject::connect(&run, &StatisticsRun::finished, [&] { finished = true; });
    run.start();
    ASSERT_TRUE(test::waitUntil([&] { return finished; }, 20000)) << run.errors().join(u'\n').toStdString();
    const UsageStatistics& s = run.result();
    EXPECT_EQ(s.total.count, 4);
    EXPECT_EQ(s.total.due, *Money::parse(QStringLiteral("1241.8678")));
    ASSERT_EQ(s.byComputer.size(), 2);
    EXPECT_EQ(s.byComputer.first().due, *Money::parse(QStringLiteral("0.3")));
    ASSERT_EQ(s.byOperator.size(), 2);
    EXPECT_EQ(s.byOperator.last().name, QStringLiteral("李四"));

    EXPECT_EQ(UsageLog::remove(*db, period), 3);
    EXPECT_EQ(UsageLog::records(*db, {period.start, period.end.addDays(1)}, SessionSort::End).size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, UsageRecordsEnginesTest, test::allTestDataSources(), test::testDataSourceName);
