/*
 * Checks the session fee computation, step by step and end to end. The steps are: reading the
 * six-item rate text into period starts and prices, turning starts into whole-hour boundaries,
 * counting elapsed minutes, and applying the minimum and the free minutes past a whole hour. The
 * computation then charges each minute at its period's price, applies the discounts and rounds to
 * the fee unit. The first test drives every step through a ComputerEntry built by session() and
 * FeeInputs changed by small composable lambdas. The other tests call each step directly with edge
 * values, overflowing amounts and unreadable input.
 */
#include "server/billing/TimeFee.h"

#include "common/DateTime.h"
#include "server/room/ComputerEntry.h"
#include "server/settings/ServerSettings.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

using namespace brenvik;

namespace {

// Dereferences the parse result directly, so every literal passed here must be an amount
// Money::parse accepts; each one in this file is.
Money yuan(const char* text)
{
    return *Money::parse(QString::fromLatin1(text));
}

// Lets cases cross midnight (at(1, 0, 40)) or run for days (at(3000, 19, 30)) by raising the day
// offset from the fixed base date.
QDateTime at(int day, int hour, int minute, int second = 0)
{
    return {QDate(2026, 1, 5).addDays(day), QTime(hour, minute, second)};
}

// Periods from 0:00, 8:00 and 20:00 at 3, 3 and 4 yuan an hour.
const QString Evening = QStringLiteral("0,3,480,3,1200,4");

// Builds the row the fee is read from, named pc01, which the discount lists and the error texts
// refer to. The start is given both as a clock-time string and as a day-count stamp, so a test can
// break the stamp and keep the rest.
ComputerEntry session(const QString& rateSpec, const QDateTime& start, const QString& type = QStringLiteral("普通"))
{
    ComputerEntry row;
    row.name = QStringLiteral("pc01");
    row.startTime = start.time().toString(QStringLiteral("HH:mm:ss"));
    row.setRateSpec(rateSpec);
    row.sessionType = type;
    row.setStartStamp(DateTime::formatDayCount(DateTime::toDayCount(start)));
    return row;
}

} // namespace

