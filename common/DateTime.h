// Date and time helpers shared by all programs.
//
// A day count is the number of days since 30 December 1899 00:00 local time,
// with the time of day as the fraction; it is how session start stamps are
// kept in state files ("%8.8f"). For days before that date the whole part is
// negative and the fraction still counts forward from midnight (-1.25 is
// 29 December 1899, 06:00), as the stored values have always been read.
//
// Dates and times as text use one fixed set of formats everywhere: short date
// "yyyy-MM-dd", long time "HH:mm:ss", date and time "yyyy-MM-dd HH:mm:ss".
#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace brenvik {

class DateTime
{
public:
    static QDate epoch() { return {1899, 12, 30}; }

    // Local date-time → day count, to the millisecond.
    static double toDayCount(const QDateTime& dateTime);
    // Day count → local date-time, rounded to the millisecond. Nothing for a
    // value that is not finite or lies outside the years 100 to 9999.
    static std::optional<QDateTime> fromDayCount(double dayCount);

    // The time of day as a fraction of a day, and back.
    static double dayFraction(const QTime& time);
    static QTime timeOfDay(double dayCount);

    // "%8.8f", as start stamps are written to state files.
    static QString formatDayCount(double dayCount);
    // Reads a day count written as a decimal number ("46027.37500000"); nothing
    // for anything else.
    static std::optional<double> parseDayCount(const QString& text);

    // Elapsed minutes between two day counts, the way session time is
    // counted: whole days × 1440 + hours × 60 + minutes, seconds dropped.
    // When now lies before start the result is negative (truncated toward
    // zero), never a wrapped-around positive number.
    static qint64 elapsedMinutes(double startDayCount, double nowDayCount);
    static qint64 elapsedMinutes(const QDateTime& start, const QDateTime& now);

    static QString shortDateFormat() { return QStringLiteral("yyyy-MM-dd"); }
    static QString longTimeFormat() { return QStringLiteral("HH:mm:ss"); }
    static QString dateTimeFormat() { return QStringLiteral("yyyy-MM-dd HH:mm:ss"); }

    static QString shortDate(const QDate& date);
    static QString longTime(const QTime& time);
    static QString dateTimeText(const QDateTime& dateTime);

    // Parse the fixed formats; nothing for text in any other form.
    static std::optional<QDate> parseShortDate(const QString& text);
    static std::optional<QTime> parseLongTime(const QString& text);
    static std::optional<QDateTime> parseDateTimeText(const QString& text);

    // Long lists read local times by the hundred thousand. With TZ unset the
    // C library looks at /etc/localtime again on every local-time conversion
    // (a file status call each); naming the zone file in TZ once, at start-up
    // and before any thread runs, halves the time such a list takes. A TZ
    // already set is left alone; a change of the system's zone is then seen
    // at the next start.
    static void keepLocalTimeZone();
};

} // namespace brenvik
