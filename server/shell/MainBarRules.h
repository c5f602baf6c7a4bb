// Small rules of the main bar: when the backup reminder is due, and the
// texts its 30-second timer writes into the status bar.
#pragma once

#include <QDate>
#include <QString>
#include <QTime>

namespace brenvik {

class MainBarRules
{
public:
    // "Backup": 0 never, 1 every time Server is left, 2/3/4 when more than
    // 5/10/15 days passed since "LastDate" (a day number; 0 when missing).
    static bool backupDue(int setting, int lastBackupDay, const QDate& today);
    // Status panel 3: hours ":" minutes, without leading zeros ("9:5").
    static QString clockText(const QTime& time);
    // Status panel 4: the computer's first IPv4 address, "0.0.0.0" without one.
    static QString addressText(const QString& ipv4);
};

} // namespace brenvik