// Each case starts from default FeeInputs, an empty discount list and the normal type. The
// unchanged cases imply a 10-minute minimum, a few free minutes past a whole hour (62 is cut to
// 60, 66 is not), a 0.5 fee unit and an 80 % long-session percentage.
TEST(TimeFee, ChargesEachPeriodThenDiscountsAndRoundsToTheFeeUnit)
{
    // What a case changes from the defaults: the settings, the discount list,
    // the session type.
    struct Setup
    {
        FeeInputs settings;
        QStringList payOff;
        QString type = QStringLiteral("普通");
    };
    using Change = std::function<void(Setup&)>;
    // A negative value turns the free minutes off: with grace(-1), 62 minutes at 3 an hour are
    // 3.1, which is 6.2 units, plus 0.85 truncates to 7, so 3.5.
    const auto grace = [](int minutes) {
        return Change([=](Setup& s) { s.settings.graceMinutes = minutes; });
    };
    // With a 10-minute minimum, 3 minutes are charged as 10 at 3 an hour, 0.5; with a minimum of 1
    // they stay 3, fall under the free minutes and cost 0.
    const auto minimum = [](int minutes) {
        return Change([=](Setup& s) { s.settings.minimumMinutes = minutes; });
    };
    // The unit is the step the final fee is rounded to, after any discount.
    const auto unit = [](const char* amount) {
        return Change([=](Setup& s) { s.settings.roundingUnit = yuan(amount); });
    };
    // The session must run strictly longer than the threshold: 180 minutes pass 179 but not 180,
    // and a negative threshold applies the discount to any session.
    const auto longSessions = [](int minutes) {
        return Change([=](Setup& s) {
            s.settings.longSessionDiscount = true;
            s.settings.longSessionMinutes = minutes;
        });
    };
    // Names match the computer without regard to case, so PC01 in the list discounts pc01; the
    // percentage defaults to 80 only in this factory.
    const auto listed = [](const QStringList& names, int percent = 80) {
        return Change([=](Setup& s) {
            s.payOff = names;
            s.settings.listedComputersPercent = percent;
        });
    };
    // The fixed overnight fee replaces the period charge whatever the duration, even when the
    // rate's periods are out of order.
    const auto overnight = [](const char* fee) {
        return Change([=](Setup& s) {
            s.type = QStringLiteral("通宵");
            s.settings.overnightFee = yuan(fee);
        });
    };
    // The internet type is charged by the periods exactly like the normal type.
    const Change internet = [](Setup& s) {
        s.type = QStringLiteral("上网");
    };
    // Sets the threshold to 0 while leaving the discount flag at its default; a 180-minute session
    // then still costs the full 11.5.
    const Change noDiscount = [](Setup& s) {
        s.settings.longSessionMinutes = 0;
    };
    // Applies a and then b to the same Setup. The two discounts multiply: 11.5 × 0.8 × 0.8 = 7.36,
    // which is 14.72 units; adding 0.85 gives 15.57, truncated to 15 units, so 7.5.
    const auto both = [](const Change& a, const Change& b) {
        return Change([=](Setup& s) {
            a(s);
            b(s);
        });
    };
    // Starts 0, 1200, 480 do not rise, so no boundaries can be made and the periods charge
    // nothing; the fee still succeeds with 0.
    const QString outOfOrder = QStringLiteral("0,3,1200,3,480,4");
    // The small hours cost 2 an hour. From 23:30 to 8:30, 30 minutes at 4 give 2, 480 at 2 give 16
    // and 30 at 3 give 1.5: 19.5 in all, and 540 minutes are a whole number of hours.
    const QString night = QStringLiteral("0,2,480,3,1200,4");
    // Starts 0, 0, 480 leave the first period empty, so 7:30 to 8:30 costs 30 minutes at 3 plus 30
    // at 4, 1.5 + 2 = 3.5.
    const QString twoPeriods = QStringLiteral("0,0,0,3,480,4");

    struct Case
    {
        const char* what;
        QString rateSpec;
        QDateTime start;
        QDateTime now;
        const char* expected;
        Change change = {};
    };
    // First case worked: 19:30 to 21:10 is 100 minutes, 30 at 3 an hour (1.5) and 70 at 4
    // (4.6667), 6.1667. In 0.5 units that is 12.33; adding 0.85 truncates to 13, so 6.5. With unit
    // 0.1 it is 61.67 + 0.85, truncated to 62, so 6.2.
    const Case cases[] = {
        {"100 minutes over the 20:00 boundary: 6.1667 goes up", Evening, at(0, 19, 30), at(0, 21, 10), "6.5"},
        {"62 minutes are billed as 60", Evening, at(0, 10, 0), at(0, 11, 2), "3"},
        {"66 minutes are billed as 66", Evening, at(0, 10, 0), at(0, 11, 6), "3.5"},
        {"62 minutes without free minutes", Evening, at(0, 10, 0), at(0, 11, 2), "3.5", grace(-1)},
        {"3 minutes are billed as the minimum 10", Evening, at(0, 10, 0), at(0, 10, 3), "0.5"},
        {"3 minutes, minimum 1: free minutes", Evening, at(0, 10, 0), at(0, 10, 3), "0", minimum(1)},
        {"crossing midnight: 30 minutes at 4, 40 at 3", Evening, at(0, 23, 30), at(1, 0, 40), "4"},
        {"through the night: 30 at 4, 480 at 2, 30 at 3", night, at(0, 23, 30), at(1, 8, 30), "19.5"},
        {"25 hours: the day's 76 and 19:30 to 20:30", Evening, at(0, 19, 30), at(1, 20, 30), "79.5"},
        {"two periods as 0,0,480: the empty one is passed", twoPeriods, at(0, 7, 30), at(0, 8, 30), "3.5"},
        {"64 minutes 50 seconds are 64 minutes", Evening, at(0, 10, 0, 50), at(0, 11, 5, 40), "3"},
        {"a clock set back bills the minimum", Evening, at(0, 19, 30), at(0, 18, 0), "0.5"},
        {"unit 0.10", Evening, at(0, 19, 30), at(0, 21, 10), "6.2", unit("0.1")},
        {"past 120 minutes: 11.5 × 80 %", Evening, at(0, 19, 30), at(0, 22, 30), "9.5", longSessions(120)},
        {"not past 180 minutes", Evening, at(0, 19, 30), at(0, 22, 30), "11.5", longSessions(180)},
        {"past 179 minutes", Evening, at(0, 19, 30), at(0, 22, 30), "9.5", longSessions(179)},
        {"a negative threshold: 4.9334", Evening, at(0, 19, 30), at(0, 21, 10), "5", longSessions(-1)},
        {"long-session discount off", Evening, at(0, 19, 30), at(0, 22, 30), "11.5", noDiscount},
        {"listed, without regard to case: 4.9334", Evening, at(0, 19, 30), at(0, 21, 10), "5",
         listed({QStringLiteral("PC02"), QStringLiteral("PC01")})},
        {"another computer is listed", Evening, at(0, 19, 30), at(0, 21, 10), "6.5", listed({QStringLiteral("PC02")})},
        {"listed at 50 %: 5.75", Evening, at(0, 19, 30), at(0, 22, 30), "6", listed({QStringLiteral("pc01")}, 50)},
        {"both discounts: 11.5 × 80 % × 80 % = 7.36", Evening, at(0, 19, 30), at(0, 22, 30), "7.5",
         both(longSessions(120), listed({QStringLiteral("PC01")}))},
        {"periods out of order charge nothing", outOfOrder, at(0, 19, 30), at(0, 21, 10), "0"},
        {"overnight costs the fixed fee", Evening, at(0, 19, 30), at(0, 21, 10), "12", overnight("12")},
        {"overnight, periods out of order", outOfOrder, at(0, 22, 0), at(1, 8, 0), "15", overnight("15")},
        {"internet mode costs the same", Evening, at(0, 19, 30), at(0, 21, 10), "6.5", internet},
    };
    // The 25-hour case: a whole day costs 480 + 720 minutes at 3 and 240 at 4, 24 + 36 + 16 = 76.
    // The extra 19:30 to 20:30 adds 1.5 + 2, giving 79.5.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Setup setup;
        // Cases without a change keep the defaults; an empty std::function is skipped rather than
        // called.
        if (c.change) {
            c.change(setup);
        }
        // The current time is passed in, so no case reads the real clock; the start comes from the
        // row's stamp.
        const Result<Money> fee =
            TimeFee(session(c.rateSpec, c.start, setup.type).billed(), setup.settings, setup.payOff, c.now);
        // Every case in the table must succeed, the out-of-order periods included; a failure stops
        // the case and prints its message.
        ASSERT_TRUE(fee.ok()) << fee.error().toStdString();
        EXPECT_EQ(fee->toString(), QString::fromLatin1(c.expected));
    }
}

