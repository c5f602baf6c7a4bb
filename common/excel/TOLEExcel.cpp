// The Excel export; see TOLEExcel.h.
#include "common/excel/TOLEExcel.h"

#include "common/Clock.h"
#include "common/excel/EExcelError.h"
#include "common/platform/Launcher.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>

#include <algorithm>
#include <utility>
#include <xlsxwriter.h>

namespace brenvik {

// Defined here and declared in ExportGuard.cpp, so the export and its guard log under one
// category.
Q_LOGGING_CATEGORY(lcExcel, "brenvik.excel")

namespace {

// More exports than this in one second means something else is wrong.
constexpr int maxSameSecond = 1000;

QString errorText(lxw_error error)
{
    return QString::fromUtf8(lxw_strerror(error));
}

} // namespace

TOLEExcel::TOLEExcel(QString dataFolder, const Clock& clock, Launcher& launcher)
    : m_dataFolder(std::move(dataFolder))
    , m_clock(clock)
    , m_launcher(launcher)
{}

// Only an open workbook needs saving; a destructor must not throw, so a failed save is only
// logged, and save() has already removed the file.
TOLEExcel::~TOLEExcel()
{
    if (m_state != State::Open) {
        return;
    }
    try {
        save();
    } catch (const EExcelError& error) {
        qCWarning(lcExcel).noquote() << "the export could not be saved:" << error.message();
    }
}

QString TOLEExcel::exportsFolder(const QString& dataFolder)
{
    return QDir(dataFolder).filePath(QStringLiteral("exports"));
}

// Any previous export is settled first: an open workbook is saved (a failure is only logged), a
// saved or failed one is just forgotten, and every field is reset so a failed start leaves the
// component unconnected with startError set.
void TOLEExcel::start()
{
    if (m_state == State::Open) {
        try {
            save();
        } catch (const EExcelError& error) {
            qCWarning(lcExcel).noquote() << "the previous export could not be saved:" << error.message();
        }
    }
    m_state = State::Unconnected;
    m_fileName.clear();
    m_startError.clear();
    m_visible = false;

    // reserveFile leaves an empty file on disk under the chosen name; the workbook is written over
    // it when save() closes it.
    const QString path = reserveFile();
    if (path.isEmpty()) {
        qCWarning(lcExcel).noquote() << "cannot start an export:" << m_startError;
        return;
    }
    lxw_workbook* workbook = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet* sheet = workbook != nullptr ? workbook_add_worksheet(workbook, nullptr) : nullptr;
    // A null workbook also yields a null sheet, so this one test covers both failures.
    if (sheet == nullptr) {
        // Nothing was written yet: drop the workbook without saving it.
        if (workbook != nullptr) {
            lxw_workbook_free(workbook);
        }
        // Removes the reserved empty file so a failed start leaves nothing behind in the exports
        // folder.
        QFile::remove(path);
        m_startError = QStringLiteral("无法创建工作簿 %1。").arg(path);
        qCWarning(lcExcel).noquote() << "cannot start an export:" << m_startError;
        return;
    }
    m_workbook = workbook;
    m_sheet = sheet;
    m_fileName = path;
    m_state = State::Open;
    qCDebug(lcExcel).noquote() << "export started:" << path;
}

QString TOLEExcel::reserveFile()
{
    const QString folder = exportsFolder(m_dataFolder);
    if (!QDir().mkpath(folder)) {
        m_startError = QStringLiteral("无法创建文件夹 %1。").arg(folder);
        return {};
    }
    const QString stem = QStringLiteral("export-") + m_clock.now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // The first try has no suffix and later ones add -n: stem.xlsx, then stem-2.xlsx, stem-3.xlsx,
    // up to stem-1000.xlsx before giving up.
    for (int n = 1; n <= maxSameSecond; ++n) {
        const QString name = n == 1 ? stem + QStringLiteral(".xlsx") : QStringLiteral("%1-%2.xlsx").arg(stem).arg(n);
        // Created exclusively: two exports, even of two programs, never share a file.
        QFile file(QDir(folder).filePath(name));
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            return file.fileName();
        }
        // A failure with the file absent is a real error such as missing rights, not a name clash,
        // so trying more names would not help.
        if (!file.exists()) {
            m_startError = QStringLiteral("无法创建文件 %1（%2）。").arg(file.fileName(), file.errorString());
            return {};
        }
    }
    m_startError = QStringLiteral("文件夹 %1 里已有太多同一秒的导出文件。").arg(folder);
    return {};
}

// Decides what a write does from the state: unconnected writes are skipped silently, while writes
// after save() raise, because workbook_close has already freed the workbook.
lxw_worksheet* TOLEExcel::writableSheet()
{
    switch (m_state) {
    case State::Unconnected:
        return nullptr;
    case State::Open:
        return m_sheet;
    case State::Saved:
        throw EExcelError(QStringLiteral("工作簿 %1 已经保存并打开，不能再写入。").arg(m_fileName));
    case State::Failed:
        break;
    }
    throw EExcelError(QStringLiteral("工作簿 %1 未能保存，不能再写入。").arg(m_fileName));
}

