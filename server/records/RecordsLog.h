// The platform log category of the record lists: what an operator did to
// the records that the records themselves cannot tell afterwards (a log
// cleared to its last row).
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcRecords)