// An unreadable rate or start stamp makes the fee fail with a message naming the computer. The
// overnight type needs neither and still costs the default overnight fee of 12.
TEST(TimeFee, AnUnreadableSessionHasNoFeeUnlessItIsOvernight)
{
    // Each rate is short of six items, has an empty or non-numeric item, or uses another
    // separator.
    const QString badRates[] = {
        QString(),
        QStringLiteral("0,3,480,3,1200"),
        QStringLiteral("0,3,480,3,1200,"),
        QStringLiteral("x,3,480,3,1200,4"),
        QStringLiteral("0,3,480,3,1200,4yuan"),
        QStringLiteral("0;3;480;3;1200;4"),
    };
    // Every stamp here must be rejected, the exponent form and the comma as decimal sign included.
    const QString badStamps[] = {QString(),
                                 QStringLiteral("abc"),
                                 QStringLiteral("nan"),
                                 QStringLiteral("1e5"),
                                 QStringLiteral("46027,8125"),
                                 QStringLiteral("99999999")};
    // Both discounts are armed, a negative threshold and a listed pc01, so the failure is checked
    // on the path that applies them.
    FeeInputs settings;
    settings.longSessionDiscount = true;
    settings.longSessionMinutes = -1;
    const QStringList listed{QStringLiteral("PC01")};
    const QDateTime now = at(0, 21, 10);
    for (const QString& rate : badRates) {
        SCOPED_TRACE(rate.toStdString());
        const Result<Money> fee = TimeFee(session(rate, at(0, 19, 30)).billed(), settings, listed, now);
        EXPECT_FALSE(fee.ok());
        EXPECT_EQ(fee.error(), QStringLiteral("计算机“pc01”的上机费用无法计算：费率无法读取。"));
        // For a bad rate, billingProblem gives the same text as the failed fee.
        EXPECT_EQ(billingProblem(session(rate, at(0, 19, 30)).billed()), fee.error());
        // valueOr(Money()) would give zero on failure, so matching 12 shows the overnight fee
        // succeeded despite the bad rate.
        EXPECT_EQ(TimeFee(session(rate, at(0, 19, 30), QStringLiteral("通宵")).billed(), settings, listed, now)
                      .valueOr(Money()),
                  Money::fromYuan(12));
    }
    for (const QString& stamp : badStamps) {
        SCOPED_TRACE(stamp.toStdString());
        ComputerEntry row = session(Evening, at(0, 19, 30));
        row.setStartStamp(stamp);
        const Result<Money> fee = TimeFee(row.billed(), settings, listed, now);
        EXPECT_FALSE(fee.ok());
        EXPECT_EQ(fee.error(), QStringLiteral("计算机“pc01”的上机费用无法计算：开始时间无法读取。"));
        // Without a readable stamp there are no elapsed minutes either.
        EXPECT_EQ(elapsedSessionMinutes(row.billed(), now), std::nullopt);
        // Once the type is overnight the stamp no longer matters: the fee is 12 and billingProblem
        // reports nothing.
        row.sessionType = QStringLiteral("通宵");
        EXPECT_EQ(TimeFee(row.billed(), settings, listed, now).valueOr(Money()), Money::fromYuan(12));
        EXPECT_EQ(billingProblem(row.billed()), QString());
    }
    // Absurd prices whose charge does not fit in an amount.
    const QString huge = QStringLiteral("0,900000000000000,480,900000000000000,1200,900000000000000");
    const Result<Money> tooMuch = TimeFee(session(huge, at(0, 19, 30)).billed(), settings, {}, at(3000, 19, 30));
    EXPECT_EQ(tooMuch.error(), QStringLiteral("计算机“pc01”的上机费用无法计算：金额超出范围。"));
}

