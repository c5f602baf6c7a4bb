// The Excel export, checked by reading the written workbooks back: where
// cells land, grids with their headings, fonts, file names, and what happens
// when nothing can be written.
#include "common/excel/TOLEExcel.h"

#include "common/Clock.h"
#include "common/excel/EExcelError.h"
#include "common/excel/ExportGuard.h"
#include "tests/common/dialogs/DialogsPrinters.h"
#include "tests/common/excel/XlsxReader.h"
#include "tests/fakes/FakeDialogs.h"
#include "tests/fakes/FakeLauncher.h"
#include "tests/fakes/TestClock.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <unistd.h>

namespace brenvik {
namespace {

using Texts = std::map<std::pair<int, int>, QString>; // (row, column) → text

// Every file and folder below the path, relative to it, with its size.
QStringList tree(const QString& path)
{
    // Builds TOLEExcel components over a temporary data folder, a fixed TestClock and a
    // FakeLauncher. Their output is checked by reading the saved .xlsx back with XlsxReader. The
    // tests use the component in order: start(), then setCell or exportGrid, then
    // setVisible(true), which is expected to save the file and ask the launcher to open it.
    // Destroying the component also saves. fileName() is empty before start() and afterwards names
    // a file in the exports folder, derived from the clock's time. A component that never
    // connected leaves the disk untouched, while errors after start() reach guardExport as its
    // export error.
    QStringList entries;
    // Hidden entries are included and the walk recurses, so a stray dot-file or nested folder
    // written by a failed export shows up in the comparison.
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        // Each entry carries its size, so a file rewritten in place with different contents, such
        // as an empty file that grows, also changes the listing.
        entries.append(QDir(path).relativeFilePath(info.filePath()) + u' ' + QString::number(info.size()));
    }
    // Sorted so that two listings compare equal regardless of iteration order.
    entries.sort();
    return entries;
}

class TOLEExcelTest : public ::testing::Test
{
protected:
    // An empty dataFolder means the fixture's temporary folder.
    std::unique_ptr<TOLEExcel> makeExcel(const QString& dataFolder = {})
    {
        return std::make_unique<TOLEExcel>(dataFolder.isEmpty() ? m_dir.path() : dataFolder, m_clock, m_launcher);
    }

    // Saves the workbook and reads it back; fails the test when that goes wrong.
    test::XlsxContents finish(TOLEExcel& excel)
    {
        // The name is taken before setVisible, which saves the workbook and requests its opening
        // through the fake launcher.
        const QString file = excel.fileName();
        excel.setVisible(true);
        return read(file);
    }

    static test::XlsxContents read(const QString& file)
    {
        test::XlsxContents contents = test::readXlsx(file);
        EXPECT_TRUE(contents.ok) << contents.error.toStdString();
        // On failure the message joins the sheet names that were found.
        EXPECT_EQ(contents.sheets.size(), 1) << contents.sheets.join(u',').toStdString();
        return contents;
    }

    QStringList exportFiles() const
    {
        // Only plain files, sorted by name, so the expectations can be listed sorted.
        return QDir(TOLEExcel::exportsFolder(m_dir.path())).entryList(QDir::Files, QDir::Name);
    }

