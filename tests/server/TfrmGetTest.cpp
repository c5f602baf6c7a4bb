// The checkout dialog worked as the operator works it: what it shows, the
// discount field, the amount received, the transfer, cancel, and the
// receipt printed to a PDF and read back.
#include "server/ui/TfrmGet.h"

#include "common/net/Protocol.h"
#include "tests/fakes/FakeDataSourceErrorReporter.h"
#include "tests/fakes/FakeDialogs.h"
#include "tests/server/CheckoutRoom.h"
#include "tests/support/FormControls.h"
#include "tests/support/ModalDriver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace brenvik;

namespace {

using test::child;
using test::click;
using test::text;

// The field's text as if the operator had typed it in one go.
void type(QWidget* window, const char* name, const QString& value)
{
    QLineEdit* edit = child<QLineEdit>(window, name);
    edit->setText(value);
    // QLineEdit::setText does not emit textEdited, which Qt raises only for edits made by the
    // user, so the signal is raised by hand to run whatever the dialog has connected to it, as
    // typing would.
    Q_EMIT edit->textEdited(value);
}

// Each test gets one checkout room holding a member card, and a TfrmGet wired to it. The members
// are declared so that everything get refers to (room, dialogs, dataErrors, printer) is
// constructed before it and destroyed after it.
class TfrmGetTest : public ::testing::Test
{
protected:
    TfrmGetTest()
    {
        room.settings.cafeName = QStringLiteral("星光网吧");
        room.settings.settleFromCard = true;
        // Card C080 holds 50 and 600 minutes. Its 80 reappears in Label16 as 80%, and the member's
        // checkout below expects the payment mode 刷卡.
        room.addCard(QStringLiteral("C080"), Money::fromYuan(50), 600, 80);
    }

    ~TfrmGetTest() override
    {
        // This runs before the members are destroyed. Any problem the fake dialogs recorded during
        // the test fails it, with the problems printed one per line.
        EXPECT_TRUE(dialogs.problems().isEmpty()) << dialogs.problems().join(u'\n').toStdString();
    }

    // Checks a row out with the steps working the dialog while it is shown.
    bool checkoutWith(const char* computer, std::vector<test::ModalDriver::Step> steps)
    {
        // The driver is built before checkout so its steps are waiting when the modal dialog
        // opens. They run while checkout is blocked in it.
        test::ModalDriver driver(std::move(steps));
        const bool settled = get.checkout(QString::fromUtf8(computer));
        // Every step must have run, and no window the driver saw may be left open; the names of
        // any still open are printed.
        EXPECT_TRUE(driver.finished());
        EXPECT_TRUE(driver.leftOpen().isEmpty()) << driver.leftOpen().join(u',').toStdString();
        return settled;
    }

    // This is the start time shared by the tests. The room clock stands 100 minutes later, as
    // Label2 and Label13 show.
    const QDateTime evening{QDate(2026, 12, 13), QTime(19, 30)};
    test::CheckoutRoom room;
    FakeDialogs dialogs;
    FakeDataSourceErrorReporter dataErrors;
    QPrinter printer{QPrinter::HighResolution};
    // The dialog is built from the room's checkout data, settings, operator name and clock, the
    // two fakes, and the printer that the receipt test redirects to a PDF.
    TfrmGet get{GetContext{room.checkout, room.settings, room.operatorName, room.clock, dialogs, dataErrors, &printer}};
};

} // namespace