// The rate text is read as three pairs of start minute and price. Spaces around items and anything
// after the sixth item are ignored. An empty item, a fractional start, a non-numeric item or a
// missing item rejects the whole text.
TEST(TimeFee, ReadsTheSixItemsOfTheRate)
{
    const std::optional<RateSpec> evening = parseRateSpec(Evening);
    ASSERT_TRUE(evening);
    EXPECT_EQ(evening->starts, (std::array<int, 3>{0, 480, 1200}));
    EXPECT_EQ(evening->prices, (std::array<Money, 3>{yuan("3"), yuan("3"), yuan("4")}));

    EXPECT_EQ(parseRateSpec(QStringLiteral(" 0 , 3 , 480 , 3 , 1200 , 4 ")), evening);
    EXPECT_EQ(parseRateSpec(Evening + QStringLiteral(",7,8")), evening) << "text after the sixth item is ignored";
    // Prices keep four decimal places; fromCount(1) is 0.0001, the smallest amount.
    const std::optional<RateSpec> cents = parseRateSpec(QStringLiteral("0,0,0,2.5,480,0.0001"));
    ASSERT_TRUE(cents);
    EXPECT_EQ(cents->prices, (std::array<Money, 3>{Money(), yuan("2.5"), Money::fromCount(1)}));

    for (const char* bad : {"", "0", "0,3", "0,3,480,3", "0,3,480,3,1200", "0,3,480,3,1200,", "0,,480,3,1200,4",
                            "0,3,480.5,3,1200,4", "0,3,480,abc,1200,4", "0,3,480,3,,4", "0 3 480 3 1200 4"}) {
        EXPECT_EQ(parseRateSpec(QString::fromLatin1(bad)), std::nullopt) << bad;
    }
}

// Boundaries are starts cut toward zero to whole hours, with the first start always taken as 0:
// 510 becomes 480, 1259 becomes 1200 and -30 becomes 0. They must not fall and must lie from 0 to
// 1440, so -60, 1500 or 1200 followed by 480 give no boundaries.
TEST(TimeFee, PeriodBoundariesAreWholeHoursInOrder)
{
    struct Case
    {
        std::array<int, 3> starts;
        std::optional<std::array<int, 3>> boundaries;
    };
    using B = std::array<int, 3>;
    const Case cases[] = {
        {{0, 480, 1200}, B{0, 480, 1200}}, {{0, 0, 480}, B{0, 0, 480}},
        {{0, 0, 0}, B{0, 0, 0}},           {{999, 510, 1259}, B{0, 480, 1200}}, // the first start is never a boundary
        {{0, -30, 480}, B{0, 0, 480}},                                          // cut toward zero
        {{0, 480, 1440}, B{0, 480, 1440}}, {{0, 1200, 480}, std::nullopt},
        {{0, -60, 480}, std::nullopt},     {{0, 480, 1500}, std::nullopt},
    };
    for (const Case& c : cases) {
        RateSpec spec;
        spec.starts = c.starts;
        EXPECT_EQ(spec.boundaries(), c.boundaries) << c.starts[0] << ',' << c.starts[1] << ',' << c.starts[2];
    }
}

