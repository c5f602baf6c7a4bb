// The period a record list shows: from a start to an end date-time, both
// taken in, as the window's two pickers give them (to the second).
#pragma once

#include <QDateTime>
#include <QString>

#include <utility>

namespace brenvik {

struct RecordPeriod
{
    QDateTime start;
    QDateTime end;

    // The whole day: 00:00:00 to 23:59:59.
    static RecordPeriod day(const QDate& date);

    // The bounds a statement binds: the end takes in its whole second, so
    // that 23:59:59 covers a record written at 23:59:59.400.
    std::pair<QDateTime, QDateTime> bounds() const;
    // "2026-12-13 00:00:00 — 2026-12-13 23:59:59", as the event rows of a
    // deletion describe it.
    QString text() const;
    // The remark of the event row a deletion of the period's records leaves:
    // "2026-12-13 00:00:00 — 2026-12-13 23:59:59, 登陆用户为：李四, 2 条" (the
    // filter left out when empty).
    QString deletionRemark(const QString& filter, int count) const;
    // The period line of a printout: the two dates with the day's bounds,
    // "2026-12-13  00:00:00 - 2026-12-13 23:59:59".
    QString printedText() const;
};

} // namespace brenvik