TEST_F(TfrmGetTest, AMembersBillIsShownAndChargedToTheCard)
{
    room.running("PC01", evening, QStringLiteral("C080"));
    // One item at 2.5, quantity 1, is added to PC01's bill and appears as the single lvList row.
    room.addGoods("PC01", "可乐", "2.5", "1", "2.5");
    const bool settled =
        checkoutWith("PC01", {[](QWidget* w) {
                         EXPECT_EQ(w->windowTitle(), QStringLiteral("结束计时"));
                         EXPECT_EQ(text(w, "Label12"), QStringLiteral("计算机名：PC01"));
                         EXPECT_EQ(text(w, "Label1"), QStringLiteral("上机时间：2026-12-13 19:30:00"));
                         EXPECT_EQ(text(w, "Label2"), QStringLiteral("下机时间：2026-12-13 21:10:00"));
                         EXPECT_EQ(text(w, "Label13"), QStringLiteral("总上机时间：1小时40 分钟"));
                         // Label17 is the session length in minutes: 19:30 to 21:10 is 100.
                         EXPECT_EQ(text(w, "Label17"), QStringLiteral("100"));
                         EXPECT_EQ(text(w, "Label9"), QStringLiteral("会员卡号:C080"));
                         EXPECT_EQ(text(w, "Label7"), QStringLiteral("预交押金：20"));
                         EXPECT_EQ(text(w, "Label14"), QStringLiteral("卡中余额: 50元"));
                         EXPECT_EQ(text(w, "Label15"), QStringLiteral("剩余机时: 600分钟(合   10.00小时)"));
                         EXPECT_EQ(text(w, "Label16"), QStringLiteral("此卡还可以使用29天, 按标准收费的80%收费"));
                         // 7.7 agrees with the 6.5 standard charge seen for the walk-in in the
                         // next test, taken at 80% (5.2), plus the 2.5 of goods. Edit1, the amount
                         // received, starts at the bill.
                         EXPECT_EQ(text(w, "Label4"), QStringLiteral("7.7"));
                         EXPECT_EQ(text(w, "Edit1"), QStringLiteral("7.7"));
                         EXPECT_EQ(text(w, "Edit2"), QStringLiteral("靠窗"));
                         QComboBox* mode = child<QComboBox>(w, "cbsMode");
                         // A member may change the payment mode; for a walk-in the next test
                         // expects it disabled and set to 现金.
                         EXPECT_TRUE(mode->isEnabled());
                         EXPECT_EQ(mode->currentText(), QStringLiteral("刷卡"));
                         // cbComp, the list of transfer targets, is empty because no other
                         // computer is running.
                         EXPECT_EQ(child<QTreeWidget>(w, "lvList")->topLevelItemCount(), 1);
                         EXPECT_EQ(child<QComboBox>(w, "cbComp")->count(), 0);
                         click(w, "Button1");
                     }});
    EXPECT_TRUE(settled);
    // The card loses the 7.7 charged (50 down to 42.3) and the 100 minutes used (600 down to 500).
    EXPECT_EQ(room.card(QStringLiteral("C080")), std::pair(Money::fromCount(423000), qint64(500)));
    EXPECT_EQ(room.useLog().value(0).mode, QStringLiteral("刷卡"));
}

