/*
 * Drives the start-timing dialog (TfrmStart) against fakes, from its controls and captions down to
 * the rows it fills and the commands it sends. Each test builds a dialog over the fixture's shared
 * settings, registry, card table, computer list, dialog fake and recording room. startWith and
 * ModalDriver work the dialog while startSession or changeSession holds it open. The tests then
 * check the computer rows, the messages the fake recorded and what the room got. The FakeDialogs
 * answers a test queues are consumed in the order the dialog asks for them, and the fixture's
 * destructor fails the test on any problem the fake noted.
 */
#include "server/ui/TfrmStart.h"

#include "common/Clock.h"
#include "common/PasswordHash.h"
#include "common/Registry.h"
#include "common/RegistryKeys.h"
#include "server/members/MemberCard.h"
#include "server/room/ComputerList.h"
#include "server/settings/ServerSettings.h"
#include "tests/fakes/FakeDataSourceErrorReporter.h"
#include "tests/fakes/FakeDialogs.h"
#include "tests/fakes/TestClock.h"
#include "tests/server/CardTable.h"
#include "tests/server/RecordingRoom.h"
#include "tests/support/FormControls.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <algorithm>
#include <gtest/gtest.h>

using namespace brenvik;

namespace {

using test::child;
using test::click;
using test::text;

using test::Sent;

Money yuan(qint64 amount)
{
    return Money::fromYuan(amount);
}

// Sets the text without keystrokes, yet the dialog still reacts to it: putting hours in edtSenc
// refills edtTime in the tests below.
void setText(QWidget* window, const char* name, const QString& value)
{
    child<QLineEdit>(window, name)->setText(value);
}

// Each test gets a fresh fixture: a new temporary registry file, card table, clock and recording
// room. Settings changed inside a test therefore reach only the windows that test builds after the
// change.
class TfrmStartTest : public ::testing::Test
{
protected:
    TfrmStartTest()
    {
        settings.cafeName = QStringLiteral("星光网吧");
        // Three rate periods start at 0, 480 and 1200. A session's rate spec pairs each start with
        // one rate from these tables, as in "0,3,480,3,1200,4" below.
        settings.rates.periodCount = 3;
        settings.rates.periodStarts = {0, 480, 1200};
        settings.rates.netRates = {yuan(4), yuan(4), yuan(5)};
        settings.rates.memberRates = {yuan(3), yuan(3), yuan(4)};
        settings.rates.gameRates = {yuan(3), yuan(3), yuan(4)};
        settings.rates.memberGameRates = {yuan(2), yuan(2), yuan(3)};
        // PC03 is left idle on purpose: several tests start other rows and then check that it
        // stayed out of session.
        for (const char* name : {"PC01", "PC02", "PC03", "PC04"}) {
            computers.add(QString::fromUtf8(name));
        }
        const QDateTime march(QDate(2026, 3, 1), QTime(0, 0));
        // The cards cover five cases: one with an 80% discount, one with a password, one disabled
        // ("禁用"), one whose expiry is before the test clock, and one with no expiry at all.
        table.add({QStringLiteral("C100"), QStringLiteral("正常"), yuan(50), 100, march, QString(), 80});
        // The balance is given as a count; the dialog shows this one as 12.5元.
        table.add({QStringLiteral("C150"), QStringLiteral("正常"), Money::fromCount(125000), 150, march,
                   PasswordHash::hash(QStringLiteral("8888")), 100});
        table.add({QStringLiteral("COFF"), QStringLiteral("禁用"), yuan(50), 600, march, QString()});
        table.add({QStringLiteral("COLD"), QStringLiteral("正常"), yuan(50), 600,
                   QDateTime(QDate(2025, 12, 31), QTime(0, 0)), QString(), 95.5});
        table.add({QStringLiteral("CFREE"), QStringLiteral("能透支"), yuan(50), 600, {}, QString()});
    }

    // FakeDialogs records a problem for each misuse it sees. They are joined into the failure
    // message so that a test cannot pass while leaving one behind.
    ~TfrmStartTest() override
    {
        EXPECT_TRUE(dialogs.problems().isEmpty()) << dialogs.problems().join(u'\n').toStdString();
    }