void TOLEExcel::write(int row, int column, const QString& text, lxw_format* format)
{
    // Rejects positions the sheet cannot hold before converting to the library's 0-based indexes;
    // row 1, column 1 becomes cell (0, 0), and 0 or a negative value would wrap in the unsigned
    // types.
    if (row < 1 || row > LXW_ROW_MAX || column < 1 || column > LXW_COL_MAX) {
        throw EExcelError(QStringLiteral("单元格位置超出工作表范围（第 %1 行，第 %2 列）。").arg(row).arg(column));
    }
    const lxw_error error =
        worksheet_write_string(m_sheet, static_cast<lxw_row_t>(row - 1), static_cast<lxw_col_t>(column - 1),
                               text.toUtf8().constData(), format);
    if (error != LXW_NO_ERROR) {
        throw EExcelError(QStringLiteral("无法写入第 %1 行第 %2 列：%3").arg(row).arg(column).arg(errorText(error)));
    }
}

void TOLEExcel::setCell(int column, int row, const QString& text)
{
    if (writableSheet() == nullptr) {
        return;
    }
    write(row, column, text, nullptr);
}

void TOLEExcel::exportGrid(const StringGrid& grid)
{
    if (writableSheet() == nullptr) {
        return;
    }
    // Each call adds two new formats to the workbook; with ignoreFont both stay null and the cells
    // take the default look.
    lxw_format* title = m_ignoreFont ? nullptr : formatOf(m_titleFont);
    lxw_format* data = m_ignoreFont ? nullptr : formatOf(m_cellFont);
    const int rows = grid.rowCount();
    // fixedRows is clamped to the row count so the loops below stay in range; fixedCols needs no
    // upper bound because each row's width limits it.
    const int fixedRows = std::clamp(grid.fixedRows, 0, rows);
    const int fixedCols = std::max(grid.fixedCols, 0);
    const auto width = [&grid](int row) {
        return static_cast<int>(grid.cells[row].size());
    };

    // For a 3 by 3 grid with one fixed row and one fixed column, this loop writes A1, A2 and A3 as
    // titles, the next writes B1 and C1 as titles, and the last writes B2 to C3 as data.
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < std::min(fixedCols, width(r)); ++c) {
            write(r + 1, c + 1, grid.cells[r][c], title);
        }
    }
    for (int r = 0; r < fixedRows; ++r) {
        // A row no wider than fixedCols writes nothing here or below, because all of its cells
        // were heading cells above.
        for (int c = fixedCols; c < width(r); ++c) {
            write(r + 1, c + 1, grid.cells[r][c], title);
        }
    }
    for (int r = fixedRows; r < rows; ++r) {
        for (int c = fixedCols; c < width(r); ++c) {
            write(r + 1, c + 1, grid.cells[r][c], data);
        }
    }
}

// Builds a fresh format that the workbook owns and frees; an unset name or size keeps the workbook
// default, while the colour is always set.
lxw_format* TOLEExcel::formatOf(const ExcelFont& font)
{
    lxw_format* format = workbook_add_format(m_workbook);
    if (format == nullptr) {
        throw EExcelError(QStringLiteral("无法为工作簿 %1 创建字体格式。").arg(m_fileName));
    }
    if (!font.name.isEmpty()) {
        format_set_font_name(format, font.name.toUtf8().constData());
    }
    if (font.pointSize > 0) {
        format_set_font_size(format, font.pointSize);
    }
    // libxlsxwriter reads a colour of 0 as "not set"; black has its own value.
    const lxw_color_t color = font.color & LXW_COLOR_MASK;
    format_set_font_color(format, color == 0 ? static_cast<lxw_color_t>(LXW_COLOR_BLACK) : color);
    if (font.bold) {
        format_set_bold(format);
    }
    if (font.italic) {
        format_set_italic(format);
    }
    if (font.underline) {
        format_set_underline(format, LXW_UNDERLINE_SINGLE);
    }
    if (font.strikeOut) {
        format_set_font_strikeout(format);
    }
    return format;
}

void TOLEExcel::save()
{
    // The pointers are cleared before closing, so whatever the outcome, the freed workbook can no
    // longer be reached through the component.
    lxw_workbook* workbook = std::exchange(m_workbook, nullptr);
    m_sheet = nullptr;
    // Writes the file and frees the workbook, whether it succeeds or not.
    const lxw_error error = workbook_close(workbook);
    // The Failed state makes later writes and setVisible(true) raise instead of touching the freed
    // workbook.
    if (error != LXW_NO_ERROR) {
        m_state = State::Failed;
        // A half-written workbook opens nowhere.
        QFile::remove(m_fileName);
        throw EExcelError(QStringLiteral("无法保存工作簿 %1：%2").arg(m_fileName, errorText(error)));
    }
    m_state = State::Saved;
    qCInfo(lcExcel).noquote() << "export saved:" << m_fileName;
}

// setVisible(false) only clears the flag; setVisible(true) saves an open workbook once, and a
// later call reopens the saved file without saving it again.
void TOLEExcel::setVisible(bool visible)
{
    if (!connected()) {
        return;
    }
    if (!visible) {
        m_visible = false;
        return;
    }
    if (m_state == State::Open) {
        save();
    }
    // Reached only when an earlier save failed, since a failure in the save() just above raises
    // directly.
    if (m_state == State::Failed) {
        throw EExcelError(QStringLiteral("工作簿 %1 未能保存。").arg(m_fileName));
    }
    // m_visible is set only after the launcher succeeds, so a failed open leaves visible() false.
    const PlatformResult opened = m_launcher.openDocument(m_fileName);
    if (!opened) {
        throw EExcelError(QStringLiteral("无法打开 %1：%2").arg(m_fileName, opened.error()));
    }
    m_visible = true;
}

} // namespace brenvik