TEST_F(TfrmGetTest, TheDiscountFieldSetsTheAmountAndTheRemark)
{
    room.running("PC01", evening, QStringLiteral("C080"));
    room.running("PC02", evening);
    // Only the 12 raises a message; the x and the empty field do not, so a single answer is
    // queued.
    dialogs.answerMessage(Dialogs::Button::Ok); // the discount above 10
    const bool settled =
        checkoutWith("PC02", {[](QWidget* w) {
                         EXPECT_FALSE(child<QComboBox>(w, "cbsMode")->isEnabled());
                         EXPECT_EQ(child<QComboBox>(w, "cbsMode")->currentText(), QStringLiteral("现金"));
                         EXPECT_EQ(text(w, "Label14"), QStringLiteral("非会员上机"));
                         EXPECT_EQ(text(w, "Label4"), QStringLiteral("6.5"));
                         // A discount of 8 means 80%: 6.5 × 0.8 = 5.2, and the remark field
                         // records it.
                         type(w, "Edit3", QStringLiteral("8"));
                         EXPECT_EQ(text(w, "Edit1"), QStringLiteral("5.2"));
                         EXPECT_EQ(text(w, "Edit2"), QStringLiteral("折扣:8折"));
                         type(w, "Edit3", QStringLiteral("12"));
                         EXPECT_EQ(text(w, "Edit1"), QStringLiteral("5.2")) << "a discount above 10 changes nothing";
                         // Text that is not a number clears both the amount and the remark.
                         type(w, "Edit3", QStringLiteral("x"));
                         EXPECT_EQ(text(w, "Edit1"), QString());
                         EXPECT_EQ(text(w, "Edit2"), QString());
                         // An empty discount restores the undiscounted 6.5.
                         type(w, "Edit3", QString());
                         EXPECT_EQ(text(w, "Edit1"), QStringLiteral("6.5"));
                         // 9.5 gives 6.5 × 0.95 = 6.175, which is logged rounded to one decimal.
                         type(w, "Edit3", QStringLiteral("9.5"));
                         click(w, "Button1");
                     }});
    EXPECT_TRUE(settled);
    const QList<test::UseLogRow> log = room.useLog();
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0].received, Money::fromCount(62000)); // 6.175 → 6.2
    EXPECT_EQ(log[0].remark, QStringLiteral("折扣:9.5折"));
    EXPECT_EQ(log[0].mode, QStringLiteral("现金"));
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].text, QStringLiteral("请输入正确的折扣数"));
}

TEST_F(TfrmGetTest, WhatIsNotMoneyIsRefusedAndCancelUnlocks)
{
    room.running("PC01", evening);
    // One answer is queued for each of the two refused amounts.
    dialogs.answerMessage(Dialogs::Button::Ok);
    dialogs.answerMessage(Dialogs::Button::Ok);
    const bool settled = checkoutWith("PC01", {[](QWidget* w) {
                                          // A unit suffix makes the text not a number, and the
                                          // negative amount is refused as well. Each refusal shows
                                          // a message and leaves the dialog open.
                                          type(w, "Edit1", QStringLiteral("6.5元"));
                                          click(w, "Button1");
                                          type(w, "Edit1", QStringLiteral("-3"));
                                          click(w, "Button1");
                                          EXPECT_TRUE(w->isVisible());
                                          // Button2 cancels. Nothing is logged, the session goes
                                          // on, and the last command sent to the room is Unlock.
                                          click(w, "Button2");
                                      }});
    EXPECT_FALSE(settled);
    EXPECT_TRUE(room.useLog().isEmpty());
    EXPECT_TRUE(room.computers.find(QStringLiteral("PC01"))->inSession());
    EXPECT_EQ(room.room.sent.back().lines, Protocol::commandLines(Protocol::Command::Unlock));
    ASSERT_EQ(dialogs.shown().size(), 2);
    EXPECT_EQ(dialogs.shown()[0].text, QStringLiteral("请输入正确的实收金额。"));
}

