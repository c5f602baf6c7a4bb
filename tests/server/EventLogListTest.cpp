// The operator event log's list: the period with its whole last second,
// the filters matching their texts literally (an injected condition matches
// and deletes nothing), the sort by each column, the capped choice lists,
// the deletions with their trace and the printout.
#include "server/records/EventLogList.h"

#include "common/AnsiText.h"
#include "tests/server/RecordsRig.h"

#include <gtest/gtest.h>

using namespace brenvik;

namespace {

// Collects only the event texts, in the order given, so one expectation checks both which records
// came back and their order.
QStringList names(const QList<EventRecord>& records)
{
    QStringList events;
    for (const EventRecord& record : records) {
        events << record.event;
    }
    return events;
}

// Turns UTF-8 literals into a QStringList, so expectations written in Chinese compare equal to the
// QString values the list returns.
QStringList list(std::initializer_list<const char*> items)
{
    QStringList result;
    for (const char* item : items) {
        result << QString::fromUtf8(item);
    }
    return result;
}

class EventLogListTest : public ::testing::Test
{
protected:
    // Every time on the fixture day, 2026-12-13, which is the day the log's default period covers.
    QDateTime today(int h, int m, int s = 0, int ms = 0) const { return {QDate(2026, 12, 13), QTime(h, m, s, ms)}; }

    // A day of a café's events, and one on each side of it.
    void fillDay()
    {
        const QString op = QStringLiteral("张三");
        const QString other = QStringLiteral("李四");
        // The 12th's event at 23:59:59.500 lies half a second before the period, and the 14th's at
        // midnight lies just after it; both must stay out of every load.
        rig.addEvent(QDateTime(QDate(2026, 12, 12), QTime(23, 59, 59, 500)), QStringLiteral("加钱"), other,
                     Money::fromYuan(5), QStringLiteral("C7"));
        rig.addEvent(today(0, 0), QStringLiteral("用户登陆"), op, Money(), QStringLiteral("成功"));
        rig.addEvent(today(9, 15), QStringLiteral("增加会员"), op, Money::fromYuan(50), QStringLiteral("C1/50/600"));
        // A count of -25000 shows as "-2.5" in the amount column, so amounts are counted in
        // ten-thousandths.
        rig.addEvent(today(10, 0), QStringLiteral("加钱"), other, Money::fromCount(-25000), QStringLiteral("C1"));
        rig.addEvent(today(11, 30), QStringLiteral("删除会员"), other, Money(), QStringLiteral("C2"));
        // The remark holds %, _ and !, so the filter cases can check that these characters match
        // only themselves.
        rig.addEvent(today(12, 0), QStringLiteral("加机时"), op, Money::fromYuan(60), QStringLiteral("50%_off!"));
        // At 23:59:59.400 this event is inside the period although the period ends at 23:59:59:
        // the end takes in its whole last second.
        rig.addEvent(today(23, 59, 59, 400), QStringLiteral("服务端正常退出"), op, Money(), QStringLiteral("成功"));
        rig.addEvent(QDateTime(QDate(2026, 12, 14), QTime(0, 0)), QStringLiteral("用户登陆"), other, Money(),
                     QStringLiteral("成功"));
    }

    // Declared before log, so the rig and its database exist when log is built from its context.
    test::RecordsRig rig;
    EventLogList log{rig.context()};
};

} // namespace

TEST_F(EventLogListTest, TodaysEventsToTheirLastMillisecondInTheOrderTheyHappened)
{
    EXPECT_EQ(log.period().start, today(0, 0));
    EXPECT_EQ(log.period().end, today(23, 59, 59));
    EXPECT_TRUE(log.load().isEmpty());

    fillDay();
    // With no filter, load returns the six events of the 13th, oldest first, and leaves out both
    // neighbours.
    const QList<EventRecord> shown = log.load();
    EXPECT_EQ(names(shown), list({"用户登陆", "增加会员", "加钱", "删除会员", "加机时", "服务端正常退出"}));
    QStringList cells;
    for (int column = 0; column < EventLogList::ColumnCount; ++column) {
        // Index 2 is the 10:00 top-up; its cells run event, time, operator, amount, remark.
        cells << shown.at(2).text(column);
    }
    EXPECT_EQ(cells, list({"加钱", "2026-12-13 10:00:00", "李四", "-2.5", "C1"}));

    // Both ends count: the events at exactly 10:00 and at 11:30 are both returned.
    log.setPeriod({today(10, 0), today(11, 30)});
    EXPECT_EQ(names(log.load()), list({"加钱", "删除会员"}));
}

