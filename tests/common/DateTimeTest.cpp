/*
 * Tests conversions between QDateTime and a day count whose zero is midnight on 1899-12-30. It
 * also covers the count's fixed eight-decimal text form, elapsed whole minutes, and fixed date and
 * time texts. Each conversion is checked in both directions. Bad text or counts out of range must
 * give an empty optional rather than a wrong moment.
 */
#include "common/DateTime.h"

#include <gtest/gtest.h>
#include <limits>

using brenvik::DateTime;

namespace {

// Builds a local date-time in which the unset parts default to zero, so at(1899, 12, 30) is
// midnight.
QDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return {QDate(y, mo, d), QTime(h, mi, s, ms)};
}

TEST(DateTime, DayCountMatchesKnownValues)
{
    struct Case
    {
        QDateTime when;
        double dayCount;
    };
    // Whole days count from 1899-12-30, and the fraction is the time of day, so 12:00 on
    // 1899-12-31 is 1 + 0.5. At 06:00 on 1899-12-29 the count is -1.25, not -0.75: the integer
    // part -1 picks the day and the fraction's size, .25, is the time.
    const Case cases[] = {
        {at(1899, 12, 30), 0.0},   {at(1899, 12, 31, 12), 1.5},
        {at(1900, 1, 1), 2.0},     {at(1899, 12, 29, 6), -1.25}, // before the epoch the fraction still counts forward
        {at(2000, 1, 1), 36526.0}, {at(2026, 12, 12, 18), 46368.75},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(DateTime::toDayCount(c.when), c.dayCount) << c.when.toString().toStdString();
        // The reverse conversion must give back the exact moment, which works because every count
        // in the table is an exact binary fraction.
        EXPECT_EQ(DateTime::fromDayCount(c.dayCount), c.when) << c.dayCount;
    }
}

TEST(DateTime, RoundTripsAcrossMidnightAndMonthEnds)
{
    const QDateTime moments[] = {
        at(2026, 1, 31, 23, 59, 59, 999),
        at(2026, 2, 1, 0, 0, 0, 1),
        at(2024, 2, 29, 12, 30),
        at(2026, 12, 31, 23, 59, 59),
        at(2027, 1, 1),
        at(2026, 4, 30, 23, 0),
    };
    for (const auto& moment : moments) {
        const double count = DateTime::toDayCount(moment);
        EXPECT_EQ(DateTime::fromDayCount(count), moment) << moment.toString().toStdString();
        // The state-file text keeps the time to well under a second.
        const auto parsed = DateTime::parseDayCount(DateTime::formatDayCount(count));
        ASSERT_TRUE(parsed.has_value());
        EXPECT_LE(std::abs(DateTime::fromDayCount(*parsed)->msecsTo(moment)), 1);
    }
    // The last millisecond of a day does not roll into a wrong date.
    EXPECT_EQ(DateTime::fromDayCount(46022.9999999999)->date(), QDate(2026, 1, 1));
}

TEST(DateTime, FormatsDayCountsAsStateFilesHoldThem)
{
    // Eight decimals always follow a dot and are padded with zeros, so 0.5 becomes 0.50000000 and
    // 1/3 shows eight threes.
    EXPECT_EQ(DateTime::formatDayCount(46368.75), QStringLiteral("46368.75000000"));
    EXPECT_EQ(DateTime::formatDayCount(0.5), QStringLiteral("0.50000000"));
    EXPECT_EQ(DateTime::formatDayCount(1.0 / 3), QStringLiteral("0.33333333"));
}

TEST(DateTime, RefusesBadDayCounts)
{
    // The refused texts are empty text, letters, exponents, commas, two dots, doubled minus signs,
    // "nan", "inf", and counts as far out as 99999999 days in either direction.
    for (const char* text : {"", "abc", "1e5", "nan", "inf", "12,5", "1.2.3", "99999999", "-9999999", "--1"}) {
        EXPECT_FALSE(DateTime::parseDayCount(QString::fromLatin1(text)).has_value()) << text;
    }
    EXPECT_FALSE(DateTime::fromDayCount(std::numeric_limits<double>::quiet_NaN()).has_value());
    EXPECT_FALSE(DateTime::fromDayCount(std::numeric_limits<double>::infinity()).has_value());
    EXPECT_FALSE(DateTime::fromDayCount(1e12).has_value());
    // Blanks around the number are accepted.
    EXPECT_EQ(DateTime::parseDayCount(QStringLiteral(" 46368.50000000 ")), 46368.5);
}

TEST(DateTime, ElapsedMinutesDropSecondsAndCountWholeDays)
{
    struct Case
    {
        QDateTime start;
        QDateTime now;
        qint64 minutes;
    };
    // Seconds are dropped before the minutes are counted. 19:30 to 21:10 is 100 minutes, and
    // 10:00:00 to 10:00:59 is 0. From 22:00 on 31 January to 23:01:30 on 2 February is two days of
    // 1440 minutes plus 61. A clock that went back gives a negative count, not zero.
    const Case cases[] = {
        {at(2026, 3, 1, 19, 30), at(2026, 3, 1, 21, 10), 100},
        {at(2026, 3, 1, 19, 30), at(2026, 3, 1, 20, 30), 60}, // exactly an hour is not 59
        {at(2026, 3, 1, 10, 0, 0), at(2026, 3, 1, 10, 0, 59), 0},
        {at(2026, 3, 1, 23, 50), at(2026, 3, 2, 0, 20), 30}, // across midnight
        {at(2026, 1, 31, 22, 0), at(2026, 2, 2, 23, 1, 30), 2 * 1440 + 61},
        {at(2026, 3, 1, 10, 0), at(2026, 3, 1, 9, 30), -30}, // the clock went back
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DateTime::elapsedMinutes(c.start, c.now), c.minutes) << c.start.toString().toStdString();
    }
}

TEST(DateTime, FixedTextFormats)
{
    const QDateTime when = at(2026, 2, 3, 4, 5, 6);
    // Dates use a fixed yyyy-MM-dd shape and times a fixed HH:mm:ss shape, both with leading
    // zeros. The parsers refuse 30 February, the day-first order and an hour of 25.
    EXPECT_EQ(DateTime::shortDate(when.date()), QStringLiteral("2026-02-03"));
    EXPECT_EQ(DateTime::longTime(when.time()), QStringLiteral("04:05:06"));
    EXPECT_EQ(DateTime::dateTimeText(when), QStringLiteral("2026-02-03 04:05:06"));
    EXPECT_EQ(DateTime::parseDateTimeText(QStringLiteral("2026-02-03 04:05:06")), when);
    EXPECT_EQ(DateTime::parseShortDate(QStringLiteral("2026-02-03")), when.date());
    EXPECT_EQ(DateTime::parseLongTime(QStringLiteral("04:05:06")), when.time());
    EXPECT_FALSE(DateTime::parseDateTimeText(QStringLiteral("2026-02-30 04:05:06")).has_value());
    EXPECT_FALSE(DateTime::parseShortDate(QStringLiteral("03/02/2026")).has_value());
    EXPECT_FALSE(DateTime::parseLongTime(QStringLiteral("25:00:00")).has_value());
}

} // namespace
