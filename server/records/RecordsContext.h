// What the record lists (the operator event log, the additional-charge
// sales) need of Server: the data source, the clock, the operator logged on
// and the writer of the event log. ServerCore provides them; tests hand in
// their own.
//
// A deletion the operator asks for never goes without a trace: the rows go
// and the event row that says so is written in one transaction, or neither
// happens (deleteWithTrace).
#pragma once

#include "common/Money.h"

#include <QString>

#include <functional>
#include <optional>

namespace brenvik {

class Clock;
class Database;
class Query;

struct RecordsContext
{
    // The data source; null while it could not be opened.
    std::function<Database*()> database;
    const Clock& clock;
    // The operator logged on (empty when nobody needs to).
    const QString& operatorName;
    // Writes one row of the operator event log for the operator logged on
    // (ServerCore::writeEvent); false when the data source failed, which has
    // been shown.
    std::function<bool(const QString& event, const QString& remark, Money amount)> writeEvent;

    // The data source; raises EDataSourceError while there is none.
    Database& openDatabase() const;

    // How a list selects a date-time column: where the engine hands out
    // date-times (PostgreSQL) as the text "yyyy-MM-dd HH:mm:ss", since its
    // driver would make a local date-time of each row, a time-zone look-up
    // apiece; elsewhere the column itself (SQLite keeps the text).
    static QString timeColumn(const Database& database, const QString& column);

    // Runs remove (which returns how many rows it deleted), then writes the
    // event row with the remark made from that count, in one transaction.
    // The count; nothing when the event row could not be written, in which
    // case nothing was deleted (and the failure has been shown). A failure of
    // the deletion raises EDataSourceError, nothing deleted.
    std::optional<int> deleteWithTrace(const std::function<int(Query&)>& remove, const QString& event,
                                       const std::function<QString(int)>& remark) const;
};

} // namespace brenvik
