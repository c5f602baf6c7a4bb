// A failure of the Excel export after it started: a cell that cannot be
// written, a workbook that cannot be saved, a spreadsheet program that cannot
// be opened. Callers show their one fixed message (see guardExport).
#pragma once

#include <QString>

#include <stdexcept>

namespace brenvik {

class EExcelError : public std::runtime_error
{
public:
    explicit EExcelError(const QString& message);

    QString message() const { return QString::fromUtf8(what()); }
};

} // namespace brenvik
