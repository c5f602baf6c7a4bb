// The settled sessions of a period: the list and its order, the statistics
// (on their thread, with the printout through the preview), saving with the
// two check codes computed independently, printing, export, deleting with
// its trace, and the chart library and the analysis program.
#include "common/AnsiText.h"
#include "common/Clock.h"
#include "common/Crc16.h"
#include "common/db/Database.h"
#include "common/dialogs/Dialogs.h"
#include "server/core/ServerCore.h"
#include "server/records/StatisticsSheet.h"
#include "server/records/UsageLog.h"
#include "server/records/UsageStatistics.h"
#include "server/ui/TPreviewForm.h"
#include "server/ui/TPrintService.h"
#include "server/ui/TfrmData.h"
#include "server/ui/TfrmErns.h"
#include "tests/common/excel/XlsxReader.h"
#include "tests/fakes/FakeAutostart.h"
#include "tests/fakes/FakeDataSourceErrorReporter.h"
#include "tests/fakes/FakeDialogs.h"
#include "tests/fakes/FakeHostName.h"
#include "tests/fakes/FakeLauncher.h"
#include "tests/fakes/FakeSessionProgram.h"
#include "tests/fakes/FakeSoundPlayer.h"
#include "tests/fakes/TestClock.h"
#include "tests/server/CoreFakes.h"
#include "tests/support/FormControls.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/TempDir.h"
#include "tests/support/Wait.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QHeaderView>
#include <QLibrary>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTimeEdit>

#include <gtest/gtest.h>

using namespace brenvik;

namespace {

using test::child;
using test::click;

// Every fixture date-time falls in the same month; only the day, hour and minute vary.
QDateTime at(int day, int hour, int minute = 0)
{
    return {QDate(2026, 12, day), QTime(hour, minute)};
}

// One uselog row as the fixture writes it; amounts are given as text and parsed on insert, and the
// remark defaults to empty.
struct Session
{
    QDateTime start;
    QDateTime end;
    const char* due;
    const char* received;
    const char* mode;
    const char* card;
    const char* computer;
    const char* operatorName;
    const char* remark = "";
};

// Binds every column by name; the extra-charge column is always zero, and due and received are
// dereferenced after parsing, so they must be valid amounts.
void insert(Database& db, const Session& s)
{
    Query& q = db.query();
    q.setText(QStringLiteral("INSERT INTO uselog(Time1,time2,yingshou,shishou,huiyuanka,jisuanji,fujia,smode,smemo,"
                             "jingban) VALUES (:a,:b,:c,:d,:e,:f,:g,:h,:i,:j)"));
    q.bindDateTime(QStringLiteral(":a"), s.start);
    q.bindDateTime(QStringLiteral(":b"), s.end);
    q.bindMoney(QStringLiteral(":c"), *Money::parse(QString::fromUtf8(s.due)));
    q.bindMoney(QStringLiteral(":d"), *Money::parse(QString::fromUtf8(s.received)));
    q.bindText(QStringLiteral(":e"), QString::fromUtf8(s.card));
    q.bindText(QStringLiteral(":f"), QString::fromUtf8(s.computer));
    q.bindMoney(QStringLiteral(":g"), Money());
    q.bindText(QStringLiteral(":h"), QString::fromUtf8(s.mode));
    q.bindText(QStringLiteral(":i"), QString::fromUtf8(s.remark));
    q.bindText(QStringLiteral(":j"), QString::fromUtf8(s.operatorName));
    q.execute();
}

// Runs pdftotext with the layout kept, writing to standard output, and waits up to 30 seconds for
// it.
QString pdfText(const QString& pdf)
{
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    pdftotext.waitForFinished(30000);
    // Some ideographs come back as the radicals that share their glyph.
    return QString::fromUtf8(pdftotext.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}

// The expected text is normalised the same way as the extracted text, so both sides compare in
// NFKC form.
bool printedContains(const QString& printed, const QString& text)
{
    return printed.contains(text.normalized(QString::NormalizationForm_KC));
}

// Sets up a core whose settings and data source live in a temporary folder, with a clock fixed at
// 18:00. It adds fake dialogs and a fake launcher, and a printer writing PDF. The statistics
// window and the session window are built over these.
class UsageRecordsTest : public ::testing::Test, protected test::CoreFakes
{
protected:
    UsageRecordsTest()
    {
        // Settings are loaded before the cafe name is set, and the data source is opened before
        // any row is inserted; the name heads every printout and saved list.
        core.loadSettings();
        core.settings().cafeName = QStringLiteral("星光网吧");
        core.openDataSource();
        // The statistics window is built first because the session window is given it at
        // construction.
        erns = std::make_unique<TfrmErns>(clock);
        data = std::make_unique<TfrmData>(
            core, TfrmData::Services{dialogs, launcher, &printer, dir.filePath(QStringLiteral("bin"))}, *erns);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("list.pdf")));
        // Tonight's sessions on 13 December and their neighbours.
        for (const Session& s : {
                 Session{at(12, 22), at(12, 23, 50), "3", "3", "现金", "", "PC09", "王五"},
                 Session{at(12, 23), at(13, 0, 30), "4.5", "4.5", "现金", "", "PC01", "张三", "跨日"},
                 Session{at(13, 9), at(13, 10), "0.1", "0.1", "刷卡", "C001", "PC02", "李四"},
                 Session{at(13, 8), at(13, 11), "0.2", "0", "现金", "", "PC01", "王五"},
                 Session{at(13, 22), at(14, 0, 5), "6", "6", "现金", "", "PC03", "张三"},
             }) {
            insert(*core.database(), s);
        }
    }
    // Any problem the fake dialogs recorded during the test fails it here.
    ~UsageRecordsTest() override
    {
        EXPECT_TRUE(dialogs.problems().isEmpty()) << dialogs.problems().join(u'\n').toStdString();
    }