    // The context holds references to the fixture's objects, so a window built later in a test
    // sees registry writes made by an earlier window.
    std::unique_ptr<TfrmStart> window()
    {
        return std::make_unique<TfrmStart>(
            StartContext{computers, settings, registry, cards, dialogs, clock, room, &printer, &dataSourceErrors});
    }

    // Runs startSession with the steps working the dialog while it is shown.
    bool startWith(TfrmStart& w, const QStringList& rows, std::vector<test::ModalDriver::Step> steps)
    {
        test::ModalDriver driver(std::move(steps));
        const bool started = w.startSession(rows);
        // finished() means that every queued step ran. leftOpen() names any window the steps did
        // not close, which would otherwise leak into the next call.
        EXPECT_TRUE(driver.finished());
        EXPECT_TRUE(driver.leftOpen().isEmpty()) << driver.leftOpen().join(u',').toStdString();
        return started;
    }

    // Puts a row into a running session with fixed values. Change and reopen tests compare against
    // these values (45 minutes, deposit 10, the memo) to show what the dialog kept or replaced.
    ComputerEntry& running(const char* name, const QString& type)
    {
        ComputerEntry& row = *computers.find(QString::fromUtf8(name));
        row.startTime = QStringLiteral("08:15:00");
        // This stamp is checked unchanged after a session change, so only its string identity
        // matters here.
        row.setStartStamp(QStringLiteral("46027.34375000"));
        row.setRateSpec(QStringLiteral("0,1,480,1,1200,1"));
        row.setDeposit(QStringLiteral("10"));
        row.setLimitMinutes(QStringLiteral("45"));
        row.sessionType = type;
        row.memo = QStringLiteral("老客人");
        return row;
    }

    test::TempDir dir;
    test::CardTable table;
    // The registry file lives in the temporary directory, so a remembered type cannot leak between
    // tests.
    Registry registry{dir.filePath(QStringLiteral("registry.ini"))};
    ServerSettings settings;
    ComputerList computers;
    FakeDialogs dialogs;
    FakeDataSourceErrorReporter dataSourceErrors;
    TestClock clock{QDateTime(QDate(2026, 1, 5), QTime(19, 30, 5))};
    // The cards read the table's database. A test can swap it out with setDatabase(nullptr) to
    // force a data-source failure.
    MemberCard cards{&table.database(), settings, clock};
    QPrinter printer{QPrinter::HighResolution};
    test::RecordingRoom room;
    // Aliases into the recording room: sent lists each (computer, command) pair in order, and
    // saves counts how many times the rows were saved.
    std::vector<Sent>& sent = room.sent;
    int& saves = room.saves;
};

} // namespace

TEST_F(TfrmStartTest, TheDialogHasEveryControlWithItsCaption)
{
    auto w = window();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("开始计时"));
    // Pairs of object name and exact caption. The leading spaces on Label10 are part of the
    // expected text.
    const std::pair<const char*, const char*> captions[] = {
        {"Label9", "卡中余款："}, {"Label8", "剩余机时："}, {"Label10", "    折扣："}, {"Label11", "有效期到:"},
        {"rbType1", "普通"},      {"rbType2", "上网"},      {"rbType3", "无限制"},     {"Button1", "确认"},
        {"Button2", "放弃"},      {"Button3", "打印(&P)"},
    };
    for (const auto& [name, caption] : captions) {
        EXPECT_EQ(text(w.get(), name), QString::fromUtf8(caption)) << name;
    }
    for (const char* edit : {"edtCardId", "edtMoney", "edtSenc", "edtTime", "edtMemo"}) {
        EXPECT_TRUE(text(w.get(), edit).isEmpty()) << edit;
    }
    // Only the end of Label6 is fixed, so any lead-in text may change without breaking this check.
    EXPECT_TRUE(text(w.get(), "Label6").endsWith(QStringLiteral("如果不是会员或者没采用会员制，会员卡号请不要填写")));
    // The minutes are computed: not a tab stop.
    EXPECT_FALSE(child<QLineEdit>(w.get(), "edtTime")->focusPolicy() & Qt::TabFocus);
    // Without a remembered type the dialog starts with "无限制".
    EXPECT_TRUE(child<QRadioButton>(w.get(), "rbType3")->isChecked());
}

