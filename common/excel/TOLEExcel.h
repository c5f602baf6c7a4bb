// The Excel export: copies cells and string grids into a new workbook and
// hands it to the desktop's spreadsheet program for the operator.
//
// In call order: start() creates the workbook file
// "exports/export-YYYYMMDD-HHMMSS[-n].xlsx" in the data folder (a failure is
// silent and leaves the component unconnected, with nothing written);
// setCell() and exportGrid() fill its one sheet; setVisible(true) saves the
// workbook and opens it with the default program. The workbook is also saved
// when the component is destroyed, so an export never loses what it wrote.
// Errors after a successful start raise EExcelError.
#pragma once

#include "common/excel/ExcelFont.h"
#include "common/excel/StringGrid.h"

#include <QString>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace brenvik {

class Clock;
class Launcher;

class TOLEExcel
{
public:
    // dataFolder is the program's data folder; clock names the files and
    // launcher opens the saved workbook. Both must outlive the component.
    TOLEExcel(QString dataFolder, const Clock& clock, Launcher& launcher);
    ~TOLEExcel();
    TOLEExcel(const TOLEExcel&) = delete;
    TOLEExcel& operator=(const TOLEExcel&) = delete;

    // Creates a new workbook with one sheet. A workbook still open from an
    // earlier start is saved first.
    void start();
    // True once a start succeeded.
    bool connected() const { return m_state != State::Unconnected; }

    // Writes the text into the sheet's cell at (column, row), both counted
    // from 1. Nothing while unconnected.
    void setCell(int column, int row, const QString& text);
    // Copies grid cell (c, r) to the sheet's column c + 1, row r + 1: first
    // the fixed columns, then the fixed rows (with titleFont), then the data
    // cells (with cellFont); fonts only when ignoreFont is false. Nothing
    // while unconnected.
    void exportGrid(const StringGrid& grid);

    bool visible() const { return m_visible; }
    // true saves the workbook and opens it with the default program. Only
    // acts while connected; a desktop program cannot be hidden again.
    void setVisible(bool visible);

    bool ignoreFont() const { return m_ignoreFont; }
    void setIgnoreFont(bool ignore) { m_ignoreFont = ignore; }
    const ExcelFont& titleFont() const { return m_titleFont; }
    void setTitleFont(const ExcelFont& font) { m_titleFont = font; }
    const ExcelFont& cellFont() const { return m_cellFont; }
    void setCellFont(const ExcelFont& font) { m_cellFont = font; }

    // The workbook file; empty while unconnected.
    QString fileName() const { return m_fileName; }
    // Why the last start failed; empty after a successful one.
    QString startError() const { return m_startError; }

    // Where the exports of a data folder go.
    static QString exportsFolder(const QString& dataFolder);

private:
    enum class State
    {
        Unconnected,
        Open,  // cells can be written
        Saved, // handed to the spreadsheet program
        Failed // saving failed; the workbook is gone
    };

    // Reserves a file name nobody else uses; empty when the folder cannot
    // take one (m_startError says why).
    QString reserveFile();
    lxw_worksheet* writableSheet();
    // Writes one cell; row and column counted from 1.
    void write(int row, int column, const QString& text, lxw_format* format);
    lxw_format* formatOf(const ExcelFont& font);
    // Writes the file; raises EExcelError when that fails.
    void save();

    QString m_dataFolder;
    const Clock& m_clock;
    Launcher& m_launcher;

    State m_state = State::Unconnected;
    lxw_workbook* m_workbook = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    QString m_fileName;
    QString m_startError;
    bool m_visible = false;
    bool m_ignoreFont = true;
    ExcelFont m_titleFont;
    ExcelFont m_cellFont;
};

} // namespace brenvik
