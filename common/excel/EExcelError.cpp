/*
 * Builds the export error, keeping the message as UTF-8 text for what(), which message() decodes
 * again.
 */
#include "common/excel/EExcelError.h"

namespace brenvik {

EExcelError::EExcelError(const QString& message)
    : std::runtime_error(message.toStdString())
{}

} // namespace brenvik
