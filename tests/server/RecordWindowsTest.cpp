// The event log window "本机日志" and the sales list "附加费收费清单" worked as
// the operator works them, over a real ServerCore with its SQLite data
// source: the period pickers, the filter panel and its choice lists, the
// sort by a heading, the deletions behind the password and the question,
// the printouts read back from PDF, the exports read back with openpyxl, the
// wait cursor, and the main window's menu items that show them.
#include "common/Clock.h"
#include "common/PasswordHash.h"
#include "common/db/Database.h"
#include "common/dialogs/Dialogs.h"
#include "server/core/ServerCore.h"
#include "server/records/EventLogModel.h"
#include "server/records/SalesListModel.h"
#include "server/settings/ServerSettings.h"
#include "server/ui/ChoiceComboBox.h"
#include "server/ui/TfrmAttList.h"
#include "server/ui/TfrmComputerManager.h"
#include "server/ui/TfrmLog.h"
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
#include "tests/support/TempDir.h"

#include <QAction>
#include <QApplication>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableView>

#include <gtest/gtest.h>

using namespace brenvik;

namespace {

using test::child;
using test::click;

// Builds a QStringList from UTF-8 literals in the order given, so expected lists of Chinese text
// can be written as plain literals.
QStringList list(std::initializer_list<const char*> items)
{
    QStringList result;
    for (const char* item : items) {
        result << QString::fromUtf8(item);
    }
    return result;
}

// Dialogs that also note whether the wait cursor was up when a box came.
class CursorWatchingDialogs : public FakeDialogs
{
public:
    // Notes whether an override cursor was active when any message box appeared. The flag is
    // OR-ed, so once set it stays set. The call then goes to FakeDialogs, so the scripted answers
    // still apply.
    Button message(const QString& text, const QString& title, Icon icon, Buttons buttons) override
    {
        waitCursorAtBox = waitCursorAtBox || QApplication::overrideCursor() != nullptr;
        return FakeDialogs::message(text, title, icon, buttons);
    }

    bool waitCursorAtBox = false;
};

// A fixture with a real ServerCore on SQLite in a temporary folder. launcher, dataErrors and
// platform() are used here without being declared in this class. Members are built in declaration
// order, so pdf is built after out, and core after clock and dialogs. log and sales are destroyed
// before core.
class RecordWindowsTest : public ::testing::Test, protected test::CoreFakes
{
protected:
    RecordWindowsTest()
    {
        // Settings are loaded first so the later edits are not overwritten. cafeName is the start
        // of the printed heading checked below.
        core.loadSettings();
        core.settings().cafeName = QStringLiteral("星光网吧");
        core.operators().operators().append({QStringLiteral("张三"), QString(), QStringLiteral("1111111")});
        // Index 0 is the operator appended just above. That operator's name is the one expected as
        // 登陆用户 in records and as 操作员 on printouts.
        core.logOn(0, false, false);
        core.openDataSource();
        // PDF output lets printed() read each printout back as text.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        log = std::make_unique<TfrmLog>(core, TfrmLog::Services{dialogs, launcher, &printer});
        sales = std::make_unique<TfrmAttList>(core, TfrmAttList::Services{dialogs, launcher, &printer});
    }

    // Checked after every test: no dialog problems, no data-source error reports, and no override
    // cursor left behind. Any path that raises the wait cursor must therefore restore it.
    ~RecordWindowsTest() override
    {
        EXPECT_TRUE(dialogs.problems().isEmpty()) << dialogs.problems().join(u'\n').toStdString();
        EXPECT_TRUE(dataErrors.reports().isEmpty());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }

    // The fixed day of every test. The clock starts at 18:00 on it, so the default period,
    // 2026-12-13 00:00:00 to 23:59:59, covers that day's events.
    QDateTime today(int h, int m) const { return {QDate(2026, 12, 13), QTime(h, m)}; }

    void event(const QDateTime& when, const char* name, const char* remark, Money amount = Money())
    {
        // writeEvent stamps the record from the clock. The clock is set to the wanted time first,
        // then reset to 18:00 so later traces and printouts read 18:00.
        clock.set(when);
        ASSERT_TRUE(core.writeEvent(QString::fromUtf8(name), QString::fromUtf8(remark), amount));
        clock.set(today(18, 0));
    }