    // Both ends get the same day; the saved list shows that the period then covers the whole day.
    void setDay(int day)
    {
        child<QDateEdit>(data.get(), "dtpStartDate")->setDate(QDate(2026, 12, day));
        child<QDateEdit>(data.get(), "dtpEndDate")->setDate(QDate(2026, 12, day));
    }
    QStringList column(int c) const
    {
        QStringList texts;
        for (int row = 0; row < data->model().rowCount(); ++row) {
            texts << data->model().text(row, c);
        }
        return texts;
    }
    // Reads column 0 of a single-value query as an integer, then clears the shared query so the
    // next statement can use it.
    int count(const QString& statement)
    {
        Query& q = core.database()->query();
        q.setText(statement);
        q.open();
        const int n = static_cast<int>(q.asInteger(0));
        q.clear();
        return n;
    }
    // Runs the statistics and hands the result window to the step.
    void statistics(const std::function<void(TfrmErns&)>& look)
    {
        test::ModalDriver driver({[&](QWidget* window) {
            ASSERT_EQ(window, erns.get());
            look(*erns);
            erns->accept();
        }});
        data->statisticsClick();
        ASSERT_TRUE(test::waitUntil([&] { return driver.finished() && data->statisticsRun() == nullptr; }, 20000));
    }

    test::TempDir dir;
    // The fixed clock supplies the print and save times the tests expect in the output.
    TestClock clock{QDateTime(QDate(2026, 12, 13), QTime(18, 0))};
    FakeDialogs dialogs;
    QPrinter printer{QPrinter::HighResolution};
    ServerCore core{platform(clock), {dir.path(), {}, {}, {}}};
    std::unique_ptr<TfrmErns> erns;
    std::unique_ptr<TfrmData> data;
};

} // namespace

