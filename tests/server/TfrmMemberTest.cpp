// The member window worked as the operator works it: opening cards in the
// member dialog, editing one, the top-ups behind their password, deleting,
// finding, the totals filter and the export read back with openpyxl.
#include "server/ui/TfrmMember.h"

#include "common/Clock.h"
#include "common/PasswordHash.h"
#include "common/db/Database.h"
#include "common/dialogs/Dialogs.h"
#include "server/core/ServerCore.h"
#include "server/members/MemberCard.h"
#include "server/members/MemberListModel.h"
#include "server/members/MemberUsage.h"
#include "server/settings/ServerSettings.h"
#include "server/ui/THUBarcode39.h"
#include "server/ui/TfrmSJDetail.h"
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

#include <QDateEdit>
#include <QTableView>

#include <gtest/gtest.h>

using namespace brenvik;

namespace {

using test::child;
using test::click;

// This sets the text only and raises no textEdited signal. The tests here always press a button
// after typing.
void type(QWidget* window, const char* name, const QString& value)
{
    child<QLineEdit>(window, name)->setText(value);
}

// CoreFakes supplies platform(clock) and the launcher used below. Members are declared so that dir
// and clock exist before core, and members, which refers to usage, is destroyed before usage.
class TfrmMemberTest : public ::testing::Test, protected test::CoreFakes
{
protected:
    TfrmMemberTest()
    {
        // Settings are loaded and the data source opened before any window is built on the core.
        core.loadSettings();
        core.openDataSource();
        usage = std::make_unique<TfrmSJDetail>(core, dialogs);
        // members is built after usage because it takes the usage window by reference.
        members = std::make_unique<TfrmMember>(core, TfrmMember::Services{dialogs, launcher}, *usage);
    }

    ~TfrmMemberTest() override
    {
        EXPECT_TRUE(dialogs.problems().isEmpty()) << dialogs.problems().join(u'\n').toStdString();
    }

    // Opens the cards through the member dialog, one press of "添加(&A)" each.
    void openCards(const QList<std::pair<QString, QString>>& cardsAndMoney)
    {
        // One modal dialog adds every card. It stays open after each btnOK, and btnCancel closes
        // it at the end. Every card gets the same name, password, 600 minutes and validity date,
        // set once.
        test::ModalDriver driver({[&](QWidget* dialog) {
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("添加用户"));
            child<QDateEdit>(dialog, "dtp")->setDate(QDate(2027, 6, 30));
            for (const auto& [card, money] : cardsAndMoney) {
                type(dialog, "edtCardId", card);
                type(dialog, "edtName", QStringLiteral("王五"));
                type(dialog, "edtPassword", QStringLiteral("8888"));
                type(dialog, "edtRemain", money);
                type(dialog, "edtJishi", QStringLiteral("600"));
                click(dialog, "btnOK");
            }
            click(dialog, "btnCancel");
        }});
        members->addClick();
        EXPECT_TRUE(driver.finished());
    }

    QStringList shownCards()
    {
        QStringList cards;
        // Returns the card ids in the order the grid shows them.
        for (const MemberRow& row : members->model().rows()) {
            cards << row.cardId;
        }
        return cards;
    }

    test::TempDir dir;
    TestClock clock{QDateTime(QDate(2026, 12, 13), QTime(10, 0))};
    FakeDialogs dialogs;
    // The core is given the temporary folder's path.
    ServerCore core{platform(clock), {dir.path(), {}, {}, {}}};
    std::unique_ptr<TfrmSJDetail> usage;
    std::unique_ptr<TfrmMember> members;
};

} // namespace

TEST_F(TfrmMemberTest, CardsAreOpenedInTheDialogAndShownWithTheirTotals)
{
    members->showMembers();
    EXPECT_EQ(members->model().rowCount(), 0);
    // With no cards the balance sum is left blank between the two spaces instead of reading 0.
    EXPECT_EQ(members->statusText(), QStringLiteral("总共有:0个会员, 所有会员余额总共为  元。"));
    // On an empty grid these do nothing (and ask nothing).
    members->deleteClick();
    members->modifyClick();
    members->addMoneyClick();

    dialogs.answerMessage(Dialogs::Button::Ok); // the duplicate
    openCards({{QStringLiteral("C200"), QStringLiteral("50")},
               {QStringLiteral("C100"), QStringLiteral("12.5")},
               {QStringLiteral("C100"), QStringLiteral("99")}});
    EXPECT_EQ(dialogs.lastShown()->text, QStringLiteral("您输入的会员卡号已经存在,请另选卡号."));
    EXPECT_EQ(shownCards(), (QStringList{QStringLiteral("C100"), QStringLiteral("C200")}));
    EXPECT_EQ(members->statusText(), QStringLiteral("总共有:2个会员, 所有会员余额总共为 62.5 元。"));
    // The validity date chosen in openCards comes back formatted as year-month-day.
    EXPECT_EQ(MemberListModel::text(members->model().rows().first(), MemberListModel::ValidUntil),
              QStringLiteral("2027-06-30"));
}