    void sale(const QDateTime& when, const char* item, const char* by, const char* price, double quantity)
    {
        // Inserts directly with bound values, bypassing core, so no event is written for the sale.
        // price must be text Money::parse accepts, since the result is dereferenced.
        Query& q = core.database()->query();
        q.setText(QStringLiteral("INSERT INTO Sales(Time1,jingban,huowu,danjia,shuliang) VALUES(:a,:b,:c,:d,:e)"));
        q.bindDateTime(QStringLiteral(":a"), when);
        q.bindText(QStringLiteral(":b"), QString::fromUtf8(by));
        q.bindText(QStringLiteral(":c"), QString::fromUtf8(item));
        q.bindMoney(QStringLiteral(":d"), *Money::parse(QString::fromUtf8(price)));
        q.bindFloat(QStringLiteral(":e"), quantity);
        q.execute();
        q.clear();
    }

    QStringList shownEvents()
    {
        // Records in the order the model holds them, which is the shown order after a sort.
        QStringList events;
        for (const EventRecord& record : log->model().records()) {
            events << record.event;
        }
        return events;
    }

    QStringList shownItems()
    {
        QStringList items;
        for (const SaleRecord& row : sales->model().listing().rows) {
            items << row.item;
        }
        return items;
    }

    // What was printed, in compatibility form (some ideographs come back as
    // the radicals that share their glyph) with each run of blanks as one.
    QString printed()
    {
        QProcess pdftotext;
        // Needs pdftotext on the PATH. -layout keeps the row layout, and "-" sends the text to
        // standard output. The wait is capped at 30 s.
        pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        EXPECT_TRUE(pdftotext.waitForFinished(30000));
        return plain(QString::fromUtf8(pdftotext.readAllStandardOutput()));
    }

    static QString plain(const QString& text)
    {
        // Applies NFKC, then turns each run of spaces or tabs into one space; newlines are kept.
        // kc applies the same to expected literals, so "2026-12-13  00:00:00" with two blanks
        // matches a single blank.
        static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
        return text.normalized(QString::NormalizationForm_KC).replace(blanks, QStringLiteral(" "));
    }
    static QString kc(const char* text) { return plain(QString::fromUtf8(text)); }

    // Types Chinese text as an input method commits it.
    static void typeChinese(QLineEdit* edit, const char* text)
    {
        // A commit-only input method event inserts the whole text at once with no key events. The
        // tests check that a choice is still picked that way.
        QInputMethodEvent commit;
        commit.setCommitString(QString::fromUtf8(text));
        QApplication::sendEvent(edit, &commit);
    }

    void clickHeading(QTableView* view, int column)
    {
        QHeaderView* header = view->horizontalHeader();
        // The centre of the section in viewport coordinates: its viewport position plus half its
        // width, at half the header's height. The click goes through the view's own sorting path
        // instead of a direct sort call.
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }

    test::TempDir dir;
    test::TempDir out;
    const QString pdf = out.filePath(QStringLiteral("printout.pdf"));
    TestClock clock{QDateTime(QDate(2026, 12, 13), QTime(18, 0))};
    CursorWatchingDialogs dialogs;
    QPrinter printer;
    ServerCore core{platform(clock), {dir.path(), {}, {}, {}}};
    std::unique_ptr<TfrmLog> log;
    std::unique_ptr<TfrmAttList> sales;
};

} // namespace