TEST_F(TfrmStartTest, TheTypeTheOperatorPicksIsRememberedForTheNextDialog)
{
    const QString key = RegistryKeys::viewSettings();
    // Type values 1 to 3 map to rbType1 to rbType3 in the order of the captions above.
    registry.writeInteger(key, QStringLiteral("Type"), 1);
    auto first = window();
    EXPECT_TRUE(child<QRadioButton>(first.get(), "rbType1")->isChecked());
    first->show();
    // The click alone writes the registry and updates sessionType; no confirm is needed.
    click(first.get(), "rbType2");
    EXPECT_EQ(registry.readInteger(key, QStringLiteral("Type")), 2);
    EXPECT_EQ(first->sessionType(), QStringLiteral("上网"));
    // A second window built from the same registry opens with the type just picked.
    EXPECT_TRUE(window()->findChild<QRadioButton*>(QStringLiteral("rbType2"))->isChecked());

    // A value that is no type gives "无限制".
    registry.writeInteger(key, QStringLiteral("Type"), 7);
    EXPECT_TRUE(window()->findChild<QRadioButton*>(QStringLiteral("rbType3"))->isChecked());
}

TEST_F(TfrmStartTest, HoursBecomeWholeMinutesWithHalvesToEven)
{
    auto w = window();
    // Worked numbers for rounding halves to even: 0.025 h is 1.5 min and rounds to 2, while 0.075
    // h is 4.5 min and rounds down to the even 4. Text that does not parse, such as "1.2.3" or
    // ".", shows "----", and an empty field gives an empty result.
    const std::pair<const char*, const char*> cases[] = {
        {"1.5", "90"},   {"2", "120"},      {".5", "30"},    {"0.0125", "1"}, // 0.75
        {"0.025", "2"},  {"0.075", "4"},    {"0.0375", "2"}, {"0.0625", "4"}, // 1.5, 4.5, 2.25, 3.75
        {"0.0083", "0"}, {"1.2.3", "----"}, {".", "----"},   {"", ""},
    };
    for (const auto& [hours, minutes] : cases) {
        setText(w.get(), "edtSenc", QString::fromUtf8(hours));
        EXPECT_EQ(text(w.get(), "edtTime"), QString::fromUtf8(minutes)) << hours;
    }
}

TEST_F(TfrmStartTest, NumberFieldsTakeDigitsAndOneDecimalPointOnly)
{
    auto w = window();
    w->show();
    for (const char* name : {"edtMoney", "edtSenc", "edtTime"}) {
        auto* edit = child<QLineEdit>(w.get(), name);
        edit->clear();
        // Traced key by key: "1" is kept, "a" is dropped, "." is kept, "5" is kept, then the
        // second ".", "-", "x" are dropped, "2" is kept and the space is dropped, leaving "1.52".
        QTest::keyClicks(edit, QStringLiteral("1a.5.-x2 "));
        EXPECT_EQ(edit->text(), QStringLiteral("1.52")) << name;
        // Typing over a selection that holds the point may bring a new one.
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral(".5"));
        EXPECT_EQ(edit->text(), QStringLiteral(".5")) << name;
        // Two backspaces empty ".5", which shows that an empty field is accepted.
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClick(edit, Qt::Key_Backspace);
        EXPECT_TRUE(edit->text().isEmpty()) << name;
    }
    // Typed hours reach edtTime just as setText does, so keystrokes and programmatic edits share
    // one path.
    QTest::keyClicks(child<QLineEdit>(w.get(), "edtSenc"), QStringLiteral("1.5"));
    EXPECT_EQ(text(w.get(), "edtTime"), QStringLiteral("90"));
    // Clearing the hours clears the minutes.
    child<QLineEdit>(w.get(), "edtSenc")->selectAll();
    QTest::keyClick(child<QLineEdit>(w.get(), "edtSenc"), Qt::Key_Delete);
    EXPECT_TRUE(text(w.get(), "edtTime").isEmpty());
}

