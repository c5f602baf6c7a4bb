#include "server/records/RecordsContext.h"

#include "common/db/Database.h"
#include "common/db/EDataSourceError.h"

namespace brenvik {

namespace {

// Thrown inside the transaction when the event row could not be written:
// the deletion is taken back. The writer has shown the failure already.
struct TraceNotWritten
{};

} // namespace

Database& RecordsContext::openDatabase() const
{
    Database* found = database ? database() : nullptr;
    if (found == nullptr) {
        throw EDataSourceError({QStringLiteral("数据源没有打开")});
    }
    return *found;
}

QString RecordsContext::timeColumn(const Database& database, const QString& column)
{
    if (database.isPostgreSQL()) {
        return QStringLiteral("to_char(") + column + QStringLiteral(",'YYYY-MM-DD HH24:MI:SS')");
    }
    return column;
}

std::optional<int> RecordsContext::deleteWithTrace(const std::function<int(Query&)>& remove, const QString& event,
                                                   const std::function<QString(int)>& remark) const
{
    Database& db = openDatabase();
    int removed = 0;
    try {
        db.transaction([&] {
            Query& query = db.query();
            removed = remove(query);
            query.clear();
            if (!writeEvent(event, remark(removed), Money())) {
                throw TraceNotWritten{};
            }
        });
    } catch (const TraceNotWritten&) {
        return std::nullopt;
    }
    return removed;
}

} // namespace brenvik