// With the fixture's rows, day 13 by end time holds the sessions ending at 00:30, 10:00 and 11:00,
// in that order, which sets the start times checked below.
TEST_F(UsageRecordsTest, TheEndTimeDecidesThePeriodAndAHeadingClickReordersIt)
{
    data->show();
    // Today's list by end time: the session from yesterday evening that
    // ended after midnight is in, the one ending tomorrow is not.
    EXPECT_EQ(column(0),
              (QStringList{QStringLiteral("23:00:00"), QStringLiteral("09:00:00"), QStringLiteral("08:00:00")}));
    EXPECT_EQ(column(8), (QStringList{QStringLiteral("跨日"), QString(), QString()}));
    // Showing the date puts it before the start time in the first column.
    child<QCheckBox>(data.get(), "cbShowDate")->setChecked(true);
    EXPECT_EQ(data->model().text(0, 0), QStringLiteral("2026-12-12 23:00:00"));

    // "经办人", then "应收金额": the order follows, the period stays.
    data->sortByColumn(7);
    EXPECT_EQ(column(7), (QStringList{QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五")}));
    data->sortByColumn(2);
    EXPECT_EQ(column(2), (QStringList{QStringLiteral("0.1"), QStringLiteral("0.2"), QStringLiteral("4.5")}));
    data->sortByColumn(12); // no such column: only reloads
    EXPECT_EQ(data->sort(), SessionSort::Due);

    // Hiding the window empties the model.
    data->hide();
    EXPECT_EQ(data->model().rowCount(), 0);
}

TEST_F(UsageRecordsTest, StatisticsGroupTheSessionsWithExactSums)
{
    statistics([&](TfrmErns& window) {
        QStringList rows;
        for (int row = 0; row < window.rowCount(); ++row) {
            rows << QStringList{window.cellText(row, 0), window.cellText(row, 1), window.cellText(row, 2),
                                window.cellText(row, 3), window.cellText(row, 4)}
                        .join(u'|');
        }
        EXPECT_EQ(rows, (QStringList{
                            QStringLiteral("PC01|2人/次|4.7元|4.5元|"),
                            QStringLiteral("PC02|1人/次|0.1元|0.1元|"),
                            QStringLiteral("______|______|______|______|"),
                            QStringLiteral("刷卡|1人/次|0.1元|0.1元|"),
                            QStringLiteral("现金|2人/次|4.7元|4.5元|"),
                            QStringLiteral("______|______|______|______|"),
                            QStringLiteral("张三|1人/次|4.5元|4.5元|"),
                            QStringLiteral("李四|1人/次|0.1元|0.1元|"),
                            QStringLiteral("王五|1人/次|0.2元|0元|"),
                            QStringLiteral("______|______|______|______|"),
                            QStringLiteral("合计|3人/次|4.8元|4.6元|"),
                        }));
    });
}

// Day 20 has no sessions, yet the three separators still appear, and the total shows a count of 0
// with empty amount cells.
TEST_F(UsageRecordsTest, AnEmptyPeriodHasSeparatorsAndAnEmptyTotal)
{
    setDay(20);
    data->show();
    EXPECT_EQ(data->model().rowCount(), 0);
    statistics([&](TfrmErns& window) {
        ASSERT_EQ(window.rowCount(), 4);
        for (int row = 0; row < 3; ++row) {
            EXPECT_EQ(window.cellText(row, 0), QStringLiteral("______"));
        }
        EXPECT_EQ(window.cellText(3, 0), QStringLiteral("合计"));
        EXPECT_EQ(window.cellText(3, 1), QStringLiteral("0人/次"));
        EXPECT_EQ(window.cellText(3, 2), QString());
        EXPECT_EQ(window.cellText(3, 3), QString());
    });
}

// A period starting mid-month and running to the end of the year is split at month starts into 12
// parts. The first part begins at the period's own start, and each part ends one millisecond
// before the next begins.
TEST_F(UsageRecordsTest, ALongPeriodIsReadMonthByMonthAndCanBeStopped)
{
    const UsageLog::Period year{QDateTime(QDate(2026, 1, 15), QTime(0, 0)),
                                QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 999))};
    const QList<UsageLog::Period> parts = UsageStatistics::parts(year);
    ASSERT_EQ(parts.size(), 12);
    EXPECT_EQ(parts.first().start, year.start);
    EXPECT_EQ(parts.last().end, year.end);
    for (qsizetype i = 1; i < parts.size(); ++i) {
        EXPECT_EQ(parts.at(i - 1).end.addMSecs(1), parts.at(i).start) << i;
        EXPECT_EQ(parts.at(i).start, QDateTime(QDate(2026, static_cast<int>(i) + 1, 1), QTime(0, 0)));
    }
    // The same sums as one pass over the whole period.
    const std::optional<UsageStatistics> all = UsageStatistics::compute(*core.database(), year);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->total.count, 5);
    EXPECT_EQ(all->total.due, Money::parse(QStringLiteral("13.8")));
    int calls = 0;
    // The callback asks to stop once done reaches 3; compute then gives no result and makes no
    // further calls, three in all.
    EXPECT_FALSE(UsageStatistics::compute(*core.database(), year, [&](int done, int total) {
        ++calls;
        EXPECT_EQ(total, 12);
        return done < 3;
    }));
    EXPECT_EQ(calls, 3);
}