TEST_F(TfrmMemberTest, WhatTheDialogRefusesIsSaidInOrder)
{
    // Discounts a checkout could not use: each would bill the card wrongly
    // or not at all (text read as 0 % would make every session free).
    const QStringList badDiscounts = {QStringLiteral("1500"), QStringLiteral("-1"), QStringLiteral("九折"),
                                      QStringLiteral("nan")};
    // Four answers for the missing or wrong fields, then one per bad discount: eight in all.
    for (int i = 0; i < 4 + badDiscounts.size(); ++i) {
        dialogs.answerMessage(Dialogs::Button::Ok);
    }
    test::ModalDriver driver({[&](QWidget* dialog) {
        click(dialog, "btnOK"); // no card
        type(dialog, "edtCardId", QStringLiteral("C1"));
        child<QDateEdit>(dialog, "dtp")->setDate(clock.now().date());
        // A date equal to today is refused; the validity date must be later.
        click(dialog, "btnOK"); // validity not after today
        child<QDateEdit>(dialog, "dtp")->setDate(QDate(2027, 1, 1));
        // Clearing edtJishi leaves the minutes empty for the next refusal.
        type(dialog, "edtJishi", QString());
        click(dialog, "btnOK"); // no minutes
        type(dialog, "edtJishi", QStringLiteral("10"));
        click(dialog, "btnOK"); // no name
        type(dialog, "edtName", QStringLiteral("王五"));
        // Each bad discount is refused in turn with the same range message, and the dialog stays
        // open.
        for (const QString& discount : badDiscounts) {
            type(dialog, "edtZhekou", discount);
            click(dialog, "btnOK");
        }
        click(dialog, "btnCancel");
    }});
    members->addClick();
    EXPECT_TRUE(driver.finished());
    const QStringList texts = dialogs.shownTexts();
    ASSERT_EQ(texts.size(), 4 + badDiscounts.size());
    EXPECT_EQ(texts[0], QStringLiteral("请输入卡号"));
    EXPECT_EQ(texts[1], QStringLiteral("请输入正确的有效期.有效期必须比今天大."));
    EXPECT_TRUE(texts[2].startsWith(QStringLiteral("请输入机时。")));
    EXPECT_EQ(texts[3], QStringLiteral("请输入姓名"));
    for (qsizetype i = 4; i < texts.size(); ++i) {
        EXPECT_EQ(texts[i], QStringLiteral("折扣必须在0到100之间。")) << badDiscounts[i - 4].toStdString();
    }
    // Nothing the dialog refused was saved.
    EXPECT_EQ(members->model().rowCount(), 0);
}

TEST_F(TfrmMemberTest, AnEditWithoutAPasswordKeepsTheStoredOne)
{
    openCards({{QStringLiteral("C1"), QStringLiteral("50")}});
    const QString stored = core.memberCards().find(QStringLiteral("C1"))->password;
    test::ModalDriver driver({[&](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("修改用户资料"));
        EXPECT_FALSE(child<QLineEdit>(dialog, "edtCardId")->isEnabled());
        EXPECT_FALSE(child<QLineEdit>(dialog, "edtRemain")->isEnabled());
        // The stored password is not shown. Saving with the field empty keeps the stored hash, as
        // checked at the end.
        EXPECT_TRUE(child<QLineEdit>(dialog, "edtPassword")->text().isEmpty());
        type(dialog, "edtName", QStringLiteral("赵六"));
        click(dialog, "btnOK");
    }});
    // modifyClick edits the selected row, so a row must be selected first.
    members->selectRow(0);
    members->modifyClick();
    EXPECT_TRUE(driver.finished());
    EXPECT_EQ(members->model().rows().first().userName, QStringLiteral("赵六"));
    EXPECT_EQ(core.memberCards().find(QStringLiteral("C1"))->userName, QStringLiteral("赵六"));
    EXPECT_EQ(core.memberCards().find(QStringLiteral("C1"))->password, stored);
}

