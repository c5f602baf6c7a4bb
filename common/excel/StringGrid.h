// The cells of a string grid as the windows show them: rows of columns,
// counted from 0, the first fixedRows rows and fixedCols columns being the
// headings. Rows may have fewer cells than the widest row.
#pragma once

#include <QList>
#include <QStringList>

namespace brenvik {

struct StringGrid
{
    QList<QStringList> cells; // cells[row][column]
    int fixedRows = 0;
    int fixedCols = 0;

    int rowCount() const { return static_cast<int>(cells.size()); }
};

} // namespace brenvik