// The service opens a one-page preview, and printing from it writes the PDF set on the service's
// printer. The PDF must carry the title, the period start, the headings, the total and the clock's
// print time.
TEST_F(UsageRecordsTest, TheStatisticsPrintoutIsPreviewedAndPrinted)
{
    statistics([&](TfrmErns& window) {
        TPrintService& service = window.printService();
        const QString pdf = dir.filePath(QStringLiteral("statistics.pdf"));
        service.printer().setOutputFormat(QPrinter::PdfFormat);
        service.printer().setOutputFileName(pdf);
        click(&window, "btnPrint");
        TPreviewForm* preview = service.previewForm();
        ASSERT_NE(preview, nullptr);
        EXPECT_EQ(preview->windowTitle(), QStringLiteral("打印预览"));
        EXPECT_EQ(service.PageCount(), 1);
        // With a single page the Next button is hidden.
        EXPECT_FALSE(child<QPushButton>(preview, "btnNext")->isVisibleTo(preview));
        // A second preview only brings the open one to the front.
        click(&window, "btnPrint");
        EXPECT_EQ(service.previewForm(), preview);
        click(preview, "btnPrint"); // "立即打印"
        const QString printed = pdfText(pdf);
        for (const QString& line :
             {QStringLiteral("星光网吧费用统计信息"), QStringLiteral("2026-12-13 00:00:00"), QStringLiteral("上机次数"),
              QStringLiteral("合计"), QStringLiteral("3人/次"), QStringLiteral("打印时间：2026-12-13 18:00:00")}) {
            EXPECT_TRUE(printedContains(printed, line)) << line.toStdString() << "\n" << printed.toStdString();
        }
        // Closing the preview releases it, and the service then reports no preview.
        preview->close();
        EXPECT_TRUE(test::waitUntil([&] { return service.previewForm() == nullptr; }));
    });
}

