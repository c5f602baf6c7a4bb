// The settings dialog driven through its controls on a core of its own: what
// "确认" writes (and that it writes nothing at all when something is wrong),
// the rate layouts, passwords kept as hashes, the operators tab and
// PayOffCom.lst. The saving rules themselves are tried on the core alone in
// ServerCoreTest.
#include "server/ui/TfrmSet.h"

#include "common/Clock.h"
#include "common/PasswordHash.h"
#include "common/Registry.h"
#include "common/RegistryKeys.h"
#include "common/Scramble.h"
#include "server/core/ServerCore.h"
#include "server/room/ComputerList.h"
#include "server/settings/PayOffList.h"
#include "server/settings/ServerSettings.h"
#include "server/shell/OperatorList.h"
#include "tests/fakes/FakeAutostart.h"
#include "tests/fakes/FakeDataSourceErrorReporter.h"
#include "tests/fakes/FakeDialogs.h"
#include "tests/fakes/FakeHostName.h"
#include "tests/fakes/FakeLauncher.h"
#include "tests/fakes/FakeSessionProgram.h"
#include "tests/fakes/FakeSoundPlayer.h"
#include "tests/fakes/TestClock.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/TempDir.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>

#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

using namespace brenvik;

namespace {

// Source texts are UTF-8, so the Chinese names and messages convert unchanged.
QString s(const char* text)
{
    return QString::fromUtf8(text);
}

// Dereferences the parse result, so callers pass only texts that parse as an amount.
Money yuan(const char* text)
{
    return *Money::parse(s(text));
}

// Throws rather than returning null, so a renamed control fails the test with its name instead of
// crashing.
template <typename T> T* child(const QWidget& window, const char* name)
{
    T* found = window.findChild<T*>(s(name));
    if (found == nullptr) {
        throw std::runtime_error(std::string("no control ") + name);
    }
    return found;
}

// Every input control by objectName, with what it holds, one "name=value" a
// line. Password fields and their "清除密码" boxes start empty on purpose, and
// the rights boxes follow the selection, so they are not part of what a
// dialog shows of the settings.
std::string snapshot(const QWidget& window)
{
    // A map keeps names sorted, so two snapshots of the same state give identical text and can be
    // compared line by line.
    QMap<QString, QString> state;
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        const QString name = widget->objectName();
        // Unnamed widgets and Qt's internal ones are skipped together with the boxes described
        // above.
        if (name.isEmpty() || name.startsWith(u"qt_") || name.startsWith(u"cbClear") || name.startsWith(u"cbRight")) {
            continue;
        }
        if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
            // Password-mode fields are left out because they open empty.
            if (edit->echoMode() == QLineEdit::Normal) {
                state.insert(name, edit->text());
            }
        } else if (const auto* box = qobject_cast<const QAbstractButton*>(widget); box && box->isCheckable()) {
            state.insert(name, box->isChecked() ? s("on") : s("off"));
        } else if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
            state.insert(name, QString::number(combo->currentIndex()));
        } else if (const auto* spin = qobject_cast<const QSpinBox*>(widget)) {
            state.insert(name, QString::number(spin->value()));
        } else if (const auto* time = qobject_cast<const QTimeEdit*>(widget)) {
            state.insert(name, time->time().toString(s("HH:mm")));
        } else if (const auto* list = qobject_cast<const QListWidget*>(widget)) {
            QStringList items;
            for (int row = 0; row < list->count(); ++row) {
                items.append(list->item(row)->text());
            }
            state.insert(name, items.join(u'|'));
        } else if (name == u"lblHandleColor") {
            state.insert(name, widget->palette().color(QPalette::Window).name());
        }
    }
    QStringList lines;
    // One "name=value" line per control, in name order, joined with newlines.
    for (auto it = state.cbegin(); it != state.cend(); ++it) {
        lines.append(it.key() + u'=' + it.value());
    }
    return lines.join(u'\n').toStdString();
}

// The program path handed to the core, which autostart and the session program are expected to
// carry.
const QString ProgramPath = s("/opt/brenvik/bin/brenvik-server");

class TfrmSetTest : public ::testing::Test
{
protected:
    // A fresh dialog on the shared core and dialogs; it is shown so focus and visibility can be
    // checked.
    std::unique_ptr<TfrmSet> open()
    {
        auto dialog = std::make_unique<TfrmSet>(core, dialogs);
        dialog->show();
        return dialog;
    }

