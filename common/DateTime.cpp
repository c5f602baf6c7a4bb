/*
 * Converts between QDateTime and day counts since the 1899-12-30 epoch, reads and prints them, and
 * formats dates with the fixed patterns. Whole days go through QDate::daysTo and addDays, and the
 * time of day through milliseconds since midnight, so conversions are exact to the millisecond
 * within the accepted range. For negative counts the fraction is subtracted rather than added, so
 * its size is the time of day on both sides of the epoch.
 */
#include "common/DateTime.h"

#include <QFileInfo>

#include <cmath>
#include <ctime>

namespace brenvik {

namespace {

constexpr qint64 MsPerDay = 86'400'000;
constexpr qint64 MsPerMinute = 60'000;

} // namespace

double DateTime::toDayCount(const QDateTime& dateTime)
{
    const qint64 days = epoch().daysTo(dateTime.date());
    const double fraction = dayFraction(dateTime.time());
    // Example: 29 December 1899 06:00 gives days −1 and fraction 0.25, so −1.25, not −0.75.
    return days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
}

std::optional<QDateTime> DateTime::fromDayCount(double dayCount)
{
    // Roughly the years 100 to 9999 on either side of the epoch.
    if (!std::isfinite(dayCount) || dayCount < -693593.0 || dayCount >= 2958466.0) {
        return std::nullopt;
    }
    // trunc goes toward zero and fabs takes the size of the fraction: −1.25 gives day −1 and 0.25
    // × 86,400,000 = 21,600,000 ms, that is 06:00.
    qint64 days = static_cast<qint64>(std::trunc(dayCount));
    qint64 ms = std::llround(std::fabs(dayCount - static_cast<double>(days)) * MsPerDay);
    // Rounding can reach a whole day (0.9999999999 gives 86,400,000 ms). The date then moves one
    // day away from the epoch and the time starts at midnight.
    if (ms >= MsPerDay) {
        days += dayCount < 0 ? -1 : 1;
        ms = 0;
    }
    const QDate date = epoch().addDays(days);
    // The year check refuses counts inside the bounds above whose date still falls outside the
    // years 100 to 9999.
    if (!date.isValid() || date.year() < 100 || date.year() > 9999) {
        return std::nullopt;
    }
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

double DateTime::dayFraction(const QTime& time)
{
    return static_cast<double>(time.msecsSinceStartOfDay()) / MsPerDay;
}

QTime DateTime::timeOfDay(double dayCount)
{
    if (!std::isfinite(dayCount)) {
        return QTime(0, 0);
    }
    // This is the same rounding as in fromDayCount, but a full day wraps to midnight, since only
    // the time is returned.
    qint64 ms = std::llround(std::fabs(dayCount - std::trunc(dayCount)) * MsPerDay);
    if (ms >= MsPerDay) {
        ms = 0;
    }
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
}

QString DateTime::formatDayCount(double dayCount)
{
    // Eight decimals: 46027.375 prints as "46027.37500000".
    return QString::asprintf("%8.8f", dayCount);
}

std::optional<double> DateTime::parseDayCount(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    // Only a plain decimal number: no exponents, no "nan" or "inf".
    bool point = false;
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        const QChar c = trimmed[i];
        if (c == u'-' && i == 0) {
            continue;
        }
        if (c == u'.' && !point) {
            point = true;
            continue;
        }
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
    }
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    // A number that fromDayCount would refuse is refused here too, so every value read converts
    // back to a date.
    if (!ok || !fromDayCount(value)) {
        return std::nullopt;
    }
    return value;
}

qint64 DateTime::elapsedMinutes(double startDayCount, double nowDayCount)
{
    const double difference = nowDayCount - startDayCount;
    if (!std::isfinite(difference)) {
        return 0;
    }
    // Counting in whole milliseconds first keeps an exact hour from reading
    // as 59 minutes and 59.999 seconds.
    const qint64 ms = std::llround(std::fabs(difference) * MsPerDay);
    // Integer division drops the seconds: 0.0416666667 days rounds to 3,600,000 ms, which is 60
    // minutes. A difference of −90 seconds gives −1.
    const qint64 minutes = ms / MsPerMinute;
    return difference < 0 ? -minutes : minutes;
}

qint64 DateTime::elapsedMinutes(const QDateTime& start, const QDateTime& now)
{
    return elapsedMinutes(toDayCount(start), toDayCount(now));
}

QString DateTime::shortDate(const QDate& date)
{
    return date.toString(shortDateFormat());
}

QString DateTime::longTime(const QTime& time)
{
    return time.toString(longTimeFormat());
}

QString DateTime::dateTimeText(const QDateTime& dateTime)
{
    return dateTime.toString(dateTimeFormat());
}

std::optional<QDate> DateTime::parseShortDate(const QString& text)
{
    const QDate date = QDate::fromString(text.trimmed(), shortDateFormat());
    return date.isValid() ? std::optional(date) : std::nullopt;
}

std::optional<QTime> DateTime::parseLongTime(const QString& text)
{
    const QTime time = QTime::fromString(text.trimmed(), longTimeFormat());
    return time.isValid() ? std::optional(time) : std::nullopt;
}

std::optional<QDateTime> DateTime::parseDateTimeText(const QString& text)
{
    const QDateTime dateTime = QDateTime::fromString(text.trimmed(), dateTimeFormat());
    return dateTime.isValid() ? std::optional(dateTime) : std::nullopt;
}

void DateTime::keepLocalTimeZone()
{
    // This acts only when TZ is unset and the zone file exists; tzset makes the C library take up
    // the new TZ at once.
    if (qEnvironmentVariableIsEmpty("TZ") && QFileInfo::exists(QStringLiteral("/etc/localtime"))) {
        qputenv("TZ", ":/etc/localtime");
        tzset();
    }
}

} // namespace brenvik