TEST_F(TfrmStartTest, LeavingTheCardFieldShowsTheCard)
{
    struct Case
    {
        const char* card;
        bool settleFromCard;
        const char* label8;
        const char* label9;
        const char* label10;
        const char* label11;
        const char* minutes; // after 1.5 hours were typed
    };
    // The same card can show differently depending on settleFromCard. COLD gets the expired note
    // only when it is true. The fixed discount of C150 and CFREE shows as 100% when a card has no
    // discount value of its own.
    const Case cases[] = {
        // Below 120 minutes the card's minutes become the limit.
        {"C100", false, "剩余机时：100分钟(合1.6667小时)", "卡中余款：50元", "    折扣：按上机金额的80% 收取",
         "有效期到：2026-03-01", "100"},
        {"C150", true, "剩余机时：150分钟(合2.5小时)", "卡中余款：12.5元", "    折扣：按上机金额的100% 收取",
         "有效期到：2026-03-01", "90"},
        {"COLD", true, "剩余机时：600分钟(合10小时)", "卡中余款：50元", "    折扣：按上机金额的95.5% 收取",
         "有效期到：2025-12-31  有效期已过", "90"},
        {"COLD", false, "剩余机时：600分钟(合10小时)", "卡中余款：50元", "    折扣：按上机金额的95.5% 收取",
         "有效期到：2025-12-31", "90"},
        {"CFREE", true, "剩余机时：600分钟(合10小时)", "卡中余款：50元", "    折扣：按上机金额的100% 收取",
         "此会员卡无限期使用", "90"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.card);
        // settleFromCard is read when the window is built, so a new window is made for each case.
        settings.settleFromCard = c.settleFromCard;
        auto w = window();
        setText(w.get(), "edtSenc", QStringLiteral("1.5"));
        setText(w.get(), "edtCardId", QString::fromUtf8(c.card));
        // Called directly here; in the dialog it runs when the card field loses focus, as the next
        // test drives.
        w->showCardInfo();
        EXPECT_EQ(text(w.get(), "Label8"), QString::fromUtf8(c.label8));
        EXPECT_EQ(text(w.get(), "Label9"), QString::fromUtf8(c.label9));
        EXPECT_EQ(text(w.get(), "Label10"), QString::fromUtf8(c.label10));
        EXPECT_EQ(text(w.get(), "Label11"), QString::fromUtf8(c.label11));
        EXPECT_EQ(text(w.get(), "edtTime"), QString::fromUtf8(c.minutes));
    }
    // Every card above could be used, so no message box came up.
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(TfrmStartTest, ACardThatCannotBeUsedIsToldWhenTheFieldIsLeft)
{
    auto w = window();
    w->show();
    w->activateWindow();
    // Tab only moves focus out of the card field once the window is really active, and the
    // focus-out triggers the lookup.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));

    // A card shown before: its figures must not stay beside the next card.
    auto* card = child<QLineEdit>(w.get(), "edtCardId");
    card->setFocus();
    card->setText(QStringLiteral("C100"));
    QTest::keyClick(card, Qt::Key_Tab);
    EXPECT_EQ(text(w.get(), "Label9"), QStringLiteral("卡中余款：50元"));

    // The answer is queued before the warning it closes, because the fake hands out answers in
    // order.
    dialogs.answerMessage(Dialogs::Button::Ok);
    card->setFocus();
    card->setText(QStringLiteral("COFF"));
    QTest::keyClick(card, Qt::Key_Tab);
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown().at(0).text, QStringLiteral("这张会员卡正处于禁用状态,不能使用"));
    EXPECT_EQ(dialogs.shown().at(0).title, QStringLiteral("提示"));
    EXPECT_EQ(dialogs.shown().at(0).icon, Dialogs::Icon::Warning);
    // For the disabled card the expiry is still written while the balance goes back to its bare
    // caption. The figures of C100 shown before therefore do not stay on screen.
    EXPECT_EQ(text(w.get(), "Label11"), QStringLiteral("有效期到：2026-03-01"));
    EXPECT_EQ(text(w.get(), "Label9"), QStringLiteral("卡中余款："));

    // Leaving the remark looks again; an unknown card is told so.
    dialogs.answerMessage(Dialogs::Button::Ok);
    card->setText(QStringLiteral("NOPE"));
    auto* memo = child<QLineEdit>(w.get(), "edtMemo");
    memo->setFocus();
    // Leaving the remark field triggers the same lookup as leaving the card field.
    QTest::keyClick(memo, Qt::Key_Tab);
    ASSERT_EQ(dialogs.shown().size(), 2);
    EXPECT_EQ(dialogs.shown().at(1).text, MemberCard::notFoundText());
    EXPECT_EQ(dialogs.shown().at(1).title, QStringLiteral("提示"));
    // The unknown card resets Label11 to its initial caption, which has a plain colon rather than
    // the full-width one.
    EXPECT_EQ(text(w.get(), "Label11"), QStringLiteral("有效期到:"));

    // An empty card field is not looked up.
    card->clear();
    card->setFocus();
    QTest::keyClick(card, Qt::Key_Tab);
    EXPECT_EQ(dialogs.shown().size(), 2);

    // Nor is the card on the way out through "放弃".
    card->setFocus();
    card->setText(QStringLiteral("NOPE"));
    // "放弃" closes the dialog without a lookup, even though the card field still holds an unknown
    // card.
    click(w.get(), "Button2");
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(dialogs.shown().size(), 2);
}