    // Clicks as a person would: the control's tab first.
    static void click(TfrmSet& dialog, const char* name)
    {
        // Every tab holding the button is made current, so the button is visible when clicked.
        auto* button = child<QAbstractButton>(dialog, name);
        auto* tabs = child<QTabWidget>(dialog, "pcSettings");
        for (int i = 0; i < tabs->count(); ++i) {
            if (tabs->widget(i)->isAncestorOf(button)) {
                tabs->setCurrentIndex(i);
            }
        }
        // A check box reacts to its box and caption, not to the empty width beside them.
        const bool box = qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button);
        // A box is clicked at most 8 pixels from its left edge and halfway down; other buttons are
        // clicked at their centre.
        const QPoint where = box ? QPoint(qMin(8, button->width() / 2), button->height() / 2) : button->rect().center();
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, where);
    }

    // Sets the text directly, with no keystrokes.
    static void type(TfrmSet& dialog, const char* name, const char* text)
    {
        child<QLineEdit>(dialog, name)->setText(s(text));
    }

    // Clicks only when the state differs, then asserts it took, so a box that ignores the click is
    // reported by name.
    static void check(TfrmSet& dialog, const char* name, bool on)
    {
        auto* box = child<QAbstractButton>(dialog, name);
        if (box->isChecked() != on) {
            click(dialog, name);
        }
        ASSERT_EQ(box->isChecked(), on) << name;
    }

    // Sets the index in code, with no mouse.
    static void choose(TfrmSet& dialog, const char* name, int index)
    {
        child<QComboBox>(dialog, name)->setCurrentIndex(index);
    }

    // Saves what is in memory, so that the file exists and can be compared.
    QByteArray storeMemory()
    {
        // Writes both settings and operators so the file exists; the returned bytes are the
        // baseline a failed confirmation must leave untouched.
        EXPECT_TRUE(settings.save(registry, clock));
        EXPECT_TRUE(operators.save(registry, clock));
        return registryBytes();
    }
    QByteArray registryBytes() const { return dir.read(s("registry.ini")); }

    void expectNoProblems() const
    {
        EXPECT_TRUE(dialogs.problems().isEmpty()) << dialogs.problems().join(u'\n').toStdString();
    }

    // Called from a member initializer, which runs after the core is built, so the registry it
    // returns already has the settings loaded.
    Registry& loadedRegistry()
    {
        core.loadSettings();
        return core.registry();
    }

    test::TempDir dir;
    TestClock clock;
    FakeSoundPlayer sound;
    FakeHostName hostName{s("COUNTER")};
    FakeLauncher launcher;
    FakeDataSourceErrorReporter dataErrors;
    FakeDialogs dialogs;
    FakeAutostart autostart;
    FakeSessionProgram session;
    // The core gets the fakes, the temporary directory and the program path; the references below
    // alias its own objects, so what the dialog saves can be read straight from memory.
    ServerCore core{{clock, sound, hostName, launcher, dataErrors, {}, autostart, session},
                    {dir.path(), {}, {}, ProgramPath}};
    // What the dialog shows and keeps: the core's own.
    Registry& registry = loadedRegistry();
    ServerSettings& settings = core.settings();
    OperatorList& operators = core.operators();
    QStringList& payOff = core.payOffComputers();
};

