// The record lists' view of Server (RecordsContext): its data source, clock,
// the operator logged on and its event log writer.
#pragma once

#include "server/core/ServerCore.h"
#include "server/records/RecordsContext.h"

namespace brenvik {

inline RecordsContext serverRecordsContext(ServerCore& core)
{
    return {[&core] { return core.database(); }, core.clock(), core.OperatorName(),
            [&core](const QString& event, const QString& remark, Money amount) {
                return core.writeEvent(event, remark, amount);
            }};
}

} // namespace brenvik