TEST_F(EventLogListTest, FiltersMatchTheirTextLiterally)
{
    fillDay();
    struct Case
    {
        EventFilter::Kind kind;
        const char* text;
        QStringList expected;
    };
    using K = EventFilter::Kind;
    // OperatorIs needs the whole name, so "李" finds nothing, while the Contains kinds match part
    // of the text. "C1" finds "C1/50/600" and "C1", and "C7" never appears because it is on the
    // 12th.
    const Case cases[] = {
        {K::All, "ignored", list({"用户登陆", "增加会员", "加钱", "删除会员", "加机时", "服务端正常退出"})},
        {K::EventContains, "会员", list({"增加会员", "删除会员"})},
        {K::OperatorIs, "李四", list({"加钱", "删除会员"})},
        {K::OperatorIs, "李", {}},
        {K::RemarkContains, "C1", list({"增加会员", "加钱"})},
        {K::RemarkContains, "成功", list({"用户登陆", "服务端正常退出"})},
        // The wildcards and the escape character are text like any other.
        {K::RemarkContains, "%", list({"加机时"})},
        {K::RemarkContains, "_", list({"加机时"})},
        {K::RemarkContains, "!", list({"加机时"})},
        {K::RemarkContains, "0%_", list({"加机时"})},
        {K::EventContains, "_", {}},
        // Text that would change a pasted statement matches nothing.
        {K::EventContains, "%' OR '1'='1", {}},
        {K::OperatorIs, "%' OR '1'='1", {}},
        {K::OperatorIs, "' OR 1=1 --", {}},
        {K::RemarkContains, "' OR beizhu LIKE '%", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each setFilter replaces the previous one, so every case runs against the same six
        // events.
        log.setFilter({c.kind, QString::fromUtf8(c.text)});
        EXPECT_EQ(names(log.load()), c.expected);
    }
}

TEST_F(EventLogListTest, AHeadingSortsByItsColumnWithTiesInTheOrderTheyHappened)
{
    fillDay();
    struct Case
    {
        int column;
        QStringList expected;
    };
    // The cases run in order and the sort carries over, so an out-of-range column keeps column 2's
    // order. By amount, the three zero amounts tie and keep time order (00:00, 11:30, 23:59:59)
    // between -2.5 and 50. Column 1 restores the time order.
    const Case cases[] = {
        {0, list({"删除会员", "加机时", "加钱", "增加会员", "服务端正常退出", "用户登陆"})},
        {3, list({"加钱", "用户登陆", "删除会员", "服务端正常退出", "增加会员", "加机时"})},
        {4, list({"加机时", "加钱", "增加会员", "删除会员", "用户登陆", "服务端正常退出"})},
        {2, list({"用户登陆", "增加会员", "加机时", "服务端正常退出", "加钱", "删除会员"})},
        // No such column: the sort stays.
        {5, list({"用户登陆", "增加会员", "加机时", "服务端正常退出", "加钱", "删除会员"})},
        {-1, list({"用户登陆", "增加会员", "加机时", "服务端正常退出", "加钱", "删除会员"})},
        {1, list({"用户登陆", "增加会员", "加钱", "删除会员", "加机时", "服务端正常退出"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        log.sortBy(c.column);
        EXPECT_EQ(names(log.load()), c.expected);
    }
}

TEST_F(EventLogListTest, TheChoicesAreThePeriodsDistinctValuesAThousandAtMost)
{
    fillDay();
    using K = EventFilter::Kind;
    // Each operator appears once, although each has several events.
    EXPECT_EQ(log.choices(K::OperatorIs), list({"张三", "李四"}));
    EXPECT_EQ(log.choices(K::EventContains),
              list({"删除会员", "加机时", "加钱", "增加会员", "服务端正常退出", "用户登陆"}));
    EXPECT_TRUE(log.choices(K::All).isEmpty());

    // A card number a top-up, for a busy day: the list stops at a thousand.
    rig.database->transaction([&] {
        for (int i = 0; i < 1200; ++i) {
            // Taking i % 60 keeps the seconds between 0 and 59; the remarks run M00000 to M01199,
            // all inside the period.
            rig.addEvent(today(13, 0, i % 60), QStringLiteral("加钱"), QStringLiteral("张三"), Money::fromYuan(1),
                         QStringLiteral("M%1").arg(i, 5, 10, QLatin1Char('0')));
        }
    });
    const QStringList remarks = log.choices(K::RemarkContains);
    // The choices come back sorted. "50%_off!", "C1", "C1/50/600" and "C2" come first, then M00000
    // to M00995 fill the list to a thousand, so "成功" and the later M remarks drop out.
    ASSERT_EQ(remarks.size(), EventLogList::ChoiceLimit);
    EXPECT_EQ(remarks.first(), QStringLiteral("50%_off!"));
    EXPECT_EQ(remarks.last(), QStringLiteral("M00995"));
    EXPECT_FALSE(remarks.contains(QStringLiteral("C7"))); // the day before
}

TEST_F(EventLogListTest, DeletingTheShownEventsKeepsTheRestAndLeavesATrace)
{
    // The clock is set to the 15th, after every fixture event, so the trace is the last row read
    // back.
    rig.clock.set(QDateTime(QDate(2026, 12, 15), QTime(8, 0))); // the trace comes last
    struct Case
    {
        const char* name;
        EventFilter filter;
        QStringList kept;
        const char* remark;
    };
    using K = EventFilter::Kind;
    // The trace's remark names the period, the filter's kind and text, and how many rows were
    // deleted. With no filter, only the period and the count appear. The injected text is written
    // as typed, with 0 rows. "the whole day" keeps only the 12th's and the 14th's events.
    const Case cases[] = {
        {"one operator",
         {K::OperatorIs, QStringLiteral("李四")},
         list({"加钱", "用户登陆", "增加会员", "加机时", "服务端正常退出", "用户登陆"}),
         "2026-12-13 00:00:00 — 2026-12-13 23:59:59, 登陆用户为：李四, 2 条"},
        {"events by text",
         {K::EventContains, QStringLiteral("会员")},
         list({"加钱", "用户登陆", "加钱", "加机时", "服务端正常退出", "用户登陆"}),
         "2026-12-13 00:00:00 — 2026-12-13 23:59:59, 事件包含文字：会员, 2 条"},
        {"the whole day", {}, list({"加钱", "用户登陆"}), "2026-12-13 00:00:00 — 2026-12-13 23:59:59, 6 条"},
        {"an injected condition",
         {K::OperatorIs, QStringLiteral("%' OR '1'='1")},
         list({"加钱", "用户登陆", "增加会员", "加钱", "删除会员", "加机时", "服务端正常退出", "用户登陆"}),
         "2026-12-13 00:00:00 — 2026-12-13 23:59:59, 登陆用户为：%' OR '1'='1, 0 条"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the table with plain SQL and refills it, so each case starts from the same eight
        // events.
        QSqlQuery(rig.database->connection()).exec(QStringLiteral("DELETE FROM eveLog"));
        fillDay();
        log.setFilter(c.filter);
        const qsizetype shown = log.load().size();
        // removeShown deletes exactly what load returned for the current period and filter, and
        // returns that count.
        EXPECT_EQ(log.removeShown(), std::optional<int>(static_cast<int>(shown)));
        QList<EventRecord> rows = rig.events();
        ASSERT_FALSE(rows.isEmpty());
        const EventRecord trace = rows.takeLast(); // written now, after the day's events
        EXPECT_EQ(names(rows), c.kept);
        EXPECT_EQ(trace.event, QStringLiteral("删除日志记录"));
        EXPECT_EQ(trace.remark, QString::fromUtf8(c.remark));
        EXPECT_EQ(trace.operatorName, QStringLiteral("张三"));
        EXPECT_EQ(trace.amount, Money());
        EXPECT_EQ(trace.time, QStringLiteral("2026-12-15 08:00:00"));
    }
}

TEST_F(EventLogListTest, WithoutItsTraceNothingIsDeleted)
{
    fillDay();
    // When the trace write fails, removeShown returns nullopt and all eight rows stay: nothing is
    // deleted without its trace.
    rig.writerFails = true;
    EXPECT_EQ(log.removeShown(), std::nullopt);
    EXPECT_EQ(rig.events().size(), 8);
}

TEST_F(EventLogListTest, ClearingEmptiesTheLogUntilTheNextEventAndTellsThePlatformLog)
{
    fillDay();
    const test::CaughtWarnings warnings;
    // clearAll ignores the period: it removes all eight rows, including the two outside the 13th,
    // and returns that count.
    EXPECT_EQ(log.clearAll(), 8);
    EXPECT_TRUE(log.load().isEmpty());
    EXPECT_TRUE(rig.events().isEmpty());
    // Exactly one warning goes to the platform log, naming the operator and the row count.
    ASSERT_EQ(warnings.messages().size(), 1);
    EXPECT_TRUE(warnings.messages().first().contains(QStringLiteral("\"张三\": 8 rows")))
        << warnings.messages().first().toStdString();

    // The log is only emptied, not closed: a new event is stored and shown.
    rig.addEvent(today(18, 0), QStringLiteral("用户登陆"), QStringLiteral("张三"), Money(), QStringLiteral("成功"));
    EXPECT_EQ(names(log.load()), list({"用户登陆"}));
}

TEST_F(EventLogListTest, ThePrintoutHasItsHeadingsOneLineAnEventAndTheClosingLines)
{
    // The title joins the café name passed to printLines with fixed text; the period line has two
    // blanks between the first date and its time.
    const QStringList head = {QStringLiteral("星光网吧机房日志详细清单"), QString(),
                              QStringLiteral("2026-12-13  00:00:00 - 2026-12-13 23:59:59"), QString(),
                              QStringLiteral("事件                 发生时间   登录用户 涉及金额   备注")};
    // The print time and the operator come from the rig; with no events, the printout is just
    // these lines around the headings.
    const QStringList tail = {QString(), QStringLiteral("打印时间: 2026-12-13 18:00:00"),
                              QStringLiteral("操作员: 张三")};
    EXPECT_EQ(log.printLines({}, QStringLiteral("星光网吧")), head + tail);

    const EventRecord topUp{QStringLiteral("加钱"), QStringLiteral("2026-12-13 10:00:00"), QStringLiteral("李四"),
                            Money::fromCount(-25000), QStringLiteral("C1")};
    const EventRecord settings{QStringLiteral("进入设置程序并进行了修改"), QStringLiteral("2026-12-13 10:05:00"),
                               QStringLiteral("张三"), Money(), QStringLiteral("成功")};
    // Columns of ten bytes and a blank; a longer text runs straight into the next.
    const QList<EventRecord> shown{topUp, settings};
    // Each ideograph counts two bytes. "加钱" is four bytes and gets seven spaces to reach eleven,
    // and so does "-2.5". The 19-character time and the 24-byte settings event are wider than a
    // column and run straight into the next.
    EXPECT_EQ(log.printLines(shown, QStringLiteral("星光网吧")),
              (head +
               QStringList{QStringLiteral("加钱       2026-12-13 10:00:00李四       -2.5       C1"),
                           QStringLiteral("进入设置程序并进行了修改2026-12-13 10:05:00张三       0          成功")} +
               tail));
}