TEST_F(TfrmStartTest, ADataSourceFailureIsReportedAndTheCardNotShown)
{
    // With no database every card lookup fails, and the failure goes to dataSourceErrors rather
    // than to a message box.
    cards.setDatabase(nullptr);
    auto w = window();
    setText(w.get(), "edtCardId", QStringLiteral("C100"));
    w->showCardInfo();
    ASSERT_EQ(dataSourceErrors.reports().size(), 1);
    EXPECT_EQ(text(w.get(), "Label8"), QStringLiteral("剩余机时："));

    const bool started = startWith(*w, {QStringLiteral("PC01")}, {[&](QWidget* modal) {
        child<QLineEdit>(modal, "edtMoney")->setFocus();
        setText(modal, "edtCardId", QStringLiteral("C100"));
        // Confirming with a card repeats the failing lookup, which is the second report counted
        // below. The dialog then stays open, so the step has to cancel it itself.
        click(modal, "Button1"); // the check fails: the dialog stays
        EXPECT_TRUE(modal->isVisible());
        click(modal, "Button2");
    }});
    EXPECT_FALSE(started);
    EXPECT_EQ(dataSourceErrors.reports().size(), 2);
    EXPECT_TRUE(sent.empty());
}

TEST_F(TfrmStartTest, StartingThreeIdleComputersWithOneCard)
{
    // With cardNeedsPassword on, confirming with a card asks for the password through the fake.
    // The queued "8888" matches the hash stored on C150.
    settings.cardNeedsPassword = true;
    dialogs.answerText(QStringLiteral("8888"));
    auto w = window();
    const bool started =
        startWith(*w, {QStringLiteral("PC01"), QStringLiteral("PC02"), QStringLiteral("PC04")}, {[](QWidget* modal) {
            EXPECT_EQ(modal->windowTitle(), QStringLiteral("开始计时"));
            setText(modal, "edtCardId", QStringLiteral("C150"));
            setText(modal, "edtMoney", QStringLiteral("20"));
            setText(modal, "edtSenc", QStringLiteral("1.5"));
            setText(modal, "edtMemo", QStringLiteral("三人同行"));
            click(modal, "rbType2");
            click(modal, "Button1");
        }});
    ASSERT_TRUE(started);
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown().at(0).text, QStringLiteral("请输入密码:"));
    EXPECT_EQ(dialogs.shown().at(0).inputMode, Dialogs::InputMode::Password);

    for (const char* name : {"PC01", "PC02", "PC04"}) {
        SCOPED_TRACE(name);
        const ComputerEntry& row = *computers.find(QString::fromUtf8(name));
        EXPECT_EQ(row.startTime, QStringLiteral("19:30:05"));
        EXPECT_EQ(row.cardId, QStringLiteral("C150"));
        // For a card used on "上网" the rates come from memberRates (3, 3, 4) at the three period
        // starts.
        EXPECT_EQ(row.rateSpec(), QStringLiteral("0,3,480,3,1200,4"));
        EXPECT_EQ(row.deposit(), QStringLiteral("20"));
        // The limit is 1.5 hours turned into 90 minutes. The card's 150 minutes are not below 120,
        // so the typed hours stand.
        EXPECT_EQ(row.limitMinutes(), QStringLiteral("90"));
        EXPECT_EQ(row.sessionType, QStringLiteral("上网"));
        EXPECT_EQ(row.memo, QStringLiteral("三人同行"));
    }
    EXPECT_FALSE(computers.find(QStringLiteral("PC03"))->inSession());
    // Type "上网" sends "net"; each chosen row gets the same command, in the order the rows were
    // given.
    const QStringList command{QStringLiteral("命令：上机了"), QStringLiteral("net")};
    EXPECT_EQ(sent, (std::vector<Sent>{{QStringLiteral("PC01"), command},
                                       {QStringLiteral("PC02"), command},
                                       {QStringLiteral("PC04"), command}}));
    // One save covers all three rows started together.
    EXPECT_EQ(saves, 1);

    // The next start: card, hours, minutes, remark and the card's figures
    // are cleared; the deposit and the type stay.
    w->showCardInfo();
    startWith(*w, {QStringLiteral("PC03")}, {[](QWidget* modal) {
        EXPECT_EQ(text(modal, "edtMoney"), QStringLiteral("20"));
        EXPECT_TRUE(child<QRadioButton>(modal, "rbType2")->isChecked());
        for (const char* name : {"edtCardId", "edtSenc", "edtTime", "edtMemo"}) {
            EXPECT_TRUE(text(modal, name).isEmpty()) << name;
        }
        EXPECT_EQ(text(modal, "Label8"), QStringLiteral("剩余机时："));
        click(modal, "Button2");
    }});
    EXPECT_FALSE(computers.find(QStringLiteral("PC03"))->inSession());
}

