// Reads an .xlsx back for the tests: the sheet names and every cell of the
// first sheet, through python3-openpyxl (read_xlsx.py), an implementation
// independent of the one that wrote the file.
#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <utility>

namespace brenvik::test {

struct XlsxFont
{
    QString name;
    double size = 0;
    bool bold = false;
    bool italic = false;
    QString underline; // "single", or empty
    bool strike = false;
    QString color; // "FFRRGGBB", or empty when not an RGB colour
};

struct XlsxCell
{
    QString value;
    QString type;       // openpyxl's data type: "s" for text
    bool blank = false; // no value (a styled empty cell)
    bool styled = false;
    XlsxFont font;
};

struct XlsxContents
{
    bool ok = false;
    QString error; // what went wrong reading the file
    QStringList sheets;
    std::map<std::pair<int, int>, XlsxCell> cells; // (row, column), both from 1

    // The cells' texts by (row, column).
    std::map<std::pair<int, int>, QString> texts() const;
};

XlsxContents readXlsx(const QString& path);

} // namespace brenvik::test