TEST_F(RecordWindowsTest, TheLogShowsTheEventsOfItsPeriodSortedByAHeading)
{
    // Yesterday's event lies outside the default period, so only today's three are shown at first.
    event(today(9, 0).addDays(-1), "加钱", "C7", Money::fromYuan(5));
    event(today(9, 0), "增加会员", "C1/50/600", Money::fromYuan(50));
    event(today(10, 0), "加钱", "C1", Money::fromYuan(20));
    event(today(11, 0), "删除会员", "C2");

    log->showLog();
    EXPECT_EQ(log->windowTitle(), QStringLiteral("本机日志"));
    EXPECT_EQ(shownEvents(), list({"增加会员", "加钱", "删除会员"}));
    QStringList headings;
    for (int column = 0; column < log->model().columnCount(); ++column) {
        headings << log->model().headerData(column, Qt::Horizontal).toString();
    }
    EXPECT_EQ(headings, list({"事件", "发生时间", "登陆用户", "涉及金额", "备注"}));
    // Row 1 is the 10:00 加钱, and column 3 is 涉及金额. Money::fromYuan(20) is shown as "20", without
    // decimals.
    EXPECT_EQ(log->model().index(1, 3).data().toString(), QStringLiteral("20"));

    auto* lvLog = child<QTableView>(log.get(), "lvLog");
    // Remarks sort as text: "C1" < "C1/50/600" < "C2", which puts 加钱 first.
    clickHeading(lvLog, 4); // 备注
    EXPECT_EQ(shownEvents(), list({"加钱", "增加会员", "删除会员"}));
    // Sorts back by 发生时间 so the period checks below read in time order.
    clickHeading(lvLog, 1);

    // Changing a period picker reloads the list at once, with no refresh. Moving the start back
    // one day brings yesterday's 加钱 in.
    child<QDateTimeEdit>(log.get(), "dtp1")->setDateTime(today(0, 0).addDays(-1));
    EXPECT_EQ(shownEvents(), list({"加钱", "增加会员", "加钱", "删除会员"}));
    // An end of 09:30 drops the 10:00 and 11:00 events.
    child<QDateTimeEdit>(log.get(), "dtp2")->setDateTime(today(9, 30));
    EXPECT_EQ(shownEvents(), list({"加钱", "增加会员"}));

    // Written after the list was loaded. It shows only after btnRefresh, placed at 09:10 between
    // the two kept rows.
    event(today(9, 10), "加机时", "C1", Money::fromYuan(60));
    click(log.get(), "btnRefresh");
    EXPECT_EQ(shownEvents(), list({"加钱", "增加会员", "加机时"}));
}

TEST_F(RecordWindowsTest, TheFilterPanelTakesTheTypedOrChosenTextOfItsChoice)
{
    event(today(9, 0), "增加会员", "C1/50/600", Money::fromYuan(50));
    event(today(10, 0), "加钱", "C1", Money::fromYuan(20));
    event(today(11, 0), "删除会员", "C2");
    log->showLog();
    auto* panel = child<QWidget>(log.get(), "pnlFilter");
    EXPECT_FALSE(panel->isVisible());
    // FlatSpeedButton1 toggles the panel. The third click leaves it open for the next step.
    click(log.get(), "FlatSpeedButton1");
    EXPECT_TRUE(panel->isVisible());
    click(log.get(), "FlatSpeedButton1");
    EXPECT_FALSE(panel->isVisible());
    click(log.get(), "FlatSpeedButton1");

    // Typing picks the choice of the combo box typed into.
    auto* cbInclud = child<ChoiceComboBox>(log.get(), "cbInclud");
    // Typing into cbInclud checks r2, the choice that goes with it. btnOK applies that choice and
    // hides the panel.
    typeChinese(cbInclud->lineEdit(), "会员");
    EXPECT_TRUE(child<QRadioButton>(log.get(), "r2")->isChecked());
    click(log.get(), "btnOK");
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(shownEvents(), list({"增加会员", "删除会员"}));

    // Opening a list loads the period's values; choosing one picks its choice.
    click(log.get(), "FlatSpeedButton1");
    auto* cbMemo = child<ChoiceComboBox>(log.get(), "cbMemo");
    // Opening the popup loads the period's remarks, sorted and each once. Closing it keeps them in
    // the list.
    cbMemo->showPopup();
    cbMemo->hidePopup();
    QStringList remarks;
    for (int i = 0; i < cbMemo->count(); ++i) {
        remarks << cbMemo->itemText(i);
    }
    EXPECT_EQ(remarks, list({"C1", "C1/50/600", "C2"}));
    cbMemo->setCurrentIndex(2);
    // setCurrentIndex does not emit activated in Qt, so the signal is emitted by hand as a user's
    // choice would. Index 2 is "C2", which picks r4.
    Q_EMIT cbMemo->activated(2);
    EXPECT_TRUE(child<QRadioButton>(log.get(), "r4")->isChecked());
    click(log.get(), "btnOK");
    EXPECT_EQ(shownEvents(), list({"删除会员"}));

    // Checking r1 and pressing OK brings back all three of the period's events.
    child<QRadioButton>(log.get(), "r1")->setChecked(true);
    click(log.get(), "btnOK");
    EXPECT_EQ(shownEvents().size(), 3);
}