TEST_F(TfrmStartTest, AWrongCardPasswordKeepsTheDialogOpenAndChangesNothing)
{
    settings.cardNeedsPassword = true;
    // Three queued answers in order: a wrong password, Ok for the error box, and a cancel for the
    // second password prompt.
    dialogs.answerText(QStringLiteral("0000"));
    dialogs.answerMessage(Dialogs::Button::Ok);
    dialogs.cancelNextInput();
    auto w = window();
    const bool started = startWith(*w, {QStringLiteral("PC01")}, {[](QWidget* modal) {
        setText(modal, "edtCardId", QStringLiteral("C150"));
        click(modal, "Button1"); // wrong password
        EXPECT_TRUE(modal->isVisible());
        click(modal, "Button1"); // "放弃" at the password
        EXPECT_TRUE(modal->isVisible());
        click(modal, "Button2");
    }});
    EXPECT_FALSE(started);
    // Three dialogs shown: the first password prompt, the error, and the second prompt that was
    // cancelled.
    ASSERT_EQ(dialogs.shown().size(), 3);
    EXPECT_EQ(dialogs.shown().at(1).text, QStringLiteral("密码错误,不能使用这张卡."));
    EXPECT_EQ(dialogs.shown().at(1).title, QStringLiteral("错误"));
    EXPECT_EQ(dialogs.shown().at(1).icon, Dialogs::Icon::Error);
    EXPECT_FALSE(computers.find(QStringLiteral("PC01"))->inSession());
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(saves, 0);
}

TEST_F(TfrmStartTest, ConfirmingChecksTheLimitAndTheDeposit)
{
    // Two Ok answers: one for the bad-time warning and one for the deposit warning.
    dialogs.answerMessage(Dialogs::Button::Ok);
    dialogs.answerMessage(Dialogs::Button::Ok);
    auto w = window();
    ASSERT_TRUE(startWith(*w, {QStringLiteral("PC01")}, {[](QWidget* modal) {
        setText(modal, "edtSenc", QStringLiteral("1..5"));
        click(modal, "Button1");
        EXPECT_TRUE(modal->isVisible());
        // After the bad-time warning the focus goes back to the hours field and nothing is
        // started.
        EXPECT_EQ(modal->focusWidget(), child<QLineEdit>(modal, "edtSenc"));
        setText(modal, "edtSenc", QString());
        setText(modal, "edtMoney", QStringLiteral("5元"));
        click(modal, "Button1"); // warned, and goes on
    }}));
    ASSERT_EQ(dialogs.shown().size(), 2);
    EXPECT_EQ(dialogs.shown().at(0).text, QStringLiteral("请输入一个正确的时间。"));
    EXPECT_EQ(dialogs.shown().at(0).title, QStringLiteral("Mimbo告诉你"));
    EXPECT_EQ(dialogs.shown().at(0).icon, Dialogs::Icon::Warning);
    EXPECT_EQ(dialogs.shown().at(1).text, QStringLiteral("你输入的预交押金有错。"));
    EXPECT_EQ(dialogs.shown().at(1).title, QStringLiteral("Brenvik网管软件服务器端"));
    const ComputerEntry& first = *computers.find(QStringLiteral("PC01"));
    // The bad deposit is warned about yet stored as typed. Empty hours give a limit of "0".
    EXPECT_EQ(first.deposit(), QStringLiteral("5元"));
    EXPECT_EQ(first.limitMinutes(), QStringLiteral("0"));
    // With no card, "无限制" takes the netRates values 4, 4 and 5.
    EXPECT_EQ(first.rateSpec(), QStringLiteral("0,4,480,4,1200,5")); // cash, "无限制"

    ASSERT_TRUE(startWith(*w, {QStringLiteral("PC02")}, {[](QWidget* modal) {
        setText(modal, "edtMoney", QString());
        click(modal, "Button1");
    }}));
    // An empty deposit is stored as "0".
    EXPECT_EQ(computers.find(QStringLiteral("PC02"))->deposit(), QStringLiteral("0"));
}