// raisedToMinimum lifts elapsed minutes, negative ones included, to the minimum. billedMinutes
// then drops the minutes past a whole hour when they are fewer than the free minutes, and never
// goes below 0.
TEST(TimeFee, BilledMinutesTakeTheMinimumAndDropMinutesJustPastTheHour)
{
    struct Case
    {
        qint64 elapsed;
        qint32 minimum;
        qint32 grace;
        qint64 raised;
        qint64 billed;
    };
    // 65 keeps its 5 minutes past the hour because 5 is not below 5 free minutes, while 62 loses
    // its 2. 3 minutes with minimum 1 are all free, but minimum 10 raises them to 10, which stays.
    // -5 with no minimum bills 0.
    const Case cases[] = {
        {100, 10, 5, 100, 100}, {62, 10, 5, 62, 60}, {66, 10, 5, 66, 66},       {65, 10, 5, 65, 65},
        {3, 10, 5, 10, 10},     {3, 1, 5, 3, 0},     {3, -1, -1, 3, 3},         {0, 0, 0, 0, 0},
        {124, 10, 5, 124, 120}, {59, 60, 5, 60, 60}, {1444, 10, 5, 1444, 1440}, {62, 10, 0, 62, 62},
        {-5, 10, 5, 10, 10},    {-5, -1, -1, -5, 0},
    };
    for (const Case& c : cases) {
        FeeInputs settings;
        settings.minimumMinutes = c.minimum;
        settings.graceMinutes = c.grace;
        EXPECT_EQ(raisedToMinimum(c.elapsed, settings), c.raised) << c.elapsed << " min " << c.minimum;
        EXPECT_EQ(billedMinutes(c.elapsed, settings), c.billed)
            << c.elapsed << " min " << c.minimum << " xishu " << c.grace;
    }
}

// Elapsed minutes are whole minutes from start to now with seconds cut: 19:30:45 to 21:10:30 is 99
// minutes 45 seconds, so 99. Two days and a minute give 2 × 1440 + 1, and a now before the start
// gives 0.
TEST(TimeFee, ElapsedMinutesCountWholeDaysAndDropSeconds)
{
    ComputerEntry row = session(Evening, at(0, 19, 30, 45));
    EXPECT_EQ(elapsedSessionMinutes(row.billed(), at(0, 21, 10, 30)), 99);
    EXPECT_EQ(elapsedSessionMinutes(row.billed(), at(2, 19, 31, 45)), 2 * 1440 + 1);
    EXPECT_EQ(elapsedSessionMinutes(row.billed(), at(0, 19, 0)), 0) << "a clock set back";
    row.setStartStamp(QStringLiteral("46027.81250000")); // 2026-01-05 19:30
    EXPECT_EQ(elapsedSessionMinutes(row.billed(), at(0, 21, 10)), 100);
}