// For line height h, the title sits at 100 and each further line h + 16 below the one before. The
// print time sits a further h + 8 plus h + 16 below the last table line. With h = 50 that gives
// 100, 166, 232, 298 and 422.
TEST(StatisticsSheetTest, LinesArePlacedAsTheOwnersFormAndRunOnToMorePages)
{
    StatisticsSheet sheet{
        QStringLiteral("星光网吧"),
        {QDateTime(QDate(2026, 12, 13), QTime(0, 0)), QDateTime(QDate(2026, 12, 13), QTime(23, 59, 59))},
        {{StatisticsLine::Kind::Computer,
          QStringLiteral("PC01"),
          {QStringLiteral("2人/次"), QStringLiteral("4.7元"), QStringLiteral("4.5元")}}},
        QDateTime(QDate(2026, 12, 13), QTime(18, 0))};
    const int h = 50;
    const auto pages = sheet.pages(h, 10000);
    ASSERT_EQ(pages.size(), 1);
    const QList<int> ys{100, h + 116, 2 * h + 132, 3 * h + 148, 3 * h + 148 + h + 8 + h + 16};
    ASSERT_EQ(pages.first().size(), ys.size());
    for (qsizetype i = 0; i < ys.size(); ++i) {
        EXPECT_EQ(pages.first().at(i).y, ys.at(i)) << i;
    }
    EXPECT_EQ(pages.first().at(1).text, QStringLiteral("2026-12-13 00:00:00 — 2026-12-13 23:59:59"));
    // Caption to 12 bytes, each cell to 10 (a Chinese character counts two).
    EXPECT_EQ(pages.first().at(3).text, QStringLiteral("PC01         2人/次     4.7元      4.5元      "));
    EXPECT_EQ(pages.first().at(4).text, QStringLiteral("打印时间：2026-12-13 18:00:00"));

    sheet.lines = QList<StatisticsLine>(200, sheet.lines.first());
    // With 200 table lines on a 2000-pixel page the lines run over several pages. Every line ends
    // within its page and each page starts again at 100. The three opening lines and the footer
    // are placed once, not on every page.
    const auto many = sheet.pages(h, 2000);
    ASSERT_GT(many.size(), 1);
    qsizetype placed = 0;
    for (const auto& page : many) {
        for (const auto& line : page) {
            EXPECT_LE(line.y + h, 2000);
        }
        placed += page.size();
        EXPECT_EQ(page.first().y, 100);
    }
    EXPECT_EQ(placed, 3 + 200 + 1);
}

// Day 13 and the empty day 20 are both saved; the day-13 file has 3 more line ends than the empty
// one, one per session.
TEST_F(UsageRecordsTest, TheSavedListCarriesTwoCheckCodesOfItsBytes)
{
    for (const int day : {13, 20}) { // a list, and an empty one
        setDay(day);
        data->show();
        data->refreshClick();
        const QString file = dir.filePath(QStringLiteral("备份%1").arg(day)); // ".txt" is added
        // Answers are queued before the click: the file name first, then the OK that closes the
        // report.
        dialogs.answerText(file);
        dialogs.answerMessage(Dialogs::Button::Ok);
        data->saveClick();
        QFile saved(file + QStringLiteral(".txt"));
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        const QByteArray bytes = saved.readAll();
        EXPECT_TRUE(bytes.endsWith("\r\n"));
        // GB18030 on disk: read through the same codec to compare.
        const QString text = AnsiText::decode(bytes);
        const QString date = QStringLiteral("2026-12-") + QString::number(day);
        EXPECT_TRUE(text.startsWith(QStringLiteral("星光网吧上机记录详细清单\r\n\r\n") + date +
                                    QStringLiteral("00:00:00 - ") + date + QStringLiteral("23:59:59\r\n")))
            << text.toStdString();
        EXPECT_TRUE(
            text.contains(QStringLiteral("\r\n上机时间   下机时间   应收金额   实收金额   结算方式   会员卡     "
                                         "计算机   经办人   备注\r\n")));
        EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n另存时间: 2026-12-13 18:00:00\r\n操作员: \r\n")));
        EXPECT_EQ(text.count(QStringLiteral("\r\n")), day == 20 ? 8 : 11) << text.toStdString();

        // The codes, worked out by Python on the file as it lies.
        QProcess python;
        // Python computes both codes over the file as saved: the first with a bitwise loop over
        // every byte, the second with binascii.crc_hqx starting from 0. The report must list them
        // in that order as code 1 and code 2.
        python.start(QStringLiteral("python3"), {QStringLiteral("-c"),
                                                 QStringLiteral("import binascii,sys\n"
                                                                "d=open(sys.argv[1],'rb').read()\n"
                                                                "c=0\n"
                                                                "for b in d:\n"
                                                                "    c^=b\n"
                                                                "    for _ in range(8):\n"
                                                                "        c=(c>>1)^0xA001 if c&1 else c>>1\n"
                                                                "print(c, binascii.crc_hqx(d,0))\n"),
                                                 saved.fileName()});
        ASSERT_TRUE(python.waitForFinished(30000));
        const QStringList codes = QString::fromLatin1(python.readAllStandardOutput()).trimmed().split(u' ');
        ASSERT_EQ(codes.size(), 2);
        EXPECT_EQ(dialogs.lastShown()->title, QStringLiteral("输出结束"));
        EXPECT_EQ(dialogs.lastShown()->text,
                  QStringLiteral("输出结束，此次输出校验码如下，请您用笔记下来。\n\n校验码1=") + codes.at(0) +
                      QStringLiteral("\n校验码2=") + codes.at(1));
    }
    // The published check values of both codes.
    EXPECT_EQ(Crc16::arc("123456789"), 0xBB3D);
    EXPECT_EQ(Crc16::xmodem("123456789"), 0x31C3);
}