    test::TempDir m_dir;
    // The fixed clock time is what the expected export file names encode as their date and time
    // stamp.
    TestClock m_clock{QDateTime(QDate(2026, 3, 14), QTime(21, 5, 9))};
    FakeLauncher m_launcher;
};

TEST_F(TOLEExcelTest, SetCellWritesTextAtColumnAndRowCountedFromOne)
{
    struct Case
    {
        int column;
        int row;
        QString text;
    };
    // Texts stay texts, whatever they look like.
    const Case cases[] = {
        {1, 1, QStringLiteral("PC01")},
        {2, 1, QStringLiteral("上机")},
        {1, 2, QStringLiteral("0012")},
        {5, 3, QStringLiteral("=1+1")},
        {3, 7, QStringLiteral("2026-03-14 21:05:09")},
        {26, 1, QStringLiteral("6.5")},
        {27, 100, QStringLiteral("会员“张三”：余额 ¥4")},
    };
    auto excel = makeExcel();
    excel->start();
    ASSERT_TRUE(excel->connected()) << excel->startError().toStdString();
    Texts expected;
    for (const Case& c : cases) {
        // Arguments are column then row, while Texts is keyed by row then column; for example,
        // setCell(5, 3, "=1+1") is expected at key (3, 5).
        excel->setCell(c.column, c.row, c.text);
        expected[{c.row, c.column}] = c.text;
    }

    const test::XlsxContents contents = finish(*excel);
    EXPECT_EQ(contents.texts(), expected);
    // Every cell must be a shared-string cell ("s" in the xlsx format) and unstyled: formula-,
    // date- and number-looking texts stay text, and fonts are ignored by default.
    for (const auto& [position, cell] : contents.cells) {
        EXPECT_EQ(cell.type, QStringLiteral("s")) << cell.value.toStdString();
        EXPECT_FALSE(cell.styled) << cell.value.toStdString();
    }
}

TEST_F(TOLEExcelTest, ExportGridPutsGridCellsOneRowAndOneColumnFurther)
{
    struct Case
    {
        const char* name;
        StringGrid grid;
        Texts expected;
    };
    // Each grid gives its rows, then its heading row and heading column counts; grid row i, column
    // j lands at sheet row i+1, column j+1.
    const Case cases[] = {
        {"one heading row and no data rows",
         {{{QStringLiteral("卡号"), QStringLiteral("姓名"), QStringLiteral("余额")}}, 1, 0},
         {{{1, 1}, QStringLiteral("卡号")}, {{1, 2}, QStringLiteral("姓名")}, {{1, 3}, QStringLiteral("余额")}}},
        {"heading row and column",
         {{{QStringLiteral("机器"), QStringLiteral("开始"), QStringLiteral("费用")},
           {QStringLiteral("PC01"), QStringLiteral("09:00:00"), QStringLiteral("4")},
           {QStringLiteral("PC02"), QStringLiteral("09:30:00"), QStringLiteral("6.5")}},
          1,
          1},
         {{{1, 1}, QStringLiteral("机器")},
          {{1, 2}, QStringLiteral("开始")},
          {{1, 3}, QStringLiteral("费用")},
          {{2, 1}, QStringLiteral("PC01")},
          {{2, 2}, QStringLiteral("09:00:00")},
          {{2, 3}, QStringLiteral("4")},
          {{3, 1}, QStringLiteral("PC02")},
          {{3, 2}, QStringLiteral("09:30:00")},
          {{3, 3}, QStringLiteral("6.5")}}},
        {"no headings, short rows and empty cells",
         {{{QStringLiteral("a"), QString(), QStringLiteral("c")}, {}, {QStringLiteral("d")}}, 0, 0},
         {{{1, 1}, QStringLiteral("a")}, {{1, 3}, QStringLiteral("c")}, {{3, 1}, QStringLiteral("d")}}},
        {"more headings than rows",
         {{{QStringLiteral("x"), QStringLiteral("y")}}, 3, 5},
         {{{1, 1}, QStringLiteral("x")}, {{1, 2}, QStringLiteral("y")}}},
        {"an empty grid", {{}, 1, 1}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto excel = makeExcel();
        excel->start();
        ASSERT_TRUE(excel->connected()) << excel->startError().toStdString();
        excel->exportGrid(c.grid);
        // Empty strings and missing cells produce no cell, and heading counts larger than the grid
        // add none; for example {"a", "", "c"}, {}, {"d"} yields only (1,1), (1,3) and (3,1).
        EXPECT_EQ(finish(*excel).texts(), c.expected);
    }
}

TEST_F(TOLEExcelTest, FontsAreAppliedOnlyWhenNotIgnored)
{
    const StringGrid grid{{{QStringLiteral("机器"), QStringLiteral("费用")},
                           {QStringLiteral("PC01"), QStringLiteral("4")},
                           {QStringLiteral("PC02"), QString()}},
                          1,
                          1};
    // After the name and size come a colour and four flags, read back below as bold, italic,
    // underline and strike; the colour returns in ARGB with an FF prefix, so 0xC00000 becomes
    // FFC00000.
    const ExcelFont title{QStringLiteral("宋体"), 12, 0xC00000, true, false, true, false};
    const ExcelFont data{QStringLiteral("Noto Serif CJK SC"), 9, 0x000000, false, true, false, true};

    for (const bool ignore : {true, false}) {
        SCOPED_TRACE(ignore ? "ignored" : "applied");
        auto excel = makeExcel();
        EXPECT_TRUE(excel->ignoreFont()); // the default
        excel->setIgnoreFont(ignore);
        excel->setTitleFont(title);
        excel->setCellFont(data);
        excel->start();
        ASSERT_TRUE(excel->connected()) << excel->startError().toStdString();
        excel->exportGrid(grid);
        const test::XlsxContents contents = finish(*excel);

        // With one heading row and one heading column, row 1 and column 1 take the title font, and
        // (2,2) and (3,2) are data.
        const std::pair<int, int> titleCells[] = {{1, 1}, {1, 2}, {2, 1}, {3, 1}};
        for (const auto& position : titleCells) {
            SCOPED_TRACE(testing::Message() << "title cell " << position.first << ',' << position.second);
            ASSERT_TRUE(contents.cells.contains(position));
            const test::XlsxCell& cell = contents.cells.at(position);
            EXPECT_EQ(cell.styled, !ignore);
            if (!ignore) {
                EXPECT_EQ(cell.font.name, title.name);
                EXPECT_EQ(cell.font.size, 12);
                EXPECT_EQ(cell.font.color, QStringLiteral("FFC00000"));
                EXPECT_TRUE(cell.font.bold);
                EXPECT_FALSE(cell.font.italic);
                EXPECT_EQ(cell.font.underline, QStringLiteral("single"));
                EXPECT_FALSE(cell.font.strike);
            }
        }
        // The empty data cell carries its font only when fonts are applied.
        EXPECT_EQ(contents.cells.contains({3, 2}), !ignore);
        for (const std::pair<int, int>& position : {std::pair{2, 2}, std::pair{3, 2}}) {
            // The empty data cell is absent when fonts are ignored.
            if (!contents.cells.contains(position)) {
                continue;
            }
            SCOPED_TRACE(testing::Message() << "data cell " << position.first << ',' << position.second);
            const test::XlsxCell& cell = contents.cells.at(position);
            EXPECT_EQ(cell.styled, !ignore);
            if (!ignore) {
                EXPECT_EQ(cell.font.name, data.name);
                EXPECT_EQ(cell.font.size, 9);
                EXPECT_EQ(cell.font.color, QStringLiteral("FF000000"));
                EXPECT_FALSE(cell.font.bold);
                EXPECT_TRUE(cell.font.italic);
                EXPECT_TRUE(cell.font.underline.isEmpty());
                EXPECT_TRUE(cell.font.strike);
            }
        }
        if (!ignore) {
            // It exists only to carry its font and holds no value.
            EXPECT_TRUE(contents.cells.at({3, 2}).blank);
        }
    }
}

TEST_F(TOLEExcelTest, VisibleSavesTheWorkbookInTheExportsFolderAndOpensIt)
{
    auto excel = makeExcel();
    EXPECT_TRUE(excel->fileName().isEmpty());
    excel->start();
    ASSERT_TRUE(excel->connected()) << excel->startError().toStdString();
    // The name is built under the data folder's exports folder from the clock's time.
    const QString file = QDir(m_dir.path()).filePath(QStringLiteral("exports/export-20260314-210509.xlsx"));
    EXPECT_EQ(excel->fileName(), file);
    excel->setCell(1, 1, QStringLiteral("网吧"));
    // Writing alone requests nothing from the launcher.
    EXPECT_TRUE(m_launcher.requests().isEmpty());
    EXPECT_FALSE(excel->visible());

    excel->setVisible(true);
    EXPECT_TRUE(excel->visible());
    // Exactly one OpenDocument request for the saved file.
    EXPECT_EQ(m_launcher.requests(),
              (QList<FakeLauncher::Request>{{FakeLauncher::Request::Kind::OpenDocument, file, {}, {}}}));
    // Complete on disk by the time the spreadsheet program opens it.
    EXPECT_EQ(read(file).texts(), (Texts{{{1, 1}, QStringLiteral("网吧")}}));
    // The exports folder holds only that one workbook, with no leftover files.
    EXPECT_EQ(exportFiles(), QStringList{QFileInfo(file).fileName()});
}

TEST_F(TOLEExcelTest, DestroyingTheComponentSavesWhatWasWritten)
{
    QString file;
    {
        auto excel = makeExcel();
        excel->start();
        ASSERT_TRUE(excel->connected()) << excel->startError().toStdString();
        excel->setCell(2, 3, QStringLiteral("未打开也不丢"));
        file = excel->fileName();
    }
    // setCell(2, 3) meant column 2, row 3, so the text is read back at key (3, 2).
    EXPECT_EQ(read(file).texts(), (Texts{{{3, 2}, QStringLiteral("未打开也不丢")}}));
    // Saving on destruction does not ask the launcher to open the file.
    EXPECT_TRUE(m_launcher.requests().isEmpty());
}

TEST_F(TOLEExcelTest, ExportsInTheSameSecondGetTheirOwnFiles)
{
    std::vector<std::unique_ptr<TOLEExcel>> exports;
    // Three components start within the same clock second.
    for (int i = 1; i <= 3; ++i) {
        exports.push_back(makeExcel());
        exports.back()->start();
        ASSERT_TRUE(exports.back()->connected()) << exports.back()->startError().toStdString();
        exports.back()->setCell(1, 1, QStringLiteral("第 %1 次").arg(i));
    }
    m_clock.advanceSecs(1);
    exports.push_back(makeExcel());
    exports.back()->start();
    exports.back()->setCell(1, 1, QStringLiteral("第 4 次"));

    QStringList files;
    for (const auto& excel : exports) {
        files.append(excel->fileName());
    }
    exports.clear(); // saves them all

    // The first export in a second takes the plain name, later ones in that second get -2 and -3,
    // and the next second starts plain again.
    QStringList expectedNames = {
        QStringLiteral("export-20260314-210509.xlsx"),
        QStringLiteral("export-20260314-210509-2.xlsx"),
        QStringLiteral("export-20260314-210509-3.xlsx"),
        QStringLiteral("export-20260314-210510.xlsx"),
    };
    ASSERT_EQ(files.size(), expectedNames.size());
    for (int i = 0; i < files.size(); ++i) {
        EXPECT_EQ(QFileInfo(files[i]).fileName(), expectedNames[i]);
        EXPECT_EQ(read(files[i]).texts(), (Texts{{{1, 1}, QStringLiteral("第 %1 次").arg(i + 1)}}));
    }
    // Sorting is needed because '-' comes before '.', so the -2 and -3 files list ahead of the
    // plain one.
    expectedNames.sort();
    EXPECT_EQ(exportFiles(), expectedNames);
}

TEST_F(TOLEExcelTest, AnUnconnectedComponentWritesNothing)
{
    struct Case
    {
        const char* name;
        // Prepares the data folder and returns the folder the component
        // gets; empty for a component that is never started.
        std::function<QString(const test::TempDir&)> prepare;
        bool onlyWithoutRoot = false;
    };
    const Case cases[] = {
        {"never started", {}},
        {"exports is a file",
         [](const test::TempDir& dir) {
             // A file named exports sits where the component would create its folder.
             dir.write(QStringLiteral("exports"), "not a folder");
             return dir.path();
         }},
        {"data folder is a file",
         [](const test::TempDir& dir) {
             // The data folder itself is a file, so no exports folder can be made under it.
             return QFileInfo(dir.write(QStringLiteral("data"), "not a folder")).filePath();
         }},
        {"exports folder is read-only",
         [](const test::TempDir& dir) {
             const QString exports = dir.filePath(QStringLiteral("exports"));
             QDir().mkpath(exports);
             // The owner may read and enter the folder but not write into it.
             QFile::setPermissions(exports, QFile::ReadOwner | QFile::ExeOwner);
             return dir.path();
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.onlyWithoutRoot && ::geteuid() == 0) {
            continue; // root writes into read-only folders
        }
        test::TempDir dir;
        const QString dataFolder = c.prepare ? c.prepare(dir) : dir.path();
        // Taken before the component exists and compared after it is destroyed, so even saving on
        // destruction must write nothing.
        const QStringList before = tree(dir.path());
        {
            TOLEExcel excel(dataFolder, m_clock, m_launcher);
            if (c.prepare) {
                excel.start();
                EXPECT_FALSE(excel.startError().isEmpty());
            }
            EXPECT_FALSE(excel.connected());
            EXPECT_TRUE(excel.fileName().isEmpty());
            // On an unconnected component these calls are expected to be quiet no-ops; any
            // exception would fail the test, since no guardExport surrounds them.
            excel.setCell(1, 1, QStringLiteral("x"));
            excel.exportGrid({{{QStringLiteral("a"), QStringLiteral("b")}}, 1, 0});
            excel.setVisible(true);
            EXPECT_FALSE(excel.visible());
        }
        EXPECT_EQ(tree(dir.path()), before);
        EXPECT_TRUE(m_launcher.requests().isEmpty());
        // Gives the owner write access back, so the read-only case does not leave a folder whose
        // contents cannot be removed; in the other cases this call has no folder to fix.
        QFile::setPermissions(dir.filePath(QStringLiteral("exports")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

TEST_F(TOLEExcelTest, ErrorsAfterAStartAreRaised)
{
    struct Case
    {
        const char* name;
        std::function<void(TOLEExcel&, const test::TempDir&)> act;
        bool opened; // the launcher was asked before the error
    };
    // An Excel sheet has 16384 columns and 1048576 rows, so 16385 and 1048577 are the first values
    // past it; 0 is out of range because positions count from one.
    const Case cases[] = {
        {"column 0", [](TOLEExcel& excel, const test::TempDir&) { excel.setCell(0, 1, QStringLiteral("x")); }, false},
        {"row 0", [](TOLEExcel& excel, const test::TempDir&) { excel.setCell(1, 0, QStringLiteral("x")); }, false},
        {"column past the sheet",
         [](TOLEExcel& excel, const test::TempDir&) { excel.setCell(16385, 1, QStringLiteral("x")); }, false},
        {"row past the sheet",
         [](TOLEExcel& excel, const test::TempDir&) { excel.setCell(1, 1048577, QStringLiteral("x")); }, false},
        {"exports folder gone before saving",
         [](TOLEExcel& excel, const test::TempDir& dir) {
             QDir(dir.filePath(QStringLiteral("exports"))).removeRecursively();
             excel.setVisible(true);
         },
         false},
        {"no program opens the file",
         [this](TOLEExcel& excel, const test::TempDir&) {
             m_launcher.setFailure(QStringLiteral("没有可以打开 .xlsx 的程序"));
             excel.setVisible(true);
         },
         true},
        {"writing after the workbook was opened",
         [](TOLEExcel& excel, const test::TempDir&) {
             excel.setVisible(true);
             excel.setCell(1, 2, QStringLiteral("x"));
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh launcher per case, so request counts and a failure set by an earlier case do not
        // carry over.
        m_launcher = FakeLauncher();
        test::TempDir dir;
        TOLEExcel excel(dir.path(), m_clock, m_launcher);
        excel.start();
        ASSERT_TRUE(excel.connected()) << excel.startError().toStdString();
        // One successful write first, so each error follows real work on a connected component.
        excel.setCell(1, 1, QStringLiteral("先写的"));

        FakeDialogs dialogs;
        EXPECT_FALSE(guardExport(dialogs, [&] { c.act(excel, dir); }));
        ASSERT_EQ(dialogs.shown().size(), 1);
        EXPECT_EQ(dialogs.shown().front().text, QStringLiteral("无法导出，可能是因为您没有安装 Excel"));
        EXPECT_EQ(dialogs.shown().front().title, QStringLiteral("导出错误"));
        EXPECT_EQ(dialogs.shown().front().icon, Dialogs::Icon::Error);
        // Only the cases that reach the launcher record a request, including the one whose
        // launcher then fails.
        EXPECT_EQ(m_launcher.requests().size(), c.opened ? 1 : 0);
        // The raised error is not expected to disconnect the component.
        EXPECT_TRUE(excel.connected());
    }
}

} // namespace
} // namespace brenvik