TEST_F(TfrmMemberTest, TopUpsAskForTheirPasswordAndShowTheStoredBalance)
{
    openCards({{QStringLiteral("C1"), QStringLiteral("50")}});
    // Top-ups ask for this password, stored as a hash, before asking for the amount.
    core.settings().addMoneyPassword = PasswordHash::hash(QStringLiteral("boss"));
    members->selectRow(0);

    // A wrong password ends the top-up with a message.
    dialogs.answerText(QStringLiteral("guess"));
    dialogs.answerMessage(Dialogs::Button::Ok);
    members->addMoneyClick();
    EXPECT_EQ(dialogs.lastShown()->text, QStringLiteral("密码错误."));

    // Cancelling the password prompt aborts silently, so no message answer is queued.
    dialogs.cancelNextInput();
    members->addMoneyClick(); // "放弃": nothing, no message
    dialogs.answerText(QStringLiteral("boss"));
    dialogs.answerText(QStringLiteral("abc"));
    dialogs.answerMessage(Dialogs::Button::Ok);
    members->addMoneyClick();
    EXPECT_EQ(dialogs.lastShown()->text, QStringLiteral("您输入的不是一个合法的数字, 操作不成功"));

    dialogs.answerText(QStringLiteral("boss"));
    // A negative top-up subtracts: 50 − 5 = 45.
    dialogs.answerText(QStringLiteral("-5"));
    members->addMoneyClick();
    EXPECT_EQ(members->model().rows().first().remain, Money::fromYuan(45));

    dialogs.answerText(QStringLiteral("boss"));
    // Minutes must be whole numbers, so 1.5 is refused.
    dialogs.answerText(QStringLiteral("1.5"));
    dialogs.answerMessage(Dialogs::Button::Ok);
    members->addMinutesClick();
    EXPECT_EQ(dialogs.lastShown()->text, QStringLiteral("您输入的不是一个合法的整数, 操作不成功"));
    dialogs.answerText(QStringLiteral("boss"));
    dialogs.answerText(QStringLiteral("-100"));
    members->addMinutesClick();
    // The minutes go from 600 − 100 to 500.
    EXPECT_EQ(members->model().rows().first().jishi, 500);
}

TEST_F(TfrmMemberTest, FindGoesOnFromTheRowFoundAndDeleteAsksFirst)
{
    openCards({{QStringLiteral("A12"), QStringLiteral("1")},
               {QStringLiteral("B12"), QStringLiteral("2")},
               {QStringLiteral("C3"), QStringLiteral("3")}});
    dialogs.answerMessage(Dialogs::Button::Ok); // "已完成对数据的搜索"
    std::vector<int> found;
    test::ModalDriver driver({[&](QWidget* find) {
        EXPECT_EQ(find->windowTitle(), QStringLiteral("查找"));
        type(find, "edtCardId", QStringLiteral("12"));
        // Three presses of btnFind with 12 find A12 at row 0 and B12 at row 1. The third finds no
        // further match, shows the message, and leaves row 1 selected.
        for (int press = 0; press < 3; ++press) {
            click(find, "btnFind");
            found.push_back(members->currentRow());
        }
        click(find, "btnClose");
    }});
    members->findClick();
    EXPECT_TRUE(driver.finished());
    EXPECT_EQ(found, (std::vector<int>{0, 1, 1}));
    EXPECT_EQ(dialogs.lastShown()->text, QStringLiteral("已完成对数据的搜索"));

    // Answering No keeps the row.
    dialogs.answerMessage(Dialogs::Button::No);
    members->deleteClick();
    EXPECT_EQ(members->model().rowCount(), 3);
    dialogs.answerMessage(Dialogs::Button::Yes);
    // Answering Yes deletes the selected row, B12, which the search left selected. It goes from
    // both the grid and the stored cards, and the question names the card's user.
    members->deleteClick();
    EXPECT_EQ(dialogs.lastShown()->text, QStringLiteral("是否真要删除\"王五\"?"));
    EXPECT_EQ(shownCards(), (QStringList{QStringLiteral("A12"), QStringLiteral("C3")}));
    EXPECT_FALSE(core.memberCards().find(QStringLiteral("B12")));
}