TEST_F(TfrmStartTest, AComputerInUseIsRefusedBeforeTheDialogShows)
{
    running("PC03", QStringLiteral("普通"));
    dialogs.answerMessage(Dialogs::Button::Ok);
    auto w = window();
    // No steps are queued, so the driver fails if the dialog opens at all. One busy row refuses
    // the whole start, and the idle rows before it stay out of session too.
    EXPECT_FALSE(startWith(*w, {QStringLiteral("PC01"), QStringLiteral("PC03"), QStringLiteral("PC04")}, {}));
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown().at(0).text, QStringLiteral("你选择的计算机\"PC03\"已经有人在使用了，请另选计算机。"));
    EXPECT_EQ(dialogs.shown().at(0).title, QStringLiteral("Mimbo告诉你"));
    EXPECT_FALSE(computers.find(QStringLiteral("PC01"))->inSession());
    EXPECT_TRUE(sent.empty());

    // Nothing selected: nothing at all.
    EXPECT_FALSE(startWith(*w, {}, {}));
}

TEST_F(TfrmStartTest, ChangingAGameSessionToTheInternet)
{
    // The registry says "无限制", but a change opens with the running row's own type ("普通", rbType1).
    registry.writeInteger(RegistryKeys::viewSettings(), QStringLiteral("Type"), 3);
    running("PC02", QStringLiteral("普通"));
    auto w = window();
    {
        test::ModalDriver driver({[](QWidget* modal) {
            EXPECT_EQ(modal->windowTitle(), QStringLiteral("修改上机时间"));
            // The change dialog shows the remaining limit in minutes with the hours field empty,
            // and the card field starts blank.
            EXPECT_EQ(text(modal, "edtTime"), QStringLiteral("45"));
            EXPECT_TRUE(text(modal, "edtSenc").isEmpty());
            EXPECT_EQ(text(modal, "edtMoney"), QStringLiteral("10"));
            EXPECT_EQ(text(modal, "edtMemo"), QStringLiteral("老客人"));
            EXPECT_TRUE(text(modal, "edtCardId").isEmpty());
            EXPECT_TRUE(child<QRadioButton>(modal, "rbType1")->isChecked());
            click(modal, "rbType2");
            setText(modal, "edtSenc", QStringLiteral("2"));
            click(modal, "Button1");
        }});
        ASSERT_TRUE(w->changeSession(QStringLiteral("PC02")));
        EXPECT_TRUE(driver.finished());
    }
    const ComputerEntry& row = *computers.find(QStringLiteral("PC02"));
    EXPECT_EQ(row.sessionType, QStringLiteral("上网"));
    // Moving to "上网" without a card rewrites the rate spec from netRates, and the 2 typed hours
    // become 120 minutes.
    EXPECT_EQ(row.rateSpec(), QStringLiteral("0,4,480,4,1200,5"));
    EXPECT_EQ(row.limitMinutes(), QStringLiteral("120"));
    // The start time and stamp are kept, so a change does not restart the session.
    EXPECT_EQ(row.startTime, QStringLiteral("08:15:00"));
    EXPECT_EQ(row.startStamp(), QStringLiteral("46027.34375000"));
    EXPECT_EQ(sent,
              (std::vector<Sent>{{QStringLiteral("PC02"), {QStringLiteral("命令：上机了"), QStringLiteral("net")}}}));
    EXPECT_EQ(saves, 1);
    // The dialog's title goes back after the change, so a later start shows "开始计时".
    EXPECT_EQ(w->windowTitle(), QStringLiteral("开始计时"));

    // Cancelling a change leaves the session and the next start's choices alone.
    {
        test::ModalDriver driver({[](QWidget* modal) {
            EXPECT_TRUE(child<QRadioButton>(modal, "rbType2")->isChecked());
            click(modal, "Button2");
        }});
        EXPECT_FALSE(w->changeSession(QStringLiteral("PC02")));
    }
    EXPECT_EQ(row.sessionType, QStringLiteral("上网"));
    EXPECT_EQ(saves, 1);
    // The type picked while changing PC02 is remembered even though the cancelled change then left
    // the row alone.
    startWith(*w, {QStringLiteral("PC01")}, {[](QWidget* modal) {
        EXPECT_EQ(modal->windowTitle(), QStringLiteral("开始计时"));
        EXPECT_TRUE(child<QRadioButton>(modal, "rbType2")->isChecked()); // picked during the change
        click(modal, "Button2");
    }});

    // Rows without a session, or with a fixed fee, are not changed.
    running("PC03", QStringLiteral("通宵"));
    EXPECT_FALSE(w->changeSession(QStringLiteral("PC03")));
    EXPECT_FALSE(w->changeSession(QStringLiteral("PC04")));
}