TEST_F(TfrmSetTest, ThePriceRowsChooseTheStoredLayout)
{
    struct Case
    {
        int hour1;
        int hour2;
        int periods;
        std::array<int, 3> starts;
        std::array<int, 3> fromRow; // which dialog row each stored value comes from; -1: zero
    };
    // Case one, 8 and 20: three periods starting at 0, 480 (8 × 60) and 1200 (20 × 60). Case two,
    // 8 and 0: two periods, stored shifted so slot 1 is zero and slots 2 and 3 take rows 0 and 1.
    // Case three, 0 and 0: one period, copied into all three slots.
    const Case cases[] = {
        {8, 20, 3, {0, 480, 1200}, {0, 1, 2}},
        {8, 0, 2, {0, 0, 480}, {-1, 0, 1}},
        {0, 0, 1, {0, 0, 0}, {0, 0, 0}},
    };
    // Row by row: internet, member, game, member game.
    const std::array<std::array<const char*, 4>, 3> prices = {{
        {"3", "2.5", "2", "1.5"},
        {"3", "2", "2.2", "1"},
        {"4", "3.5", "3", "2"},
    }};
    const std::array<const char*, 4> fields = {"edtfee", "edtfeem", "edtGame", "edtfree"};
    const std::array<const char*, 4> values = {"费率", "会员费率", "游戏费率", "游戏会员费率"};

    for (const Case& test : cases) {
        SCOPED_TRACE(test.periods);
        auto dialog = open();
        auto* row2 = child<QLabel>(*dialog, "lblRow2");
        auto* row3 = child<QLabel>(*dialog, "lblRow3");
        auto* time2 = child<QComboBox>(*dialog, "cbTime2");
        EXPECT_EQ(child<QLabel>(*dialog, "lblRow1")->text(), s("从0点到"));

        // A new first boundary starts the second afresh; the second cannot lie before the first.
        choose(*dialog, "cbTime1", 5);
        choose(*dialog, "cbTime2", 6);
        EXPECT_FALSE(row3->isHidden());
        choose(*dialog, "cbTime1", 8);
        EXPECT_EQ(time2->currentIndex(), 0);
        EXPECT_TRUE(row3->isHidden());
        choose(*dialog, "cbTime2", 3);
        EXPECT_EQ(time2->currentIndex(), 9);

        choose(*dialog, "cbTime1", test.hour1);
        choose(*dialog, "cbTime2", test.hour2);
        EXPECT_EQ(row2->isHidden(), test.periods < 2);
        EXPECT_EQ(row3->isHidden(), test.periods < 3);
        // The second boundary's box is checked for visibility within its row's parent.
        EXPECT_EQ(time2->isVisibleTo(row2->parentWidget()), test.periods >= 2);
        if (test.periods == 3) {
            EXPECT_EQ(row2->text(), s("从8点到"));
            EXPECT_EQ(row3->text(), s("从20点到第二天0点"));
        }
        // Only the rows that are shown are filled; names are built as field plus row number, for
        // example edtfee2.
        for (int row = 0; row < test.periods; ++row) {
            for (size_t k = 0; k < fields.size(); ++k) {
                const QString name = s(fields[k]) + QString::number(row + 1);
                dialog->findChild<QLineEdit*>(name)->setText(s(prices[static_cast<size_t>(row)][k]));
            }
        }
        click(*dialog, "btnOK");
        ASSERT_EQ(dialog->result(), QDialog::Accepted);

        // A separate Registry reads the file, so the values come from disk rather than memory.
        const Registry stored(registry.filePath());
        const QString billing = RegistryKeys::billing();
        EXPECT_EQ(stored.readInteger(billing, s("时间段数")), test.periods);
        for (size_t v = 0; v < 3; ++v) {
            const QString digit = QString::number(v + 1);
            EXPECT_EQ(stored.readInteger(billing, s("时间段") + digit), test.starts[v]) << v;
            for (size_t k = 0; k < values.size(); ++k) {
                const int row = test.fromRow[v];
                // In case two, slot 1 expects a zero amount for every price, and slot 2 expects
                // row 0's prices, such as "3" for 费率.
                const Money expected = row < 0 ? Money() : yuan(prices[static_cast<size_t>(row)][k]);
                EXPECT_EQ(stored.readMoney(billing, s(values[k]) + digit), expected) << values[k] << v + 1;
            }
        }
        // Rates in memory must equal what loading from the file gives.
        EXPECT_EQ(settings.rates, ServerSettings::load(stored).rates);
    }
    expectNoProblems();
}

TEST_F(TfrmSetTest, MismatchedPasswordsStopAtTheFirstPairAndChangeNothing)
{
    settings.exitPassword = PasswordHash::hash(s("old exit"));
    operators.operators().append({s("张三"), QString(), s("1111111")});
    // Baseline bytes and settings; every failed confirmation below must leave both as they are.
    const QByteArray before = storeMemory();
    const ServerSettings settingsBefore = settings;

    auto dialog = open();
    // Changes elsewhere in the dialog must not leak out either.
    dialogs.answerText(s("王五"));
    click(*dialog, "btnAddUser");
    type(*dialog, "edtCafeName", "changed");
    check(*dialog, "cbRCheck", true);

    struct Pair
    {
        const char* first;
        const char* second;
        const char* message;
    };
    // In the order they are compared.
    const Pair pairs[] = {
        {"edtCompPass", "edtCompPassCheck", "你输入的计算机解锁密码与确认密码不同,请再输入一次."},
        {"edtProgPass", "edtProgPassCheck", "你输入的程序解锁密码与确认密码不同,请再输入一次."},
        {"edtExitP", "edtExitM", "你输入的退出密码与确认密码不同,请再输入一次."},
        {"edtTotP", "edtTotM", "你输入的清空统计数据密码与确认密码不同,请再输入一次."},
        {"edtQian", "edtQianChk", "你输入的加钱、加机时密码与确认密码不同,请再输入一次."},
        {"edtSetPas", "edtSetCheck", "你输入的进入设置程序密码与确认密码不同,请再输入一次."},
        {"edtUsp", "edtUspCheck", "你输入的老板远程查账登录密码与确认密码不同,请再输入一次."},
    };
    // Every pair is mismatched up front. Each OK click then stops at the first pair still
    // mismatched and empties it, so the next click reaches the next pair.
    for (const Pair& pair : pairs) {
        type(*dialog, pair.first, "typed");
        type(*dialog, pair.second, "typo");
    }
    for (const Pair& pair : pairs) {
        SCOPED_TRACE(pair.first);
        dialogs.answerMessage(Dialogs::Button::Ok);
        click(*dialog, "btnOK");
        ASSERT_TRUE(dialogs.lastShown().has_value());
        EXPECT_EQ(dialogs.lastShown()->text, s(pair.message));
        EXPECT_EQ(dialogs.lastShown()->title, s("错误"));
        EXPECT_EQ(dialogs.lastShown()->icon, Dialogs::Icon::Warning);
        auto* first = child<QLineEdit>(*dialog, pair.first);
        // Both fields of the pair are emptied and focus goes to the first, ready for retyping.
        EXPECT_TRUE(first->text().isEmpty());
        EXPECT_TRUE(child<QLineEdit>(*dialog, pair.second)->text().isEmpty());
        EXPECT_EQ(dialog->focusWidget(), first);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(registryBytes(), before);
        EXPECT_TRUE(settings == settingsBefore);
        ASSERT_EQ(operators.operators().size(), 1);
    }
    // One dialog per pair, plus one more from adding 王五.
    EXPECT_EQ(dialogs.shown().size(), static_cast<qsizetype>(1 + std::size(pairs)));
    // No autostart or session request is made when nothing is saved.
    EXPECT_TRUE(autostart.requests().isEmpty());
    EXPECT_TRUE(session.requests().isEmpty());
    expectNoProblems();
}

