/*
 * Defines the category that RecordsLog.h declares, named brenvik.records.
 */
#include "server/records/RecordsLog.h"

Q_LOGGING_CATEGORY(lcRecords, "brenvik.records")