TEST_F(TfrmStartTest, ReopeningAGameSessionSendsGame)
{
    running("PC01", QStringLiteral("普通"));
    auto w = window();
    // Reopening resends the start command for the row's current type, here "game" for "普通". An
    // idle row gives false.
    EXPECT_TRUE(w->reopenSession(QStringLiteral("PC01")));
    EXPECT_FALSE(w->reopenSession(QStringLiteral("PC02")));
    EXPECT_EQ(sent,
              (std::vector<Sent>{{QStringLiteral("PC01"), {QStringLiteral("命令：上机了"), QStringLiteral("game")}}}));
    // Reopening leaves the rate spec alone and does not save.
    EXPECT_EQ(computers.find(QStringLiteral("PC01"))->rateSpec(), QStringLiteral("0,1,480,1,1200,1"));
    EXPECT_EQ(saves, 0);
}

TEST_F(TfrmStartTest, TheTicketIsPrintedLineByLine)
{
    test::TempDir out;
    const QString pdf = out.filePath(QStringLiteral("ticket.pdf"));
    // Printing to a PDF file lets the test read the ticket back without a real printer.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);

    auto w = window();
    w->show();
    setText(w.get(), "edtCardId", QStringLiteral("C150"));
    setText(w.get(), "edtMoney", QStringLiteral("20"));
    setText(w.get(), "edtSenc", QStringLiteral("1.5"));
    setText(w.get(), "edtMemo", QStringLiteral("靠窗"));
    click(w.get(), "rbType1");
    click(w.get(), "Button3");

    QProcess pdftotext;
    // This needs the external pdftotext tool on the path; with -layout its text keeps one printed
    // line per output line.
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(pdftotext.waitForFinished(30000));
    // Some ideographs come back as the radicals that share their glyph
    // (网 as ⽹): compare in compatibility form.
    const auto plain = [](const QString& t) {
        return t.normalized(QString::NormalizationForm_KC).trimmed();
    };
    const QString printed = QString::fromUtf8(pdftotext.readAllStandardOutput());
    const QStringList lines = printed.split(u'\n');
    const QStringList expected{
        QStringLiteral("星光网吧上机记录"), QStringLiteral("会员卡号：C150"), QStringLiteral("预交押金：20元"),
        QStringLiteral("限时使用：90分钟"), QStringLiteral("备注：靠窗"),     QStringLiteral("普通"),
    };
    // at moves past each match, so the expected lines must appear in this order, while other lines
    // may sit between them.
    qsizetype at = 0;
    for (const QString& line : expected) {
        const auto found =
            std::find_if(lines.begin() + at, lines.end(), [&](const QString& l) { return plain(l) == plain(line); });
        ASSERT_NE(found, lines.end()) << line.toStdString() << " in\n" << printed.toStdString();
        at = found - lines.begin() + 1;
    }
    // ticketLines keeps the leading spaces of the title and ends with an empty line, which the
    // trimmed PDF comparison above would not show.
    EXPECT_EQ(w->ticketLines().first(), QStringLiteral("     星光网吧上机记录"));
    EXPECT_TRUE(w->ticketLines().last().isEmpty());
}