TEST_F(TfrmSetTest, ReopeningAfterConfirmingShowsEverySetting)
{
    // Starts from what the file holds, then sets three passwords so the state labels and the kept,
    // replaced and removed cases can be checked.
    settings = ServerSettings::load(registry);
    settings.exitPassword = PasswordHash::hash(s("old exit"));
    settings.settingsPassword = PasswordHash::hash(s("old settings"));
    settings.addMoneyPassword = PasswordHash::hash(s("old money"));
    payOff = {s("PC-01")};
    // Writes the pay-off file so the dialog opens with PC-01 listed.
    PayOffList::save(dir.path(), payOff);

    auto dialog = open();
    // A set password shows only as a state label; its input field still opens empty.
    EXPECT_EQ(child<QLabel>(*dialog, "edtExitPState")->text(), s("已设置密码"));
    EXPECT_EQ(child<QLabel>(*dialog, "edtProgPassState")->text(), s("未设置密码"));
    EXPECT_TRUE(child<QLineEdit>(*dialog, "edtExitP")->text().isEmpty());

    const std::string initial = snapshot(*dialog);
    // Answers the colour dialog opened by btnHandleColor with a fixed colour and accepts it.
    test::ModalDriver picker({[](QWidget* modal) {
        auto* colors = qobject_cast<QColorDialog*>(modal);
        ASSERT_NE(colors, nullptr);
        colors->setCurrentColor(QColor(0x12, 0x34, 0x56));
        colors->accept();
    }});
    click(*dialog, "btnHandleColor");
    EXPECT_TRUE(picker.finished());

    // Every control away from where it started.
    child<QSpinBox>(*dialog, "seDelay")->setValue(25);
    type(*dialog, "edtCafeName", "星空网吧");
    check(*dialog, "rbM1", false);
    check(*dialog, "rbM2", false);
    check(*dialog, "rbM3", false);
    check(*dialog, "cbGetAllMsg", !settings.warnBeforeEnd);
    check(*dialog, "cbAuto", !settings.checkForUpdates);
    check(*dialog, "cbAutoRun", true);
    check(*dialog, "cbLargeIcon", true);
    check(*dialog, "FlatCheckBox1", true);
    choose(*dialog, "cbWarr", 3);
    check(*dialog, "cbDirIP", true);
    type(*dialog, "edtIP", "dir.example");
    check(*dialog, "cbClientDlg", true);
    choose(*dialog, "cbsModes", 2);
    check(*dialog, "cbIfFree", true);
    child<QTimeEdit>(*dialog, "dtpTime1")->setTime(QTime(22, 0));
    child<QTimeEdit>(*dialog, "dtpTime2")->setTime(QTime(6, 30));

    choose(*dialog, "cbTime1", 8);
    choose(*dialog, "cbTime2", 20);
    const char* const priceFields[] = {"edtfee1",  "edtfeem1", "edtGame1", "edtfree1", "edtfee2",  "edtfeem2",
                                       "edtGame2", "edtfree2", "edtfee3",  "edtfeem3", "edtGame3", "edtfree3"};
    // Twelve prices from 1.5 rising by 0.25 (1.5, 1.75, 2 … 4.25), so a field saved in the wrong
    // place would show.
    int cents = 150;
    for (const char* field : priceFields) {
        type(*dialog, field, QString::number(cents / 100.0).toUtf8().constData());
        cents += 25;
    }
    type(*dialog, "edtUnit", "15");
    type(*dialog, "edtYuan", "0.2");
    type(*dialog, "edtXishu", "7");
    type(*dialog, "edtTongxiao", "15.5");
    type(*dialog, "FlatEdit1", "45");
    check(*dialog, "cbZhekou", true);
    type(*dialog, "edtfenzh", "180");
    type(*dialog, "edtLv", "90");
    type(*dialog, "edtPayOff", "70");
    dialogs.answerText(s("pc-03"));
    click(*dialog, "btnAddComputer");
    child<QListWidget>(*dialog, "lbPayOff")->item(0)->setSelected(true);
    click(*dialog, "btnDelComputer");
    dialogs.answerText(s(" pc-07 "));
    click(*dialog, "btnAddComputer");

    check(*dialog, "rbBill", true);
    check(*dialog, "cbNeedPass", true);
    check(*dialog, "cbMustPay", true);
    check(*dialog, "rbIsT1", true);
    check(*dialog, "cbEveryReply", true);
    check(*dialog, "rComod1", true);
    type(*dialog, "edtNum", "30");

    check(*dialog, "cbRCheck", true);
    type(*dialog, "edtUs", "老板");
    type(*dialog, "edtUsp", "boss pw");
    type(*dialog, "edtUspCheck", "boss pw");
    // New, kept, replaced and removed passwords.
    type(*dialog, "edtProgPass", "prog 1");
    type(*dialog, "edtProgPassCheck", "prog 1");
    type(*dialog, "edtCompPass", "comp 1");
    type(*dialog, "edtCompPassCheck", "comp 1");
    type(*dialog, "edtTotP", "tot 1");
    type(*dialog, "edtTotM", "tot 1");
    type(*dialog, "edtQian", "money 2");
    type(*dialog, "edtQianChk", "money 2");
    check(*dialog, "cbClearSetPas", true);
    // The exit fields are left empty, so the stored exit hash must stay exactly as it was.
    const QString keptExit = settings.exitPassword;

    const std::string shown = snapshot(*dialog);
    // The test proves something only for controls it changed.
    QStringList unchanged;
    const QStringList initialLines = QString::fromStdString(initial).split(u'\n');
    for (const QString& line : QString::fromStdString(shown).split(u'\n')) {
        if (initialLines.contains(line)) {
            unchanged.append(line);
        }
    }
    EXPECT_EQ(unchanged, QStringList{s("lbUsers=")});
    click(*dialog, "btnOK");
    ASSERT_EQ(dialog->result(), QDialog::Accepted);
    // Confirming the settings leaves the core's optional unlock and run commands off.
    EXPECT_FALSE(core.optionalCommands().unlock);
    EXPECT_FALSE(core.optionalCommands().run);

    // Memory and registry agree.
    const Registry stored(registry.filePath());
    EXPECT_TRUE(ServerSettings::load(stored) == settings) << "the registry holds other settings than memory";
    // The colour 0x12, 0x34, 0x56 is kept with the first component in the lowest byte: 0x563412.
    EXPECT_EQ(settings.handleColor, 0x563412);
    EXPECT_EQ(settings.slideStep, 25);
    EXPECT_EQ(settings.rates.periodCount, 3);
    EXPECT_EQ(settings.overnightFee, yuan("15.5"));
    EXPECT_TRUE(settings.lockOperatorDesktop);
    EXPECT_TRUE(settings.clockChangeLocked);
    EXPECT_TRUE(PasswordHash::verify(settings.programUnlockPassword, s("prog 1")).matches);
    EXPECT_TRUE(PasswordHash::verify(settings.computerUnlockPassword, s("comp 1")).matches);
    EXPECT_EQ(settings.exitPassword, keptExit);
    EXPECT_TRUE(PasswordHash::verify(settings.dataDeletionPassword, s("tot 1")).matches);
    // Ticking cbClearSetPas empties the stored settings password.
    EXPECT_TRUE(settings.settingsPassword.isEmpty());
    EXPECT_TRUE(PasswordHash::verify(settings.addMoneyPassword, s("money 2")).matches);
    EXPECT_FALSE(PasswordHash::verify(settings.addMoneyPassword, s("old money")).matches);
    EXPECT_TRUE(PasswordHash::verify(settings.ownerLoginPassword, s("boss pw")).matches);
    // Only hashes reach the file; the typed password text does not.
    EXPECT_FALSE(QString::fromUtf8(registryBytes()).contains(s("money 2")));

    EXPECT_EQ(payOff, (QStringList{s("PC-03"), s("PC-07")}));
    // One name per line, each ended by CR LF.
    EXPECT_EQ(dir.read(PayOffList::fileName()), QByteArray("PC-03\r\nPC-07\r\n"));
    EXPECT_TRUE(autostart.startsWithSession(ServerCore::autostartId()));
    EXPECT_EQ(autostart.requests().last().command, QStringList{ProgramPath});
    EXPECT_EQ(session.program(), ProgramPath);

    // A new dialog from the same memory shows the same.
    auto again = open();
    // A new dialog on the same memory must give the same snapshot, so everything confirmed is
    // shown again.
    EXPECT_EQ(snapshot(*again), shown);
    EXPECT_EQ(child<QLabel>(*again, "edtSetPasState")->text(), s("未设置密码"));
    EXPECT_EQ(child<QLabel>(*again, "edtQianState")->text(), s("已设置密码"));

    // An emptied list removes the file; unticked boxes undo the start-up entry and the session.
    child<QListWidget>(*again, "lbPayOff")->selectAll();
    click(*again, "btnDelComputer");
    check(*again, "cbAutoRun", false);
    check(*again, "cbLargeIcon", false);
    click(*again, "btnOK");
    ASSERT_EQ(again->result(), QDialog::Accepted);
    EXPECT_TRUE(payOff.isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath(PayOffList::fileName())));
    EXPECT_FALSE(autostart.startsWithSession(ServerCore::autostartId()));
    EXPECT_TRUE(session.program().isEmpty());
    // A second confirmation with empty exit fields still keeps the same hash.
    EXPECT_EQ(settings.exitPassword, keptExit);
    expectNoProblems();
}

