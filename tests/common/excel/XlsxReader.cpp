/*
 * Runs read_xlsx.py under python3 on a workbook path and turns the JSON it prints into an
 * XlsxContents: the sheet names, plus each cell keyed by (row, column) with its text, type, style
 * flag and font. python() picks the interpreter, readXlsx starts the script and parses its output,
 * and fontOf fills each cell's font. Every failure returns early with ok false and error set. ok
 * becomes true only after all cells are stored.
 */
#include "tests/common/excel/XlsxReader.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

namespace brenvik::test {

namespace {

// Debian's python3 carries python3-openpyxl; a python3 earlier on the PATH
// (a virtual environment, pyenv) may not.
QString python()
{
    // /usr/bin/python3 wins whenever it is executable. Otherwise PATH is searched, and an empty
    // result is reported by readXlsx as a missing interpreter.
    QString system = QStringLiteral("/usr/bin/python3");
    if (QFileInfo(system).isExecutable()) {
        return system;
    }
    return QStandardPaths::findExecutable(QStringLiteral("python3"));
}

// Absent keys give Qt's defaults: empty strings, size 0, false flags. A cell without a font object
// therefore gets an all-default font.
XlsxFont fontOf(const QJsonObject& json)
{
    XlsxFont font;
    font.name = json.value(QStringLiteral("name")).toString();
    font.size = json.value(QStringLiteral("size")).toDouble();
    font.bold = json.value(QStringLiteral("bold")).toBool();
    font.italic = json.value(QStringLiteral("italic")).toBool();
    font.underline = json.value(QStringLiteral("underline")).toString();
    font.strike = json.value(QStringLiteral("strike")).toBool();
    font.color = json.value(QStringLiteral("color")).toString();
    return font;
}

} // namespace

// The map keeps the same keys, and pair ordering compares row first, so iteration runs row by row,
// left to right.
std::map<std::pair<int, int>, QString> XlsxContents::texts() const
{
    std::map<std::pair<int, int>, QString> result;
    for (const auto& [position, cell] : cells) {
        result.emplace(position, cell.value);
    }
    return result;
}

XlsxContents readXlsx(const QString& path)
{
    XlsxContents contents;
    const QString interpreter = python();
    if (interpreter.isEmpty()) {
        contents.error = QStringLiteral("python3 not found (install python3-openpyxl)");
        return contents;
    }
    QProcess process;
    process.start(interpreter, {QString::fromUtf8(BRENVIK_READ_XLSX_SCRIPT), path});
    // Gives up after 60000 ms. A timeout, a crash and a nonzero exit code are all failures, and
    // the message joins Qt's process error text with the script's stderr.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        contents.error = QStringLiteral("read_xlsx.py failed on %1: %2%3")
                             .arg(path, process.errorString(), QString::fromUtf8(process.readAllStandardError()));
        return contents;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(process.readAllStandardOutput(), &parseError);
    // Empty output, an array or broken JSON all land here; parseError says why.
    if (!document.isObject()) {
        contents.error = QStringLiteral("read_xlsx.py printed no JSON: %1").arg(parseError.errorString());
        return contents;
    }
    const QJsonObject root = document.object();
    for (const auto& sheet : root.value(QStringLiteral("sheets")).toArray()) {
        contents.sheets.append(sheet.toString());
    }
    for (const auto& value : root.value(QStringLiteral("cells")).toArray()) {
        const QJsonObject json = value.toObject();
        XlsxCell cell;
        const QJsonValue text = json.value(QStringLiteral("value"));
        // A JSON null marks a blank cell. Strings are kept as they are, while numbers and booleans
        // take QVariant's text form.
        cell.blank = text.isNull();
        cell.value = text.isString() ? text.toString() : text.toVariant().toString();
        cell.type = json.value(QStringLiteral("type")).toString();
        cell.styled = json.value(QStringLiteral("styled")).toBool();
        cell.font = fontOf(json.value(QStringLiteral("font")).toObject());
        // emplace keeps the first cell stored at a position if two share it. A missing row or
        // column reads as 0.
        contents.cells.emplace(
            std::pair{json.value(QStringLiteral("row")).toInt(), json.value(QStringLiteral("column")).toInt()}, cell);
    }
    contents.ok = true;
    return contents;
}

} // namespace brenvik::test