TEST_F(RecordWindowsTest, TheLogsFilterPanelClosesWhenTheFocusGoesElsewhere)
{
    log->showLog();
    QApplication::setActiveWindow(log.get());
    // Focus changes only count in an active window. Platforms that never activate one, such as an
    // offscreen one, skip this test.
    if (!QTest::qWaitForWindowActive(log.get())) {
        GTEST_SKIP() << "this platform does not activate windows";
    }
    click(log.get(), "FlatSpeedButton1");
    auto* panel = child<QWidget>(log.get(), "pnlFilter");
    ASSERT_TRUE(panel->isVisible());
    // Focus inside the panel keeps it open. Focus on the list outside it closes it.
    child<ChoiceComboBox>(log.get(), "cbUser")->setFocus();
    EXPECT_TRUE(panel->isVisible());
    child<QTableView>(log.get(), "lvLog")->setFocus();
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(RecordWindowsTest, DeletingAsksForThePasswordThenTheQuestion)
{
    event(today(9, 0), "增加会员", "C1/50/600", Money::fromYuan(50));
    event(today(10, 0), "加钱", "C1", Money::fromYuan(20));
    log->showLog();
    // The password is set after the window is shown, so it is read at click time.
    // PasswordHash::hash stores it hashed.
    core.settings().dataDeletionPassword = PasswordHash::hash(QStringLiteral("boss"));

    // Three attempts in turn: the input is cancelled, so nothing else is asked; a wrong password
    // gets the error box; the right password is followed by No at the question. After all three,
    // both events remain.
    dialogs.cancelNextInput();
    click(log.get(), "FlatSpeedButton2");
    dialogs.answerText(QStringLiteral("wrong"));
    dialogs.answerMessage(Dialogs::Button::Ok);
    click(log.get(), "FlatSpeedButton2");
    dialogs.answerText(QStringLiteral("boss"));
    dialogs.answerMessage(Dialogs::Button::No);
    click(log.get(), "FlatSpeedButton2");
    EXPECT_EQ(shownEvents().size(), 2);
    // Index 0 is the cancelled input, 1 the wrong one, 2 the error box, 3 the right input, and 4
    // the question. The titles and the password mode are checked against these indexes.
    EXPECT_EQ(dialogs.shownTexts(), list({"请输入清空历史数据密码:", "请输入清空历史数据密码:", "密码错误.",
                                          "请输入清空历史数据密码:", "是否真要删除所有的日志记录?"}));
    EXPECT_EQ(dialogs.shown().at(2).title, QStringLiteral("错误"));
    EXPECT_EQ(dialogs.shown().at(4).title, QStringLiteral("询问"));
    EXPECT_EQ(dialogs.shown().at(1).inputMode, Dialogs::InputMode::Password);

    dialogs.answerText(QStringLiteral("boss"));
    dialogs.answerMessage(Dialogs::Button::Yes);
    click(log.get(), "FlatSpeedButton2");
    EXPECT_TRUE(shownEvents().isEmpty()); // until the next event

    // Without a password only the question; the deletion leaves its trace.
    core.settings().dataDeletionPassword.clear();
    event(today(11, 0), "加钱", "C3", Money::fromYuan(10));
    event(today(12, 0), "删除会员", "C3");
    dialogs.clear();
    dialogs.answerMessage(Dialogs::Button::Yes);
    click(log.get(), "FlatSpeedButton3");
    EXPECT_EQ(dialogs.shownTexts(), list({"是否真要删除被过滤出来的这些日志记录?"}));
    ASSERT_EQ(shownEvents(), list({"删除日志记录"}));
    // The trace remark is the period followed by the row count. Here that is the two events at
    // 11:00 and 12:00. The trace is stamped 18:00, inside the period, so it is the one row shown.
    EXPECT_EQ(log->model().records().first().remark, QStringLiteral("2026-12-13 00:00:00 — 2026-12-13 23:59:59, 2 条"));
    EXPECT_EQ(log->model().records().first().operatorName, QStringLiteral("张三"));
}

TEST_F(RecordWindowsTest, AnEmptyPeriodPrintsItsHeadingsAndClosingLines)
{
    log->showLog();
    // Answering No creates no PDF. The confirmation is a YesNo box under the program's title.
    dialogs.answerMessage(Dialogs::Button::No);
    click(log.get(), "FlatButton2");
    EXPECT_FALSE(QFile::exists(pdf));
    ASSERT_TRUE(dialogs.lastShown());
    EXPECT_EQ(dialogs.lastShown()->text,
              QStringLiteral("现在要开始打印您的本机日志,请准备好打印机.如果不想打印了,请单击\"取消\"."));
    EXPECT_EQ(dialogs.lastShown()->title, QStringLiteral("Brenvik网管软件服务器端"));
    EXPECT_EQ(dialogs.lastShown()->buttons, Dialogs::Buttons::YesNo);

    dialogs.answerMessage(Dialogs::Button::Yes);
    click(log.get(), "FlatButton2");
    const QString text = printed();
    // Even an empty period prints the heading built from cafeName, the period line, the column
    // headings, the print time from the clock, and the operator.
    for (const char* line : {"星光网吧机房日志详细清单", "2026-12-13  00:00:00 - 2026-12-13 23:59:59", "涉及金额",
                             "打印时间: 2026-12-13 18:00:00", "操作员: 张三"}) {
        EXPECT_TRUE(text.contains(kc(line))) << line << "\n" << text.toStdString();
    }
    // The wait cursor must not be up while the confirmation box waits for an answer.
    EXPECT_FALSE(dialogs.waitCursorAtBox);
}

TEST_F(RecordWindowsTest, TheShownEventsAreExportedOneRowEach)
{
    event(today(9, 0), "增加会员", "C1/50/600", Money::fromYuan(50));
    // fromCount(25000) is exported as "2.5", so 10000 counts make one yuan.
    event(today(10, 0), "加钱", "C1", Money::fromCount(25000));
    log->showLog();
    dialogs.answerMessage(Dialogs::Button::Yes);
    click(log.get(), "FlatSpeedButton7");
    EXPECT_EQ(
        dialogs.lastShown()->text,
        QStringLiteral(
            "使用这个功能将把显示出来的本机日志导出到 Excel中，但是，您必须安装了Excel才能使用这个功能。是否继续？"));
    // The launcher request's text is the workbook path that readXlsx opens.
    ASSERT_EQ(launcher.requests().size(), 1);
    const test::XlsxContents book = test::readXlsx(launcher.requests().first().text);
    ASSERT_TRUE(book.ok) << book.error.toStdString();
    // Keys are (row, column) starting at 1. The map must equal book.texts() exactly, so any other
    // cell text in the workbook fails the check.
    const std::map<std::pair<int, int>, QString> expected{{{1, 1}, QStringLiteral("增加会员")},
                                                          {{1, 2}, QStringLiteral("2026-12-13 09:00:00")},
                                                          {{1, 3}, QStringLiteral("张三")},
                                                          {{1, 4}, QStringLiteral("50")},
                                                          {{1, 5}, QStringLiteral("C1/50/600")},
                                                          {{2, 1}, QStringLiteral("加钱")},
                                                          {{2, 2}, QStringLiteral("2026-12-13 10:00:00")},
                                                          {{2, 3}, QStringLiteral("张三")},
                                                          {{2, 4}, QStringLiteral("2.5")},
                                                          {{2, 5}, QStringLiteral("C1")}};
    EXPECT_EQ(book.texts(), expected);
}

TEST_F(RecordWindowsTest, TheSalesListShowsItsSumsAndDeletesOnlyTheFilteredRows)
{
    // Today's totals are 2.5×2 = 5, 1.5×1 = 1.5 and 0.1×3 = 0.3. Together they make a quantity of
    // 6 and a sum of 6.8. The next day's sale lies outside the period.
    sale(today(9, 0), "可乐", "张三", "2.5", 2);
    sale(today(9, 30), "矿泉水", "李四", "1.5", 1);
    sale(today(10, 0), "可乐", "李四", "0.1", 3);
    sale(today(9, 0).addDays(1), "可乐", "张三", "2.5", 1);

    sales->showSales();
    EXPECT_EQ(sales->windowTitle(), QStringLiteral("附加费收费清单"));
    EXPECT_FALSE(sales->isModal());
    EXPECT_EQ(shownItems(), list({"可乐", "矿泉水", "可乐"}));
    EXPECT_EQ(sales->statusText(), QStringLiteral("总共 3 条记录，总数量 6，总金额 6.8"));

    // Ascending by 总计: 0.3, 1.5, 5. The item order happens to equal the time order, so the totals
    // in rows 0 and 2 are checked instead.
    clickHeading(child<QTableView>(sales.get(), "lvLog"), 5); // 总计
    EXPECT_EQ(sales->model().index(0, 5).data().toString(), QStringLiteral("0.3"));
    EXPECT_EQ(shownItems(), list({"可乐", "矿泉水", "可乐"}));
    EXPECT_EQ(sales->model().index(2, 5).data().toString(), QStringLiteral("5"));

    click(sales.get(), "FlatSpeedButton1");
    auto* cbInclud = child<ChoiceComboBox>(sales.get(), "cbInclud");
    // The popup loads the period's distinct items, 可乐 and 矿泉水.
    cbInclud->showPopup();
    cbInclud->hidePopup();
    EXPECT_EQ(cbInclud->count(), 2);
    typeChinese(cbInclud->lineEdit(), "乐");
    EXPECT_TRUE(child<QRadioButton>(sales.get(), "r2")->isChecked());
    click(sales.get(), "btnOK");
    // Only the two 可乐 rows remain: quantity 2 + 3 = 5, sum 5 + 0.3 = 5.3.
    EXPECT_EQ(sales->statusText(), QStringLiteral("总共 2 条记录，总数量 5，总金额 5.3"));

    // No password set: only the question.
    dialogs.answerMessage(Dialogs::Button::Yes);
    click(sales.get(), "FlatSpeedButton3");
    EXPECT_EQ(dialogs.shownTexts(), list({"是否真要删除被过滤出来的这些日志记录?"}));
    // Empty sums are shown blank, not as 0.
    EXPECT_EQ(sales->statusText(), QStringLiteral("总共 0 条记录，总数量 ，总金额 "));

    child<QRadioButton>(sales.get(), "r1")->setChecked(true);
    click(sales.get(), "btnOK");
    EXPECT_EQ(shownItems(), list({"矿泉水"}));
    // Extending the end to the next day's 23:59 brings in that day's 可乐.
    child<QDateTimeEdit>(sales.get(), "dtp2")->setDateTime(today(23, 59).addDays(1));
    EXPECT_EQ(shownItems(), list({"矿泉水", "可乐"}));

    // The clock moves on five minutes so this deletion's trace sorts after the first one, stamped
    // 18:00, in the query by shijian.
    clock.set(today(18, 5));
    dialogs.answerMessage(Dialogs::Button::Yes);
    click(sales.get(), "FlatSpeedButton2");
    EXPECT_EQ(sales->statusText(), QStringLiteral("总共 0 条记录，总数量 ，总金额 "));
    Query& q = core.database()->query();
    // The sales window shows no events, so the traces are read straight from eveLog. The filtered
    // deletion names its filter in the remark; deleting everything reads 全部.
    q.setText(QStringLiteral("SELECT event,beizhu FROM eveLog ORDER BY shijian"));
    q.open();
    QStringList traces;
    while (!q.atEnd()) {
        traces << q.asText(0) + u' ' + q.asText(1);
        q.next();
    }
    q.clear();
    EXPECT_EQ(traces, list({"删除附加费记录 2026-12-13 00:00:00 — 2026-12-13 23:59:59, 项目包含文字：乐, 2 条",
                            "删除附加费记录 全部, 2 条"}));
}

TEST_F(RecordWindowsTest, TheSalesArePrintedAndExported)
{
    sale(today(9, 0), "可口可乐饮料", "张三", "2.5", 2);
    sales->showSales();
    dialogs.answerMessage(Dialogs::Button::Yes);
    click(sales.get(), "FlatButton2");
    EXPECT_EQ(dialogs.lastShown()->text,
              QStringLiteral("现在要开始打印您的附加费用使用清单,请准备好打印机.如果不想打印了,请单击\"取消\"."));
    const QString text = printed();
    // The printed row is compared after kc and plain. Its cells must appear in that form, which
    // here has no blank between them.
    for (const char* line : {"星光网吧附加费用使用清单", "可口可乐饮料2026-12-13 09:00:00张三", "操作员: 张三"}) {
        EXPECT_TRUE(text.contains(kc(line))) << line << "\n" << text.toStdString();
    }

    dialogs.answerMessage(Dialogs::Button::Yes);
    click(sales.get(), "FlatSpeedButton7");
    ASSERT_EQ(launcher.requests().size(), 1);
    const test::XlsxContents book = test::readXlsx(launcher.requests().first().text);
    ASSERT_TRUE(book.ok) << book.error.toStdString();
    // Sales export six columns per row; the last is the total, 2.5 × 2 = 5.
    const std::map<std::pair<int, int>, QString> expected{{{1, 1}, QStringLiteral("可口可乐饮料")},
                                                          {{1, 2}, QStringLiteral("2026-12-13 09:00:00")},
                                                          {{1, 3}, QStringLiteral("张三")},
                                                          {{1, 4}, QStringLiteral("2.5")},
                                                          {{1, 5}, QStringLiteral("2")},
                                                          {{1, 6}, QStringLiteral("5")}};
    EXPECT_EQ(book.texts(), expected);
}

TEST_F(RecordWindowsTest, APrinterThatCannotStartIsToldWithTheCursorBack)
{
    // The folder does not exist, so the PDF printer cannot start.
    printer.setOutputFileName(out.filePath(QStringLiteral("no-such-folder/printout.pdf")));
    sale(today(9, 0), "可乐", "张三", "2.5", 2);
    sales->showSales();
    log->showLog();
    for (QWidget* window : {static_cast<QWidget*>(sales.get()), static_cast<QWidget*>(log.get())}) {
        SCOPED_TRACE(window->windowTitle().toStdString());
        dialogs.clear();
        // Yes answers the print question, and Ok dismisses the failure box. The cursor must
        // already be restored when that box appears.
        dialogs.answerMessage(Dialogs::Button::Yes);
        dialogs.answerMessage(Dialogs::Button::Ok);
        click(window, "FlatButton2");
        EXPECT_EQ(dialogs.lastShown()->text, QStringLiteral("无法打印，请检查打印机是否已经准备好。"));
        EXPECT_FALSE(dialogs.waitCursorAtBox);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

TEST_F(RecordWindowsTest, TheMainWindowsMenuItemsShowBothWindows)
{
    event(today(9, 0), "增加会员", "C1/50/600", Money::fromYuan(50));
    sale(today(9, 0), "可乐", "张三", "2.5", 2);
    TfrmComputerManager window(core, {dialogs, launcher, &printer});
    // mnuLocalLog opens the log window and R2 opens the sales window. The sales window opens
    // non-modal, with the one sale shown in its status.
    window.menuItem(QStringLiteral("mnuLocalLog"))->trigger();
    EXPECT_TRUE(window.logWindow().isVisible());
    EXPECT_EQ(window.logWindow().model().rowCount(), 1);
    window.menuItem(QStringLiteral("R2"))->trigger();
    EXPECT_TRUE(window.salesWindow().isVisible());
    EXPECT_FALSE(window.salesWindow().isModal());
    EXPECT_EQ(window.salesWindow().statusText(), QStringLiteral("总共 1 条记录，总数量 2，总金额 5"));
}