TEST_F(TfrmMemberTest, TheShownCardsAreExportedToAWorkbook)
{
    openCards({{QStringLiteral("C1"), QStringLiteral("50")}, {QStringLiteral("C2"), QStringLiteral("7.5")}});
    // This answers the question exportClick asks.
    dialogs.answerMessage(Dialogs::Button::Yes);
    members->exportClick();
    ASSERT_EQ(launcher.requests().size(), 1);
    // The text of the launcher request is the workbook's path, which is read back here.
    const test::XlsxContents book = test::readXlsx(launcher.requests().first().text);
    ASSERT_TRUE(book.ok) << book.error.toStdString();
    const auto texts = book.texts();
    // Cells are keyed by row and column counted from 1. Headers sit in row 1, then one row per
    // card in shown order.
    EXPECT_EQ(texts.at({1, 1}), QStringLiteral("姓名"));
    EXPECT_EQ(texts.at({1, 4}), QStringLiteral("卡号"));
    EXPECT_EQ(texts.at({2, 4}), QStringLiteral("C1"));
    EXPECT_EQ(texts.at({3, 5}), QStringLiteral("7.5"));
}

TEST_F(TfrmMemberTest, TheBarcodeDialogGetsTheShownCardsAndTheSelectedOne)
{
    openCards({{QStringLiteral("C1"), QStringLiteral("50")}, {QStringLiteral("C2"), QStringLiteral("7.5")}});
    members->selectRow(1);
    test::ModalDriver driver({[&](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("打印条形码"));
        // The sample barcode carries the card of the selected row, C2.
        const auto* sample = dialog->findChild<THUBarcode39*>(QStringLiteral("bcBar"));
        ASSERT_NE(sample, nullptr);
        EXPECT_EQ(sample->barStr(), QStringLiteral("C2"));
        click(dialog, "btnClose");
    }});
    members->barcodeClick();
    EXPECT_TRUE(driver.finished());
}

TEST_F(TfrmMemberTest, TheUsageWindowShowsAMembersRecordsWithTotalsAndDeletesThem)
{
    openCards({{QStringLiteral("C1"), QStringLiteral("50")}, {QStringLiteral("C2"), QStringLiteral("50")}});
    for (const auto& [card, fee, minutes] :
         {std::tuple{"C1", 65000, 100}, std::tuple{"C1", 40000, 60}, std::tuple{"C2", 30000, 40}}) {
        // Usage records are inserted straight into ulist through the core's shared query object.
        // It is cleared after each run so that the next insert binds from scratch.
        Query& q = core.database()->query();
        q.setText(QStringLiteral("INSERT INTO ulist(cardid,indate,fee,usetime,incard,shou) "
                                 "VALUES(:a,:b,:c,:d,'刷卡','张三')"));
        q.bindText(QStringLiteral(":a"), QString::fromUtf8(card));
        q.bindDateTime(QStringLiteral(":b"), clock.now());
        q.bindMoney(QStringLiteral(":c"), Money::fromCount(fee));
        q.bindInteger(QStringLiteral(":d"), minutes);
        q.execute();
        q.clear();
    }
    // "详细" on the first card.
    members->selectRow(0);
    members->usageClick();
    UsageListModel& model = usage->model();
    // C1 has two records plus a total row: 100 + 60 = 160 minutes, and the two fees add up to
    // 10.5.
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.text(0, 0), QStringLiteral("C1"));
    EXPECT_EQ(model.text(2, 0), QStringLiteral("   合计"));
    EXPECT_EQ(model.text(2, 2), QStringLiteral("160"));
    EXPECT_EQ(model.text(2, 3), QStringLiteral("10.5"));

    // everybody() lists all three records, plus a total of 13.5.
    usage->choose(TfrmSJDetail::everybody());
    ASSERT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.text(3, 3), QStringLiteral("13.5"));

    // Deleting usage records asks for this hashed password and then for confirmation.
    core.settings().dataDeletionPassword = PasswordHash::hash(QStringLiteral("boss"));
    usage->choose(QStringLiteral("C1"));
    dialogs.answerText(QStringLiteral("boss"));
    dialogs.answerMessage(Dialogs::Button::Yes);
    // Only C1's records are deleted; the view then lists C2's one record and the total.
    usage->deleteClick();
    EXPECT_EQ(dialogs.lastShown()->text, QStringLiteral("是否真要删除选中的这个人的所有上机数据?"));
    ASSERT_EQ(model.rowCount(), 2) << "everybody's, C2's one record left";
    EXPECT_EQ(model.text(0, 0), QStringLiteral("C2"));

    dialogs.answerText(QStringLiteral("boss"));
    dialogs.answerMessage(Dialogs::Button::Yes);
    // clearClick removes every record after the same password and confirmation, leaving only the
    // total row.
    usage->clearClick();
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.text(0, 3), QString()) << "the sum of no records is empty";
}