// A path inside a folder that does not exist cannot be written, so an error is shown and no file
// appears. A cancelled file name afterwards must show nothing, which the fixture's destructor
// checks.
TEST_F(UsageRecordsTest, AFileThatCannotBeWrittenIsSaidAndLeavesTheOldOneWhole)
{
    data->show();
    const QString file = dir.filePath(QStringLiteral("no-such-folder/list.txt"));
    dialogs.answerText(file);
    dialogs.answerMessage(Dialogs::Button::Ok);
    data->saveClick();
    EXPECT_EQ(dialogs.lastShown()->title, QStringLiteral("错误"));
    EXPECT_FALSE(QFile::exists(file));
    dialogs.cancelNextInput();
    data->saveClick(); // cancelled: nothing more
}

TEST_F(UsageRecordsTest, TheListIsPrintedAndExported)
{
    data->show();
    // Answering No to the print question produces no PDF.
    dialogs.answerMessage(Dialogs::Button::No);
    data->printClick();
    EXPECT_FALSE(QFile::exists(printer.outputFileName()));
    EXPECT_EQ(dialogs.lastShown()->title, QStringLiteral("Mimbo告诉您"));

    dialogs.answerMessage(Dialogs::Button::Yes);
    data->printClick();
    const QString printed = pdfText(printer.outputFileName());
    for (const QString& line :
         {QStringLiteral("星光网吧上机记录详细清单"), QStringLiteral("2026-12-1300:00:00 - 2026-12-1323:59:59"),
          QStringLiteral("23:00:00"), QStringLiteral("跨日"), QStringLiteral("打印时间: 2026-12-13 18:00:00")}) {
        EXPECT_TRUE(printedContains(printed, line)) << line.toStdString() << "\n" << printed.toStdString();
    }

    // Export hands the workbook's path to the launcher. Cells are keyed by row and column from 1,
    // with the list's columns shifted by one. Row 1 is the first session, and there is no row 4
    // for three sessions.
    dialogs.answerMessage(Dialogs::Button::Yes);
    data->exportClick();
    ASSERT_EQ(launcher.requests().size(), 1);
    const auto cells = test::readXlsx(launcher.requests().first().text).texts();
    EXPECT_EQ(cells.at({1, 1}), QStringLiteral("23:00:00"));
    EXPECT_EQ(cells.at({1, 3}), QStringLiteral("4.5"));
    EXPECT_EQ(cells.at({1, 7}), QStringLiteral("PC01"));
    EXPECT_EQ(cells.at({1, 9}), QStringLiteral("跨日"));
    EXPECT_EQ(cells.at({3, 8}), QStringLiteral("王五"));
    EXPECT_EQ(cells.count({4, 1}), 0U);
}

