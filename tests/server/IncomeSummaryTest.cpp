// The income summary: a sale's exact amount, the figures of periods around
// a fixture day (bounds, cash only, sales with fractional quantities, the
// member events), and the window "查看计算机信息" with its password step,
// its memo, its pickers, its printout and its plain-text use.
#include "server/records/IncomeSummary.h"

#include "common/PasswordHash.h"
#include "common/db/EDataSourceError.h"
#include "server/settings/ServerSettings.h"
#include "server/ui/TfrmView.h"
#include "tests/server/ServerRecords.h"
#include "tests/support/FormControls.h"

#include <QDateEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QTimeEdit>

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace brenvik;
using test::child;
using test::click;
using test::money;

namespace {

// Builds a time in December 2026 from its day, so the fixture can name the 12th, 13th and 14th.
QDateTime at(int day, int hour, int minute = 0, int second = 0)
{
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute, second));
}

TEST(IncomeSummary, ASalesAmountIsThePriceTimesTheDecimalQuantityRoundedHalfToEven)
{
    struct Case
    {
        const char* price;
        double quantity;
        std::optional<const char*> amount;
    };
    // Amounts keep four decimals, and the exact product decides the rounding. For example, 0.0005
    // × 0.3 is 0.00015, a half that goes to the even 0.0002, and 0.00025 also goes to 0.0002. A
    // product that does not fit, a NaN or an infinity gives no amount.
    const Case cases[] = {
        {"2.5", 1.5, "3.75"},
        {"0.1", 3, "0.3"},
        {"-1.5", 2, "-3"},
        // The exact product has five decimals: halves go to the even digit,
        // whatever the binary forms of 0.3 or 0.0003 would round to.
        {"0.0005", 0.3, "0.0002"}, // 0.00015
        {"0.0003", 0.5, "0.0002"}, // 0.00015
        {"0.0005", 0.5, "0.0002"}, // 0.00025
        {"0.0007", 0.5, "0.0004"}, // 0.00035
        {"1.2345", 0.5, "0.6172"}, // 0.61725
        {"3", 0.33333, "1"},       // 0.99999
        {"1", 1e-5, "0"},          // 0.00001
        {"0.01", 1e-300, "0"},     // far below a ten-thousandth
        {"100", 1.5e10, "1500000000000"},
        {"1000000", 1e20, std::nullopt}, // does not fit
        {"1", std::numeric_limits<double>::quiet_NaN(), std::nullopt},
        {"1", std::numeric_limits<double>::infinity(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.price) + " x " + std::to_string(c.quantity));
        const std::optional<Money> amount = IncomeSummary::saleAmount(money(c.price), c.quantity);
        // Comparing presence first stops the case before *c.amount is read when only one side has
        // a value.
        ASSERT_EQ(amount.has_value(), c.amount.has_value());
        if (amount) {
            EXPECT_EQ(amount->toString(), QString::fromUtf8(*c.amount));
        }
    }
}

// The 13th, with records around it: the 12th before and the 14th after.
class IncomeFixture : public ::testing::Test
{
protected:
    IncomeFixture()
    {
        // Cash sessions of the 13th (one started the evening before), a card
        // session, and cash on the last second of the 12th and the first of
        // the 14th.
        records.session(at(12, 23), at(13, 0, 30), "0.1", "现金");
        records.session(at(13, 9), at(13, 10), "0.2", "现金");
        records.session(at(13, 20), at(13, 23, 59, 59), "10.35", "现金");
        // A card session is left out of the cash figures.
        records.session(at(13, 9), at(13, 11), "5", "刷卡");
        records.session(at(12, 22), at(12, 23, 59, 59), "5", "现金");
        records.session(at(13, 23), at(14, 0, 0, 0), "8", "现金");
        // Sales: amounts of 0.1 and 0.2, fractional quantities whose exact
        // products have five decimals.
        records.sale(at(13, 9, 10), "可乐", "0.1", 1);
        records.sale(at(13, 9, 20), "饼干", "0.2", 1);
        // Each of these two sales is 0.00015 and rounds to 0.0002 on its own. The 13th's charges
        // are therefore 0.1 + 0.2 + 0.0002 + 0.0002 + 3.75 = 4.0504, not the 4.0503 an exact total
        // would give.
        records.sale(at(13, 10), "瓜子", "0.0005", 0.3);
        records.sale(at(13, 11), "瓜子", "0.0005", 0.3);
        // 2.5 × 1.5 gives the 3.75 in the 13th's charges.
        records.sale(at(13, 12), "茶叶", "2.5", 1.5);
        records.sale(at(14, 10), "香烟", "12", 1);
        // Member events: new cards and top-ups inside and outside the day,
        // and an event the summary does not count.
        records.event(at(13, 8), "增加会员", "50");
        records.event(at(13, 9), "增加会员", "30.5");
        records.event(at(12, 12), "增加会员", "100");
        records.event(at(13, 10), "加钱", "0.1");
        records.event(at(13, 11), "加钱", "0.2");
        records.event(at(14, 10), "加钱", "20");
        // The 删除会员 event of 99 appears in no figure.
        records.event(at(13, 12), "删除会员", "99");
    }

