/*
 * Appends one eveLog row through the database's shared query object, binding each value by kind
 * and taking the time from the clock.
 */
#include "common/db/EventLog.h"

#include "common/Clock.h"
#include "common/db/Database.h"

namespace brenvik {

void WriteEventLog(Database& database, const QString& operatorName, const Clock& clock, const QString& event,
                   const QString& remark, Money amount)
{
    Query& query = database.query();
    // setText drops any result the shared query was walking, so a caller still reading one from
    // database.query() loses it.
    query.setText(QStringLiteral("INSERT INTO eveLog(event,jingban,shijian,jine,beizhu) VALUES(:a,:b,:c,:d,:e)"));
    query.bindText(QStringLiteral(":a"), event);
    query.bindText(QStringLiteral(":b"), operatorName);
    query.bindDateTime(QStringLiteral(":c"), clock.now());
    query.bindMoney(QStringLiteral(":d"), amount);
    query.bindText(QStringLiteral(":e"), remark);
    query.execute();
}

} // namespace brenvik