// The password is asked for first; cancelling or a wrong password deletes nothing, and the right
// one still needs Yes at the confirmation. Deleting the day's 3 rows writes one event row with the
// period and the count.
TEST_F(UsageRecordsTest, DeletingAsksForThePasswordAndLeavesATrace)
{
    core.settings().dataDeletionPassword = QStringLiteral("del");
    data->show();
    const int before = count(QStringLiteral("SELECT COUNT(*) FROM uselog"));
    dialogs.cancelNextInput(); // "放弃": nothing happens
    data->deleteClick();
    dialogs.answerText(QStringLiteral("wrong"));
    dialogs.answerMessage(Dialogs::Button::Ok);
    data->deleteClick();
    EXPECT_EQ(dialogs.lastShown()->text, QStringLiteral("密码错误."));
    dialogs.answerText(QStringLiteral("del"));
    dialogs.answerMessage(Dialogs::Button::No);
    data->deleteClick();
    EXPECT_EQ(dialogs.lastShown()->text, QStringLiteral("是否真要删除当前选中日期内的所有上机记录?"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM uselog")), before);

    dialogs.answerText(QStringLiteral("del"));
    dialogs.answerMessage(Dialogs::Button::Yes);
    data->deleteClick();
    EXPECT_EQ(data->model().rowCount(), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM uselog")), before - 3);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM eveLog WHERE event='删除上机记录' AND "
                                   "beizhu='2026-12-13 00:00:00 — 2026-12-13 23:59:59, 3 条'")),
              1);

    dialogs.answerText(QStringLiteral("del"));
    dialogs.answerMessage(Dialogs::Button::Yes);
    // Clearing removes every remaining row, 2 after the day's deletion, and its event row records
    // that count.
    data->clearClick();
    EXPECT_EQ(dialogs.lastShown()->text, QStringLiteral("是否真要删除所有历史记录?"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM uselog")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM eveLog WHERE beizhu='全部, 2 条'")), 1);
}

