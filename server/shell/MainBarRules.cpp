/*
 * Stateless helpers for the main bar: a backup rule that counts days from the DateTime epoch, and
 * the two status-bar texts.
 */
#include "server/shell/MainBarRules.h"

#include "common/DateTime.h"

namespace brenvik {

bool MainBarRules::backupDue(int setting, int lastBackupDay, const QDate& today)
{
    // Example: with lastBackupDay 100 and today at day 106, days is 6, so setting 2 is due and
    // setting 3 is not.
    const qint64 days = DateTime::epoch().daysTo(today) - lastBackupDay;
    switch (setting) {
    case 1:
        return true;
    case 2:
        return days > 5;
    case 3:
        return days > 10;
    case 4:
        return days > 15;
    default:
        return false;
    }
}

QString MainBarRules::clockText(const QTime& time)
{
    return QString::number(time.hour()) + u':' + QString::number(time.minute());
}

QString MainBarRules::addressText(const QString& ipv4)
{
    return ipv4.isEmpty() ? QStringLiteral("0.0.0.0") : ipv4;
}

} // namespace brenvik
