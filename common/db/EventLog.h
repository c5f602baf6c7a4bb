// The one writer of the operator event log (table eveLog).
#pragma once

#include "common/Money.h"

#include <QString>

namespace brenvik {

class Clock;
class Database;

// Appends one row: the event, the operator logged on, now, the amount and
// the remark. Raises EDataSourceError; the caller decides what to show.
void WriteEventLog(Database& database, const QString& operatorName, const Clock& clock, const QString& event,
                   const QString& remark, Money amount);

} // namespace brenvik