TEST_F(TfrmGetTest, TheBillMovesOnlyWhenConfirmedOntoARunningPc)
{
    room.running("PC01", evening);
    dialogs.answerMessage(Dialogs::Button::Ok); // no target
    const bool refused = checkoutWith("PC01", {[](QWidget* w) {
                                          // Transfer is ticked while no other computer is running,
                                          // so Button1 is refused with a message and Button2 then
                                          // cancels.
                                          child<QCheckBox>(w, "cbZhuanyi")->setChecked(true);
                                          click(w, "Button1");
                                          click(w, "Button2");
                                      }});
    EXPECT_FALSE(refused);

    room.running("PC02", evening);
    room.running("PC03", evening);
    dialogs.answerMessage(Dialogs::Button::No);  // not yet
    dialogs.answerMessage(Dialogs::Button::Yes); // now
    const bool moved = checkoutWith("PC01", {[](QWidget* w) {
                                        QComboBox* target = child<QComboBox>(w, "cbComp");
                                        // Only the other running computers are offered as targets,
                                        // with PC02 first.
                                        EXPECT_EQ(target->count(), 2);
                                        EXPECT_EQ(target->currentText(), QStringLiteral("PC02"));
                                        target->setCurrentIndex(1);
                                        child<QCheckBox>(w, "cbZhuanyi")->setChecked(true);
                                        // Index 2 of cbNextDo is checked in the next checkout to
                                        // show that it persists.
                                        child<QComboBox>(w, "cbNextDo")->setCurrentIndex(2);
                                        // The first confirmation is answered No, which leaves the
                                        // dialog open and nothing moved; the second is answered
                                        // Yes and settles the checkout.
                                        click(w, "Button1");
                                        EXPECT_TRUE(w->isVisible());
                                        click(w, "Button1");
                                    }});
    EXPECT_TRUE(moved);
    // PC01's one bill row now belongs to PC03, and the transfer note is appended to the existing
    // remark after a semicolon.
    EXPECT_EQ(room.bill("PC03").size(), 1);
    EXPECT_EQ(room.useLog().value(0).remark, QStringLiteral("靠窗;PC01转移给PC03"));

    // "结账以后" stays for the next checkout; the transfer does not.
    checkoutWith("PC02", {[](QWidget* w) {
                     EXPECT_EQ(child<QComboBox>(w, "cbNextDo")->currentIndex(), 2);
                     EXPECT_FALSE(child<QCheckBox>(w, "cbZhuanyi")->isChecked());
                     click(w, "Button2");
                 }});
    // Three messages in all: the refusal and the two confirmations. Cancelling PC02 adds none.
    EXPECT_EQ(dialogs.shown().size(), 3);
}

TEST_F(TfrmGetTest, TheReceiptIsPrinted)
{
    test::TempDir out;
    const QString pdf = out.filePath(QStringLiteral("receipt.pdf"));
    // The receipt goes to a PDF file in a temporary folder instead of to a device.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    room.running("PC01", evening, QStringLiteral("C080"));
    room.addGoods("PC01", "可乐", "2.5", "1", "2.5");
    checkoutWith(
        "PC01", {[&](QWidget* w) {
            // receiptLines is read while the dialog is open. Unlike the dialog, it leaves out the
            // end time and the card's validity line.
            EXPECT_EQ(
                get.receiptLines(),
                (QStringList{QStringLiteral("     星光网吧收据"), QString(),
                             QStringLiteral("上机时间：2026-12-13 19:30:00"),
                             QStringLiteral("总上机时间：1小时40 分钟"), QStringLiteral("会员卡号:C080"),
                             QStringLiteral("卡中余额: 50元"), QStringLiteral("剩余机时: 600分钟(合   10.00小时)"),
                             QStringLiteral("●附加费用"), QStringLiteral("  可乐   数量：1  金额：2.5"),
                             QStringLiteral("----------------------"), QStringLiteral("共收到:7.7元"),
                             QStringLiteral("☆欢迎光临星光网吧  欢迎下次再来☆"), QStringLiteral("收款人：张三")}));
            // FlatButton3 prints without closing the dialog. Button2 then cancels, so this
            // checkout settles nothing.
            click(w, "FlatButton3");
            EXPECT_TRUE(w->isVisible());
            click(w, "Button2");
        }});

    QProcess pdftotext;
    // pdftotext with -layout writes the PDF's text to standard output ("-"), so the test needs
    // that program on the path.
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // The test waits at most 30 seconds for the conversion.
    ASSERT_TRUE(pdftotext.waitForFinished(30000));
    // Some ideographs come back as the radicals that share their glyph
    // (网 as ⽹): compare in compatibility form.
    const QString printed =
        QString::fromUtf8(pdftotext.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    // Only distinctive pieces are searched for, since the layout's spacing does not match the
    // receipt lines.
    for (const char* line : {"星光网吧收据", "可乐", "共收到:7.7元", "收款人：张三"}) {
        EXPECT_TRUE(printed.contains(QString::fromUtf8(line).normalized(QString::NormalizationForm_KC)))
            << line << "\n"
            << printed.toStdString();
    }
}