TEST_F(TfrmSetTest, AFieldThatHoldsNoNumberIsNamedAndNothingIsWritten)
{
    // The baseline bytes, settings and empty pay-off list must all survive each rejected
    // confirmation.
    settings = ServerSettings::load(registry);
    const QByteArray before = storeMemory();
    const ServerSettings settingsBefore = settings;
    struct Case
    {
        const char* field;
        const char* text;
        const char* message;
    };
    // Each message names the field by its caption and quotes the text. An empty 上机牌数 is an error,
    // unlike the empty shortest time below.
    const Case cases[] = {
        {"edtPayOff", "abc", "“计算机打折”必须是整数，现在是“abc”。"},
        {"edtNum", "", "“上机牌数”必须是整数，现在是“”。"},
        {"edtTongxiao", "x", "“定额收费”必须是金额，现在是“x”。"},
        {"edtfee1", "1.2.3", "“从0点到第二天0点的上网价”必须是金额，现在是“1.2.3”。"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.field);
        auto dialog = open();
        // Other edits and an added computer in the same dialog must not be saved, nor may the
        // pay-off file be written.
        type(*dialog, "edtCafeName", "changed");
        dialogs.answerText(s("pc-09"));
        click(*dialog, "btnAddComputer");
        type(*dialog, test.field, test.text);
        dialogs.answerMessage(Dialogs::Button::Ok);
        click(*dialog, "btnOK");
        ASSERT_TRUE(dialogs.lastShown().has_value());
        EXPECT_EQ(dialogs.lastShown()->text, s(test.message));
        EXPECT_EQ(dialogs.lastShown()->title, s("错误"));
        EXPECT_EQ(dialogs.lastShown()->icon, Dialogs::Icon::Warning);
        EXPECT_TRUE(dialog->isVisible());
        // Focus goes to the field that failed.
        EXPECT_EQ(dialog->focusWidget(), child<QLineEdit>(*dialog, test.field));
        EXPECT_EQ(registryBytes(), before);
        EXPECT_TRUE(settings == settingsBefore);
        EXPECT_TRUE(payOff.isEmpty());
        EXPECT_FALSE(QFile::exists(dir.filePath(PayOffList::fileName())));
    }

    // An empty shortest time charged is one minute, not an error.
    auto dialog = open();
    type(*dialog, "edtUnit", "");
    click(*dialog, "btnOK");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(settings.minimumMinutes, 1);
    expectNoProblems();
}

