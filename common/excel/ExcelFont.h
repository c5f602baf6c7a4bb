// How heading or data cells of an export look when fonts are applied.
#pragma once

#include <QString>
#include <QtGlobal>

namespace brenvik {

struct ExcelFont
{
    QString name;         // empty: the workbook's default font
    double pointSize = 0; // 0: the workbook's default size
    quint32 color = 0;    // 0xRRGGBB
    bool bold = false;
    bool italic = false;
    bool underline = false; // single underline
    bool strikeOut = false;

    bool operator==(const ExcelFont&) const = default;
};

} // namespace brenvik