// PeriodCharge charges each minute from the start minute at the hourly price of the period it
// falls in, and gives no value on overflow. Boundaries and prices are paired by position, so their
// order does not matter.
TEST(TimeFee, PeriodChargeCountsEachMinuteAtItsPeriodsPrice)
{
    using B = std::array<int, 3>;
    using P = std::array<Money, 3>;
    const P evening{yuan("3"), yuan("3"), yuan("4")};
    struct Case
    {
        const char* what;
        int start;
        qint64 minutes;
        B boundaries;
        P prices;
        const char* expected;
    };
    // Before the first boundary the last period's price applies: from 0:00, 60 minutes at 3, then
    // 60 at 1, 60 at 2 and 20 at 3 give 3 + 1 + 2 + 1 = 7. With three equal boundaries the third
    // price wins: 3000 minutes at 6 an hour are 300.
    const Case cases[] = {
        {"30 at 3 and 70 at 4", 1170, 100, {0, 480, 1200}, evening, "6.1667"},
        {"boundaries in any order move with their prices",
         1170,
         100,
         {1200, 0, 480},
         {yuan("4"), yuan("3"), yuan("3")},
         "6.1667"},
        {"within one period", 600, 90, {0, 480, 1200}, evening, "4.5"},
        {"a whole day from any minute", 1170, 1440, {0, 480, 1200}, evening, "76"},
        {"two days and an hour", 1170, 2 * 1440 + 60, {0, 480, 1200}, evening, "155.5"},
        {"ending exactly on a boundary", 1140, 60, {0, 480, 1200}, evening, "3"},
        {"starting on a boundary", 1200, 60, {0, 480, 1200}, evening, "4"},
        {"before the first boundary the last period runs on",
         0,
         200,
         {60, 120, 180},
         {yuan("1"), yuan("2"), yuan("3")},
         "7"},
        {"a start past midnight counts from the time of day", 1440 + 1170, 100, {0, 480, 1200}, evening, "6.1667"},
        {"boundaries taken modulo 1440", 1170, 100, {1440, 1920, 2640}, evening, "6.1667"},
        {"three equal boundaries: one price all day",
         300,
         3000,
         {480, 480, 480},
         {yuan("1"), yuan("2"), yuan("6")},
         "300"},
        {"no minutes", 1170, 0, {0, 480, 1200}, evening, "0"},
        {"negative minutes", 1170, -30, {0, 480, 1200}, evening, "0"},
        {"exact: 0.00005 rounds to even 0", 0, 10, {0, 480, 1200}, P{Money::fromCount(3), {}, {}}, "0"},
        {"exact: 0.00015 rounds to even 0.0002", 0, 10, {0, 480, 1200}, P{Money::fromCount(9), {}, {}}, "0.0002"},
        {"exact: 0.00025 rounds to even 0.0002", 0, 10, {0, 480, 1200}, P{Money::fromCount(15), {}, {}}, "0.0002"},
        {"a year of minutes", 0, 365 * 1440, {0, 480, 1200}, evening, "27740"},
    };
    // A year is 365 days at the day's 76, 27740. Amounts below 0.0001 round half to even: 0.0003
    // an hour for 10 minutes is 0.00005, which becomes 0.
    for (const Case& c : cases) {
        const std::optional<Money> charge = PeriodCharge(c.start, c.minutes, c.boundaries, c.prices);
        ASSERT_TRUE(charge) << c.what;
        EXPECT_EQ(charge->toString(), QString::fromLatin1(c.expected)) << c.what;
    }
    // The largest amount per hour overflows both for the largest minute count and for only two
    // hours.
    const Money most = Money::fromCount(std::numeric_limits<qint64>::max());
    EXPECT_EQ(PeriodCharge(0, std::numeric_limits<qint64>::max(), {0, 480, 1200}, {most, most, most}), std::nullopt);
    EXPECT_EQ(PeriodCharge(0, 120, {0, 480, 1200}, {most, most, most}), std::nullopt);
}

// The fee is divided by the unit, 0.85 is added, the sum is truncated toward zero and multiplied
// back. So the fee only rounds down when it lies less than 0.15 of a unit above a whole unit. A
// zero unit counts as 0.1, and an amount too large to round gives no value.
TEST(TimeFee, FeeUnitRoundsUpUnlessJustAboveAWholeUnit)
{
    struct Case
    {
        const char* fee;
        const char* unit;
        const char* expected;
    };
    const Case cases[] = {
        {"1.06", "0.5", "1"},    // 2.12 units
        {"1.1", "0.5", "1.5"},   // 2.2 units
        {"1.075", "0.5", "1.5"}, // exactly 0.15 above goes up
        {"1.0749", "0.5", "1"},  {"1", "0.5", "1"},        {"0", "0.5", "0"},        {"0.0749", "0.5", "0"},
        {"0.075", "0.5", "0.5"}, {"6.1667", "0.5", "6.5"}, {"1.06", "0", "1.1"},     // 0 counts as 0.10
        {"1.06", "1", "1"},      {"1.15", "1", "2"},       {"-1.06", "0.5", "-0.5"}, // Int truncates toward zero: -2.12
                                                                                     // + 0.85 = -1.27 → -1
    };
    for (const Case& c : cases) {
        const std::optional<Money> rounded = roundToFeeUnit(yuan(c.fee), yuan(c.unit));
        ASSERT_TRUE(rounded) << c.fee << " / " << c.unit;
        EXPECT_EQ(rounded->toString(), QString::fromLatin1(c.expected)) << c.fee << " / " << c.unit;
    }
    EXPECT_EQ(roundToFeeUnit(Money::fromCount(std::numeric_limits<qint64>::max()), yuan("0.5")), std::nullopt);
}