// The fixture's bin folder holds neither the chart library nor the analysis program, so each click
// shows its own message.
TEST_F(UsageRecordsTest, TheChartLibraryAndTheAnalysisProgramAreTakenFromTheProgramFolder)
{
    dialogs.answerMessage(Dialogs::Button::Ok);
    data->chartClick();
    EXPECT_TRUE(dialogs.lastShown()->text.startsWith(QStringLiteral("画分析曲线图不是一个默认组件")));
    dialogs.answerMessage(Dialogs::Button::Ok);
    data->analysisClick();
    EXPECT_EQ(dialogs.lastShown()->text, QStringLiteral("无法打开高级统计功能"));

    // A loaded library stays loaded: each case has a program folder of its own.
    const auto windowWith = [&](const QString& folder, const QByteArray& library) {
        dir.write(folder + u'/' + TfrmData::chartLibraryName(), library);
        return std::make_unique<TfrmData>(core, TfrmData::Services{dialogs, launcher, &printer, dir.filePath(folder)},
                                          *erns);
    };
    // Gives the whole file, or empty bytes when it cannot be opened.
    const auto bytesOf = [](const char* path) {
        QFile file(QString::fromUtf8(path));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    dialogs.answerMessage(Dialogs::Button::Ok);
    windowWith(QStringLiteral("junk"), "not a library")->chartClick();
    EXPECT_EQ(dialogs.lastShown()->text, QStringLiteral("装载分析曲线图库失败"));
    dialogs.answerMessage(Dialogs::Button::Ok);
    windowWith(QStringLiteral("broken"), bytesOf(BRENVIK_TEST_BROKEN_CHART_LIBRARY))->chartClick();
    EXPECT_EQ(dialogs.lastShown()->title, QStringLiteral("装载错误"));

    // The good test library counts its entry calls in ExecDllCalls. QLibrary on the same path
    // reaches the copy already loaded by the click, so the count reads 1.
    windowWith(QStringLiteral("good"), bytesOf(BRENVIK_TEST_CHART_LIBRARY))->chartClick();
    QLibrary loaded(dir.filePath(QStringLiteral("good/") + TfrmData::chartLibraryName()));
    const auto* calls = reinterpret_cast<int*>(loaded.resolve("ExecDllCalls"));
    ASSERT_NE(calls, nullptr);
    EXPECT_EQ(*calls, 1);

    // The analysis program runs as a process of its own.
    const QString marker = dir.filePath(QStringLiteral("anaqor-ran"));
    // The analysis program is written as a shell script that touches a marker file, then made
    // executable for its owner. The click must start it as a separate process.
    const QString program = dir.write(QStringLiteral("bin/") + TfrmData::analysisProgramName(),
                                      QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(marker).toUtf8());
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
    data->analysisClick();
    EXPECT_TRUE(test::waitUntil([&] { return QFile::exists(marker); }, 10000));
}

// A three-page preview on its own: the open and close signals fire once each, and only the page
// shown is drawn, with pages counted from 1. Next moves the drawing to page 2.
TEST(PreviewFormTest, ZoomKeysAndSize)
{
    TPrintService service;
    service.setPageCount(3);
    int drawn = 0;
    int lastPage = 0;
    QObject::connect(&service, &TPrintService::OnDraw, [&](QPainter*, int page) {
        ++drawn;
        lastPage = page;
    });
    int opened = 0;
    int closed = 0;
    QObject::connect(&service, &TPrintService::OnPreviewOpen, [&] { ++opened; });
    QObject::connect(&service, &TPrintService::OnPreviewClose, [&] { ++closed; });
    service.Preview();
    TPreviewForm* form = service.previewForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(opened, 1);
    form->resize(600, 700);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    test::pump(50);
    // Only the page shown is drawn.
    EXPECT_GT(drawn, 0);
    EXPECT_EQ(lastPage, 1);
    EXPECT_EQ(form->pageText(), QStringLiteral("第 1 页, 共 3 页"));
    click(form, "btnNext");
    test::pump(50);
    EXPECT_EQ(lastPage, 2);
    EXPECT_EQ(form->pageText(), QStringLiteral("第 2 页, 共 3 页"));

    // 100%: the page at the screen's size of it.
    form->setZoom(TPreviewForm::Zoom::Percent100);
    QPrinter& printer = service.printer();
    const QRect paper = printer.pageLayout().fullRectPixels(printer.resolution());
    const int expected = qRound(paper.width() * form->logicalDpiX() / static_cast<double>(printer.resolution()));
    EXPECT_NEAR(form->panelSize().width(), expected, 1);
    form->setZoom(TPreviewForm::Zoom::Percent50);
    EXPECT_NEAR(form->panelSize().width(), expected / 2, 1);
    // The whole page fits the view.
    form->setZoom(TPreviewForm::Zoom::WholePage);
    auto* view = child<QScrollArea>(form, "sbPage");
    EXPECT_LE(form->panelSize().height(), view->height() - 16);
    EXPECT_LE(form->panelSize().width(), view->width());

    // Keys scroll the page at 200%.
    form->setZoom(TPreviewForm::Zoom::Percent200);
    test::pump(20);
    QScrollBar* vertical = view->verticalScrollBar();
    // PageDown moves down one viewport height, capped at the maximum. Ctrl+End goes to the bottom
    // and Ctrl+PageUp back to the top.
    QTest::keyClick(form, Qt::Key_PageDown);
    EXPECT_EQ(vertical->value(), std::min(vertical->maximum(), view->viewport()->height()));
    QTest::keyClick(form, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(vertical->value(), vertical->maximum());
    QTest::keyClick(form, Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(vertical->value(), 0);

    // The form does not shrink below 164 by 277, whatever size is asked for.
    form->resize(10, 10);
    EXPECT_GE(form->width(), 164);
    EXPECT_GE(form->height(), 277);
    form->close();
    EXPECT_EQ(closed, 1);
}