TEST_F(TfrmSetTest, ASettingsFileThatCannotBeWrittenKeepsTheDialogOpen)
{
    // The registry file cannot be written where a folder stands in its place.
    const QString blocked = registry.filePath();
    // Loading the settings has not created the file, so a directory can take its place.
    ASSERT_FALSE(QFile::exists(blocked));
    QDir().mkpath(blocked);
    const ServerSettings settingsBefore = settings;

    auto dialog = open();
    type(*dialog, "edtCafeName", "changed");
    check(*dialog, "cbAutoRun", true);
    dialogs.answerMessage(Dialogs::Button::Ok);
    click(*dialog, "btnOK");
    ASSERT_TRUE(dialogs.lastShown().has_value());
    EXPECT_TRUE(dialogs.lastShown()->text.startsWith(s("设置没有保存。")));
    // The failure message names the path that could not be written, with the error icon.
    EXPECT_TRUE(dialogs.lastShown()->text.contains(blocked));
    EXPECT_EQ(dialogs.lastShown()->icon, Dialogs::Icon::Error);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(settings == settingsBefore);
    // Settings in memory stay as they were, and no autostart request is made, though cbAutoRun was
    // ticked.
    EXPECT_TRUE(autostart.requests().isEmpty());
    expectNoProblems();
}