    // The records are built at 18:00 on the 13th, and the view's pickers start on that day.
    test::ServerRecords records{at(13, 18)};
};

// A null text stands for an empty sum, which is what a figure with no rows compares equal to.
std::optional<Money> sum(const char* text)
{
    return text == nullptr ? std::nullopt : std::optional<Money>(money(text));
}

TEST_F(IncomeFixture, TheFiguresOfAPeriodCountItsRowsAndAddTheirAmountsExactly)
{
    struct Case
    {
        const char* name;
        QDateTime start;
        QDateTime end;
        qint64 cashCount;
        const char* cash;
        qint64 chargeCount;
        const char* charges;
        qint64 newCardCount;
        const char* newCards;
        qint64 topUpCount;
        const char* topUps;
        const char* sessionIncome;
        const char* total;
    };
    // The end includes the last millisecond, so the session ending at 23:59:59 is inside.
    const QDateTime endOf13 = QDateTime(QDate(2026, 12, 13), QTime(23, 59, 59, 999));
    // For the 13th, session income is cash less charges, 10.65 − 4.0504 = 6.5996. The total is
    // cash plus new cards plus top-ups, 10.65 + 80.5 + 0.3 = 91.45, so charges are not taken off
    // it. On the 14th, charges of 12 exceed cash of 8, giving session income −4.
    const Case cases[] = {
        {"the 13th", at(13, 0), endOf13, 3, "10.65", 5, "4.0504", 2, "80.5", 2, "0.3", "6.5996", "91.45"},
        {"the 14th, from its first second: more charges than cash", at(14, 0),
         QDateTime(QDate(2026, 12, 14), QTime(23, 59, 59, 999)), 1, "8", 1, "12", 0, nullptr, 1, "20", "-4", "28"},
        {"the 12th, to its last second", at(12, 0), QDateTime(QDate(2026, 12, 12), QTime(23, 59, 59, 999)), 1, "5", 0,
         nullptr, 1, "100", 0, nullptr, "5", "105"},
        {"a day without records", at(20, 0), QDateTime(QDate(2026, 12, 20), QTime(23, 59, 59, 999)), 0, nullptr, 0,
         nullptr, 0, nullptr, 0, nullptr, "0", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh IncomeSummary for each case reads the same database.
        const IncomeSummary::Figures f = IncomeSummary(records.core.database()).compute(c.start, c.end);
        EXPECT_EQ(f.cash.count, c.cashCount);
        EXPECT_EQ(f.cash.sum, sum(c.cash));
        EXPECT_EQ(f.charges.count, c.chargeCount);
        EXPECT_EQ(f.charges.sum, sum(c.charges));
        EXPECT_EQ(f.newCards.count, c.newCardCount);
        EXPECT_EQ(f.newCards.sum, sum(c.newCards));
        EXPECT_EQ(f.topUps.count, c.topUpCount);
        EXPECT_EQ(f.topUps.sum, sum(c.topUps));
        EXPECT_EQ(f.sessionIncome(), money(c.sessionIncome));
        EXPECT_EQ(f.total(), money(c.total));
    }
}

TEST_F(IncomeFixture, WithoutADataSourceTheSummaryRaises)
{
    // A null data source makes compute raise EDataSourceError instead of returning figures.
    EXPECT_THROW(IncomeSummary(nullptr).compute(at(13, 0), at(13, 23)), EDataSourceError);
}

class TfrmViewTest : public IncomeFixture
{
protected:
    // After each test, any dialog problem the fake recorded fails the test, with the problems
    // listed.
    ~TfrmViewTest() override
    {
        EXPECT_TRUE(records.dialogs.problems().isEmpty()) << records.dialogs.problems().join(u'\n').toStdString();
    }

    // Declared before view, so the printer exists when its address is handed to the view.
    QPrinter printer;
    TfrmView view{records.core, {records.dialogs, &printer}};
};

const QStringList LinesOf13 = {
    QStringLiteral("    所选时间收入总计"),
    QString(),
    QString(),
    QStringLiteral("统计区间从: 2026-12-13 00:00:00"),
    QStringLiteral("        到: 2026-12-13 23:59:59"),
    QString(),
    QStringLiteral("应收现发生笔数: 3 人/次"),
    QStringLiteral("应收现金款总计: 10.65 元"),
    QString(),
    QStringLiteral("附加费用笔数: 5 人/次"),
    QStringLiteral("附加费用总计: 4.0504 元"),
    QStringLiteral("实际上机收入: 6.5996 元"),
    QString(),
    QStringLiteral("新增会员卡张数: 2 张"),
    QStringLiteral("新会员卡总金额: 80.5 元"),
    QString(),
    QStringLiteral("增加卡金额笔数: 2 笔"),
    QStringLiteral("增加会员卡金额: 0.3 元"),
    QString(),
    QStringLiteral("                  收入总计: 91.45"),
};

TEST_F(TfrmViewTest, TheSummaryIsBehindTheSettingsPassword)
{
    const QString prompt = QStringLiteral("请输入进入设置程序密码以便进入查看统计界面:");
    struct Case
    {
        const char* name;
        const char* settingsPassword; // empty: none
        const char* otherPassword;    // the data-operation password
        std::optional<const char*> typed;
        bool shown;
        QStringList boxes;
    };
    // Only the settings password guards the summary; the data-deletion password is never asked
    // for. A cancel shows nothing more, while a wrong password adds the error box.
    const Case cases[] = {
        {"no password", "", "", std::nullopt, true, {}},
        {"another password is not asked for", "", "boss", std::nullopt, true, {}},
        {"the right one", "set", "", "set", true, {prompt}},
        {"cancelled: silently nothing", "set", "", "放弃", false, {prompt}},
        {"a wrong one", "set", "", "guess", false, {prompt, QStringLiteral("密码错误.")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The view is hidden and the dialogs cleared first, so visibility and boxes reflect this
        // case only.
        view.hide();
        records.dialogs.clear();
        ServerSettings& settings = records.core.settings();
        settings.settingsPassword =
            *c.settingsPassword ? PasswordHash::hash(QString::fromUtf8(c.settingsPassword)) : QString();
        settings.dataDeletionPassword =
            *c.otherPassword ? PasswordHash::hash(QString::fromUtf8(c.otherPassword)) : QString();
        if (c.typed) {
            records.dialogs.answerText(QString::fromUtf8(*c.typed));
        }
        if (c.boxes.size() > 1) {
            // The wrong-password box needs its answer queued before showIncome runs.
            records.dialogs.answerMessage(Dialogs::Button::Ok); // "密码错误."
        }
        EXPECT_EQ(view.showIncome(), c.shown);
        EXPECT_EQ(view.isVisible(), c.shown);
        EXPECT_EQ(records.dialogs.shownTexts(), c.boxes);
        if (!c.boxes.isEmpty()) {
            // The prompt asks in password mode.
            EXPECT_EQ(records.dialogs.shown().first().inputMode, Dialogs::InputMode::Password);
        }
    }
}

TEST_F(TfrmViewTest, TheMemoShowsTheSummaryOfThePickersPeriod)
{
    // The pickers start on the whole of the 13th, from 00:00:00 to 23:59:59.
    EXPECT_EQ(child<QDateEdit>(&view, "dtpStartDate")->date(), QDate(2026, 12, 13));
    EXPECT_EQ(child<QDateEdit>(&view, "dtpEndDate")->date(), QDate(2026, 12, 13));
    EXPECT_EQ(child<QTimeEdit>(&view, "dtpTime1")->time(), QTime(0, 0, 0));
    EXPECT_EQ(child<QTimeEdit>(&view, "dtpTime2")->time(), QTime(23, 59, 59));

    ASSERT_TRUE(view.showIncome());
    EXPECT_EQ(view.windowTitle(), QStringLiteral("查看计算机信息"));
    EXPECT_TRUE(view.periodShown());
    EXPECT_EQ(view.memoLines(), LinesOf13);

    // Another period: the 20th has no records, its sums are empty text.
    child<QDateEdit>(&view, "dtpStartDate")->setDate(QDate(2026, 12, 20));
    child<QDateEdit>(&view, "dtpEndDate")->setDate(QDate(2026, 12, 20));
    child<QTimeEdit>(&view, "dtpTime1")->setTime(QTime(8, 0, 0));
    child<QTimeEdit>(&view, "dtpTime2")->setTime(QTime(20, 0, 0));
    // btnCount recomputes the figures from the pickers' new dates and times.
    click(&view, "btnCount");
    // With no rows, the sums print as empty text between the colon and 元, while the counts, the
    // session income and the total show 0.
    EXPECT_EQ(view.memoLines(), (QStringList{
                                    QStringLiteral("    所选时间收入总计"),
                                    QString(),
                                    QString(),
                                    QStringLiteral("统计区间从: 2026-12-20 08:00:00"),
                                    QStringLiteral("        到: 2026-12-20 20:00:00"),
                                    QString(),
                                    QStringLiteral("应收现发生笔数: 0 人/次"),
                                    QStringLiteral("应收现金款总计:  元"),
                                    QString(),
                                    QStringLiteral("附加费用笔数: 0 人/次"),
                                    QStringLiteral("附加费用总计:  元"),
                                    QStringLiteral("实际上机收入: 0 元"),
                                    QString(),
                                    QStringLiteral("新增会员卡张数: 0 张"),
                                    QStringLiteral("新会员卡总金额:  元"),
                                    QString(),
                                    QStringLiteral("增加卡金额笔数: 0 笔"),
                                    QStringLiteral("增加会员卡金额:  元"),
                                    QString(),
                                    QStringLiteral("                  收入总计: 0"),
                                }));
}

TEST_F(TfrmViewTest, APlainTextCoversThePickersUntilTheSummaryIsShownAgain)
{
    // Plain text replaces the memo and hides the pickers until showIncome runs again.
    view.showText(QStringLiteral("CPU: 2 核\n内存: 4 GB"));
    EXPECT_TRUE(view.isVisible());
    EXPECT_FALSE(view.periodShown());
    EXPECT_EQ(view.memoLines(), (QStringList{QStringLiteral("CPU: 2 核"), QStringLiteral("内存: 4 GB")}));

    ASSERT_TRUE(view.showIncome());
    EXPECT_TRUE(view.periodShown());
    // The summary comes back for the same period of the 13th.
    EXPECT_EQ(view.memoLines(), LinesOf13);
}

TEST_F(TfrmViewTest, TheMemoIsPrintedAsPlainTextOnceTheOperatorConfirms)
{
    test::TempDir out;
    const QString pdf = out.filePath(QStringLiteral("summary.pdf"));
    // The printer writes a PDF into the temporary folder, so the printed text can be read back.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    ASSERT_TRUE(view.showIncome());

    // Answering No prints nothing, so no file appears.
    records.dialogs.answerMessage(Dialogs::Button::No);
    click(&view, "btnPrint");
    const FakeDialogs::ShownBox asked = *records.dialogs.lastShown();
    EXPECT_EQ(asked.text, QStringLiteral("现在要开始打印,请准备好打印机.如果不想打印了,请单击\"取消\"."));
    EXPECT_EQ(asked.title, QStringLiteral("Brenvik网管软件服务器端"));
    EXPECT_EQ(asked.buttons, Dialogs::Buttons::YesNo);
    EXPECT_FALSE(QFile::exists(pdf));

    records.dialogs.answerMessage(Dialogs::Button::Yes);
    click(&view, "btnPrint");
    ASSERT_TRUE(QFile::exists(pdf));
    QProcess pdftotext;
    // With -layout, pdftotext keeps each memo line on one line of text; the tool has to be
    // installed for this test.
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // Waits up to thirty seconds for pdftotext to finish.
    ASSERT_TRUE(pdftotext.waitForFinished(30000));
    // Some ideographs come back as the radicals that share their glyph:
    // compare in compatibility form.
    const QString printed =
        QString::fromUtf8(pdftotext.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    // Checks the two lines that carry the rounded charges and the total.
    for (const QString& line : {QStringLiteral("附加费用总计: 4.0504 元"), QStringLiteral("收入总计: 91.45")}) {
        EXPECT_TRUE(printed.contains(line.normalized(QString::NormalizationForm_KC))) << line.toStdString() << "\n"
                                                                                      << printed.toStdString();
    }
}

} // namespace
