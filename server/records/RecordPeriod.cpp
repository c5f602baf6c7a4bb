/*
 * Builds and formats the period a record list covers. day() makes a whole-day span, bounds()
 * passes the four date and time parts to ValueBinding::period for binding, and the text methods
 * format the span for event remarks and printouts.
 */
#include "server/records/RecordPeriod.h"

#include "common/DateTime.h"
#include "common/db/ValueBinding.h"

namespace brenvik {

RecordPeriod RecordPeriod::day(const QDate& date)
{
    return {QDateTime(date, QTime(0, 0)), QDateTime(date, QTime(23, 59, 59))};
}

std::pair<QDateTime, QDateTime> RecordPeriod::bounds() const
{
    return ValueBinding::period(start.date(), start.time(), end.date(), end.time());
}

QString RecordPeriod::text() const
{
    return DateTime::dateTimeText(start) + QStringLiteral(" — ") + DateTime::dateTimeText(end);
}

QString RecordPeriod::deletionRemark(const QString& filter, int count) const
{
    QString remark = text();
    if (!filter.isEmpty()) {
        remark += QStringLiteral(", ") + filter;
    }
    return remark + QStringLiteral(", ") + QString::number(count) + QStringLiteral(" 条");
}

QString RecordPeriod::printedText() const
{
    // Only the dates are taken from start and end; the printed times are fixed at 00:00:00 and
    // 23:59:59, whatever times the period holds.
    return DateTime::shortDate(start.date()) + QStringLiteral("  00:00:00 - ") + DateTime::shortDate(end.date()) +
           QStringLiteral(" 23:59:59");
}

} // namespace brenvik