// discountPercent works on counts of 0.0001 and rounds halves to even: 6.1667 at 80 % is 4.93336,
// which gives 4.9334.
TEST(TimeFee, PercentagesRoundHalvesToEven)
{
    EXPECT_EQ(discountPercent(yuan("6.1667"), 80), yuan("4.9334"));
    EXPECT_EQ(discountPercent(yuan("0.0005"), 50), Money::fromCount(2)); // 2.5 → 2
    EXPECT_EQ(discountPercent(yuan("0.0007"), 50), Money::fromCount(4)); // 3.5 → 4
    EXPECT_EQ(discountPercent(yuan("11.5"), 100), yuan("11.5"));
    EXPECT_EQ(discountPercent(Money::fromCount(std::numeric_limits<qint64>::max()), 200), std::nullopt);
}

// memberDiscount multiplies by the percentage and truncates to tenths of a yuan, even at 100 %. A
// percentage outside 0 to 100, or one that is not finite, fails with a message naming the member
// discount.
TEST(TimeFee, MemberDiscountTruncatesToTenthsOfAYuan)
{
    struct Case
    {
        const char* fee;
        double zhekou;
        const char* expected;
    };
    const Case cases[] = {
        {"6.5", 80, "5.2"},   {"6.5", 100, "6.5"}, {"6.57", 100, "6.5"}, // 100 only truncates
        {"6.5", 85, "5.5"},                                              // 5.525
        {"6.5", 87.5, "5.6"},                                            // 5.6875
        {"1.99", 70, "1.3"},                                             // 1.393
        {"1.15", 100, "1.1"}, {"10", 85.3, "8.5"}, {"6.5", 0, "0"},      {"0", 80, "0"},
    };
    for (const Case& c : cases) {
        const Result<Money> price = memberDiscount(yuan(c.fee), c.zhekou);
        ASSERT_TRUE(price.ok()) << c.fee << " at " << c.zhekou;
        EXPECT_EQ(price->toString(), QString::fromLatin1(c.expected)) << c.fee << " at " << c.zhekou;
    }
    // A percentage the fee cannot use is reported, never taken as 100 %:
    // 1,500 % must not bill 6.5 for 97.5.
    for (const double zhekou : {1500.0, 120.0, 100.01, -5.0, std::nan(""), HUGE_VAL}) {
        const Result<Money> price = memberDiscount(yuan("6.5"), zhekou);
        EXPECT_FALSE(price.ok()) << zhekou;
        EXPECT_TRUE(price.error().contains(QStringLiteral("会员折扣"))) << zhekou;
    }
}

// FeeInputs::from copies each fee setting across, except that a zero rounding unit becomes 0.1; a
// nonzero one is kept.
TEST(TimeFee, TakesItsInputsFromTheSettings)
{
    ServerSettings settings;
    settings.minimumMinutes = 15;
    settings.graceMinutes = 7;
    settings.roundingUnit = Money();
    settings.longSessionDiscount = true;
    settings.longSessionPercent = 90;
    settings.longSessionMinutes = 240;
    settings.listedComputersPercent = 70;
    settings.overnightFee = yuan("20");
    const FeeInputs inputs = FeeInputs::from(settings);
    EXPECT_EQ(inputs.minimumMinutes, 15);
    EXPECT_EQ(inputs.graceMinutes, 7);
    EXPECT_EQ(inputs.roundingUnit, yuan("0.1"));
    EXPECT_TRUE(inputs.longSessionDiscount);
    EXPECT_EQ(inputs.longSessionPercent, 90);
    EXPECT_EQ(inputs.longSessionMinutes, 240);
    EXPECT_EQ(inputs.listedComputersPercent, 70);
    EXPECT_EQ(inputs.overnightFee, yuan("20"));

    settings.roundingUnit = yuan("1");
    EXPECT_EQ(FeeInputs::from(settings).roundingUnit, yuan("1"));
}