TEST_F(TfrmSetTest, OperatorsAreEditedOnTheirTabAndStoredOnConfirmation)
{
    // Rights are seven characters, one per box; 张三 has a password and all seven rights, Li has
    // neither password nor all rights.
    operators.operators().append({s("张三"), PasswordHash::hash(s("zs")), s("1111111")});
    operators.operators().append({s("Li"), QString(), s("0100000")});

    auto dialog = open();
    auto* users = child<QListWidget>(*dialog, "lbUsers");
    auto* rights = child<QCheckBox>(*dialog, "cbRight1");
    EXPECT_EQ(users->count(), 2);
    // With nothing selected, the rights boxes and the password and delete buttons are disabled.
    EXPECT_FALSE(rights->isEnabled());
    EXPECT_FALSE(child<QPushButton>(*dialog, "btnChangePassword")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(*dialog, "btnDeleteUser")->isEnabled());

    // A name that is taken, whatever its case, asks again.
    dialogs.answerText(s("li"));
    // "li" clashes with "Li", so an error shows and the name is asked again; 王五 is accepted,
    // giving three dialogs.
    dialogs.answerMessage(Dialogs::Button::Ok);
    dialogs.answerText(s("王五"));
    click(*dialog, "btnAddUser");
    ASSERT_EQ(dialogs.shown().size(), 3);
    EXPECT_EQ(dialogs.shown().at(1).text, s("输入的用户名已存在，请另选一个！"));
    EXPECT_EQ(dialogs.shown().at(1).title, s("错误："));
    EXPECT_EQ(dialogs.shown().at(1).icon, Dialogs::Icon::Error);
    ASSERT_EQ(users->count(), 3);

    // Several selected: the last one's rights are shown, a click writes into the first.
    users->clearSelection();
    users->item(0)->setSelected(true);
    users->item(2)->setSelected(true);
    EXPECT_TRUE(rights->isEnabled());
    EXPECT_FALSE(rights->isChecked());
    click(*dialog, "cbRight2");
    users->clearSelection();
    // 王五 alone gets boxes 1 and 7, giving 1000001.
    users->item(2)->setSelected(true);
    click(*dialog, "cbRight1");
    click(*dialog, "cbRight7");
    dialogs.answerText(s("ww pass"));
    click(*dialog, "btnChangePassword");
    users->clearSelection();
    // Li is removed, leaving 张三 and 王五.
    users->item(1)->setSelected(true);
    click(*dialog, "btnDeleteUser");
    EXPECT_EQ(users->count(), 2);
    EXPECT_EQ(operators.operators().size(), 2); // memory waits for confirmation

    click(*dialog, "btnOK");
    ASSERT_EQ(dialog->result(), QDialog::Accepted);
    const Registry stored(registry.filePath());
    const OperatorList loaded = OperatorList::load(stored);
    ASSERT_EQ(loaded.operators().size(), 2);
    EXPECT_EQ(loaded.operators().at(0).name, s("张三"));
    EXPECT_EQ(loaded.operators().at(0).rights, s("0100000"));
    EXPECT_TRUE(PasswordHash::verify(loaded.operators().at(0).password, s("zs")).matches);
    EXPECT_EQ(loaded.operators().at(1).name, s("王五"));
    EXPECT_EQ(loaded.operators().at(1).rights, s("1000001"));
    EXPECT_TRUE(PasswordHash::verify(loaded.operators().at(1).password, s("ww pass")).matches);
    // With two operators saved, only the keys 用户0 and 用户1 exist.
    EXPECT_FALSE(stored.keyExists(RegistryKeys::operators() + s("\\用户2")));
    // Names and rights are scrambled, passwords hashed.
    const QString second = RegistryKeys::operators() + s("\\用户1");
    EXPECT_NE(stored.readText(second, s("密码"), QString()), s("王五"));
    // The 权力 value is scrambled on disk and unscrambles to 王五's rights.
    EXPECT_EQ(Unscramble(stored.readText(second, s("权力"), QString())), s("1000001"));
    EXPECT_TRUE(PasswordHash::isHash(stored.readText(second, s("用户名"), QString())));
    ASSERT_EQ(operators.operators().size(), 2);
    // Memory holds the same password hash as the file, so loading did not produce a different one.
    EXPECT_EQ(operators.operators().at(1).password, loaded.operators().at(1).password);
    expectNoProblems();
}

