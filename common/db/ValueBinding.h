// How values of each kind travel to and from the engines, so that they
// round-trip identically everywhere:
//   money      PostgreSQL NUMERIC(19,4), bound as exact decimal text;
//              SQLite (and ODBC) REAL yuan, rounded to four decimals on reading
//   date-time  PostgreSQL TIMESTAMP(3); SQLite (and ODBC) local-time text
//              "yyyy-MM-dd HH:mm:ss.zzz", which sorts and compares as time
//   text, whole numbers and floating numbers as themselves.
#pragma once

#include "common/Money.h"
#include "common/db/DataSourceSettings.h"

#include <QDateTime>
#include <QVariant>

#include <optional>

namespace brenvik {

class ValueBinding
{
public:
    static QString dateTimeFormat() { return QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"); }

    static QVariant money(Money value, DataSourceSettings::Engine engine);
    // The same text on every engine (PostgreSQL reads it as a TIMESTAMP).
    static QVariant dateTime(const QDateTime& value);

    // Reading back: what the drivers return for those columns.
    static Money moneyFrom(const QVariant& value);
    static std::optional<QDateTime> dateTimeFrom(const QVariant& value);
    // A stored date-time as date and time text ("yyyy-MM-dd HH:mm:ss", the
    // fraction of the second left out); empty for an empty value. The text
    // this program writes is cut, not converted: no time-zone look-up, which
    // a list of many rows would pay once a row.
    static QString dateTimeText(const QVariant& value);

    // A LIKE pattern that finds the text anywhere, with the text's own "%",
    // "_" and "!" taken literally; the statement says ESCAPE '!'.
    static QString containsPattern(const QString& text);

    // The bounds of a period filter from the pickers: the date of each date
    // picker with the time of day of its time picker. The end covers its
    // whole second, so that 23:59:59 takes in everything up to midnight.
    static std::pair<QDateTime, QDateTime> period(const QDate& startDate, const QTime& startTime, const QDate& endDate,
                                                  const QTime& endTime);
};

} // namespace brenvik