TEST_F(TfrmSetTest, TheFirstOperatorComesWithANoticeAndCancelKeepsNothing)
{
    // Baseline bytes that cancelling must leave untouched.
    const QByteArray before = storeMemory();
    auto dialog = open();
    dialogs.answerText(s("admin"));
    dialogs.answerMessage(Dialogs::Button::Ok);
    // The first operator added to an empty list brings an information notice after the name
    // prompt.
    click(*dialog, "btnAddUser");
    ASSERT_TRUE(dialogs.lastShown().has_value());
    EXPECT_EQ(dialogs.lastShown()->text,
              s("多用户设置以后,系统没有默认超级用户,请您自己定义一个超级用户!!否则您将无法管理计算机.切记!!"));
    EXPECT_EQ(dialogs.lastShown()->title, s("请注意"));
    EXPECT_EQ(dialogs.lastShown()->icon, Dialogs::Icon::Information);
    type(*dialog, "edtCafeName", "changed");

    click(*dialog, "btnCancel");
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    // Cancel discards the added operator and the changed café name, and writes nothing.
    EXPECT_TRUE(operators.isEmpty());
    EXPECT_TRUE(settings.cafeName.isEmpty());
    EXPECT_EQ(registryBytes(), before);
    EXPECT_TRUE(autostart.requests().isEmpty());
    expectNoProblems();
}

TEST_F(TfrmSetTest, RunningSessionsAreToldTheyKeepTheirRates)
{
    const QString notice = s("您有计算机正在计费状态，正在计费状态的计算机的费率不能被修改，"
                             "您从现在开始以后上机的用户的费率才使用新设置的费率。");
    // Computers added in one pass remain, so false must run before true: first no notice at all,
    // then exactly one.
    for (const bool running : {false, true}) {
        SCOPED_TRACE(running);
        dialogs.clear();
        if (running) {
            // A computer with a start time counts as running, which brings the notice once,
            // answered with OK.
            core.computers().add(s("PC01")).startTime = s("09:00:00");
            dialogs.answerMessage(Dialogs::Button::Ok);
        }
        auto dialog = open();
        click(*dialog, "btnOK");
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_EQ(dialogs.shownTexts(), running ? QStringList{notice} : QStringList{});
        if (running) {
            EXPECT_EQ(dialogs.lastShown()->title, s("提示"));
            EXPECT_EQ(dialogs.lastShown()->icon, Dialogs::Icon::Information);
        }
        expectNoProblems();
    }
}

TEST(PayOffList, OneUpperCaseNamePerLineAndNoFileWhenEmpty)
{
    test::TempDir dir;
    const QStringList names = {s("PC-01"), s("网吧-02")};
    ASSERT_TRUE(PayOffList::save(dir.path(), names));
    // The second name is expected as exactly the bytes given here, and load reads them back as the
    // same name.
    EXPECT_EQ(dir.read(s("PayOffCom.lst")), QByteArray("PC-01\r\n") + QByteArray("\xcd\xf8\xb0\xc9-02\r\n"));
    EXPECT_EQ(PayOffList::load(dir.path()), names);

    // A file edited by hand: LF line ends, blanks around names, empty lines.
    dir.write(s("PayOffCom.lst"), "PC-01\n\n  PC-02 \r\n");
    EXPECT_EQ(PayOffList::load(dir.path()), (QStringList{s("PC-01"), s("PC-02")}));

    // Saving an empty list removes the file, and saving empty again when no file exists still
    // succeeds.
    ASSERT_TRUE(PayOffList::save(dir.path(), {}));
    EXPECT_FALSE(QFile::exists(dir.filePath(s("PayOffCom.lst"))));
    EXPECT_TRUE(PayOffList::load(dir.path()).isEmpty());
    EXPECT_TRUE(PayOffList::save(dir.path(), {}));
}

} // namespace
