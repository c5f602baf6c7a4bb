/*
 * Builds the server's main window over a real ServerCore whose settings are loaded from a
 * temporary directory, and drives it as an operator would: captions and shortcuts, commands
 * enabled by operator rights and by the selection, the list model's columns, sorting and batched
 * updates, the information panel's bills, view options, the note pad, the start and checkout
 * dialogs, and exporting enrolments. Rows are put straight into the core's ComputerList, usually
 * between beginUpdate and endUpdate, and the window follows them through its model. Modal dialogs
 * are answered by ModalDriver callbacks, and message boxes by answers queued on FakeDialogs before
 * the action that shows them. A few plain tests check ComputerManagerCommands,
 * ComputerListModel::compareNumbers and the splash window without the fixture.
 */
#include "server/ui/TfrmComputerManager.h"

#include "common/AnsiText.h"
#include "common/Clock.h"
#include "common/DateTime.h"
#include "common/net/RoomKeys.h"
#include "common/net/SealedLink.h"
#include "server/core/ServerCore.h"
#include "server/members/MemberCard.h"
#include "server/room/Checkout.h"
#include "server/room/ComputerList.h"
#include "server/shell/ServerMain.h"
#include "server/ui/ComputerListModel.h"
#include "server/ui/ComputerManagerCommands.h"
#include "server/ui/TfrmClientHis.h"
#include "server/ui/TfrmSplash.h"
#include "server/ui/TfrmView.h"
#include "tests/fakes/FakeAutostart.h"
#include "tests/fakes/FakeDataSourceErrorReporter.h"
#include "tests/fakes/FakeDialogs.h"
#include "tests/fakes/FakeHostName.h"
#include "tests/fakes/FakeLauncher.h"
#include "tests/fakes/FakeSessionProgram.h"
#include "tests/fakes/FakeSoundPlayer.h"
#include "tests/fakes/TestClock.h"
#include "tests/server/CardTable.h"
#include "tests/server/CoreFakes.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/TempDir.h"
#include "tests/support/Wait.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace brenvik;

// Google Test uses this overload to show QString values as quoted text in failure messages.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// One row to add through addRows.
struct Row
{
    const char* name;
    const char* sessionType; // empty: idle
    const char* cardId;
    // The network state the row starts in, separate from whether it has a session.
    ComputerState state;
};

class TfrmComputerManagerTest : public ::testing::Test, protected test::CoreFakes
{
protected:
    // The rows are added inside one update, so the model sees a single change rather than one per
    // row.
    void addRows(std::initializer_list<Row> rows)
    {
        computers.beginUpdate();
        for (const Row& row : rows) {
            ComputerEntry& entry = computers.add(QString::fromUtf8(row.name));
            entry.state = row.state;
            // A non-empty session type makes the row running, started at 09:00 on 2026-01-05;
            // against the fixture clock that is 25 hours 35 minutes and 50 seconds ago.
            if (*row.sessionType != '\0') {
                entry.startTime = QStringLiteral("09:00:00");
                entry.sessionType = QString::fromUtf8(row.sessionType);
                // The start is also stored as a formatted day count, which is what fee and
                // used-time calculations are based on.
                entry.setStartStamp(
                    DateTime::formatDayCount(DateTime::toDayCount(QDateTime(QDate(2026, 1, 5), QTime(9, 0)))));
            }
            // The card number is set for idle rows too, although only running ones use it.
            entry.cardId = QString::fromUtf8(row.cardId);
        }
        computers.endUpdate();
    }

    QStringList texts(std::initializer_list<const char*> items)
    {
        QStringList result;
        for (const char* item : items) {
            result.append(QString::fromUtf8(item));
        }
        return result;
    }

    QLabel* label(const char* name) { return window.findChild<QLabel*>(QString::fromUtf8(name)); }
    QTreeView* tree() { return window.findChild<QTreeView*>(QStringLiteral("lvComputers")); }

    // An operator with these rights logs on (change: taking over).
    void logOn(const char* rights, bool change)
    {
        // Each call adds a new operator named after the current count, so repeated logons within
        // one test never reuse an earlier operator's rights.
        core.operators().operators().append(
            {QStringLiteral("op%1").arg(core.operators().operators().size()), QString(), QString::fromUtf8(rights)});
        // Logs on the operator just added, the last index; change marks the logon as taking over
        // from the operator before.
        core.logOn(core.operators().operators().size() - 1, change, false);
    }

    test::TempDir dir;
    // 2026-01-06 10:35:50, the time the information panel's bills and used times are measured
    // against.
    TestClock clock{QDateTime(QDate(2026, 1, 6), QTime(10, 35, 50))};
    FakeDialogs dialogs;
    // Loads the settings and returns the same core, so the window below is built only after they
    // are read; options read once at construction, such as the task menu's visibility, depend on
    // this order.
    static ServerCore& loaded(ServerCore& core)
    {
        core.loadSettings();
        return core;
    }

    // Built from the fake platform around the test clock, with its files kept in the temporary
    // directory.
    ServerCore core{platform(clock), {dir.path(), {}, {}, {}}};
    // A reference to the core's own list, so rows added here are the rows the window shows.
    ComputerList& computers = core.computers();
    // Declared last, so it is built after everything it uses and destroyed before any of it.
    TfrmComputerManager window{loaded(core), {dialogs, launcher}};
};

} // namespace

TEST_F(TfrmComputerManagerTest, ItemsCarryTheirCaptionsAndShortcuts)
{
    struct Item
    {
        const char* name;
        const char* caption;
        QKeySequence shortcut;
    };
    const Item items[] = {
        {"mnuExec", "执行(&E)  ", {}},
        {"T2", "可选项设置(&T)...", {}},
        {"D3", "会员上机详细记录(&D)...", Qt::Key_F7},
        {"mnuMember", "会员管理(&B)...", Qt::Key_F6},
        {"mnuFindMem", "查找会员(&F)...", {}},
        {"mnuLocalLog", "本机日志(&L)...", {}},
        {"mnuComputer", "远程修改信息(&M)", {}},
        {"mnuStat", "显示数据统计界面(&T)...", Qt::Key_F5},
        {"mnuLogin", "操作员换班(&S)...", {}},
        {"mnuDown", "开始计时(&G)...", QKeySequence(Qt::CTRL | Qt::Key_G)},
        {"mnuUp", "结账(&E)...", QKeySequence(Qt::CTRL | Qt::Key_E)},
        {"V1", "客户机历史记录(&V)...", Qt::Key_F9},
        {"E1", "附加费用清单管理(&E)...", Qt::Key_F8},
        {"R2", "附加费用收取记录(&R)...", {}},
        {"O3", "今日收入统计(&O)...", {}},
        {"B2", "营业记录发送给老板(&P)...", {}},
        {"R1", "显示收件箱(&R)...", Qt::Key_F4},
        {"Q1", "常见问题解答(&Q)", {}},
        {"A2", "关于(&A)...", {}},
        {"X1", "退出(&X)", {}},
        {"mnuSendMessage", "发送消息(&M)...", Qt::Key_F3},
        {"mnuLockComputer", "锁定计算机(&L)", {}},
        {"mnuLockServer", "锁定服务端程序(&G)", {}},
        {"mnuBackup", "数据备份(&K)...", {}},
        {"mnuLock", "锁定(&L)", QKeySequence(Qt::CTRL | Qt::Key_L)},
        {"mnuUnlock", "解除锁定(&U)", QKeySequence(Qt::CTRL | Qt::Key_U)},
        {"mnuShutDown", "关闭计算机(&H)", QKeySequence(Qt::CTRL | Qt::Key_H)},
        {"mnuRestart", "重新启动计算机(&R)", QKeySequence(Qt::CTRL | Qt::Key_R)},
        {"mnuCloseAll", "关闭所有程序(&A)", Qt::Key_F12},
        {"mnuHideGames", "隐藏菜单中游戏项目(&G)", Qt::Key_F11},
        {"mnuShowGames", "显示菜单中游戏项目(&I)", {}},
        {"mnuRun", "执行自定义命令(&C)...", QKeySequence(Qt::CTRL | Qt::Key_C)},
        {"mnuTaskList", "查看当前任务列表(&T)...", QKeySequence(Qt::CTRL | Qt::Key_T)},
        {"mnuSend", "发送消息(&S)...", QKeySequence(Qt::CTRL | Qt::Key_S)},
        {"mnuSelAll", "全选(&A)", QKeySequence(Qt::CTRL | Qt::Key_A)},
        {"mnuDelete", "删除(&D)", Qt::Key_Delete},
        {"mnuVirtual", "虚拟计算机(&C)...", {}},
        {"mnuChangeTime", "修改机时(&T)...", {}},
        {"mnuFixedFee", "通宵、定额收费(&O)...", {}},
        {"mnuBootTime", "返回开机时间(&R)...", {}},
        {"mnuHardware", "计算机硬件配置(&H)...", {}},
        {"mnuClean", "远程清理(&P)", {}},
        {"mnuVolume", "远程音量控制(&S)", {}},
    };
    // For each named item the action must exist, with exactly this caption and this shortcut; an
    // empty sequence means no shortcut.
    for (const Item& item : items) {
        SCOPED_TRACE(item.name);
        QAction* action = window.menuItem(QString::fromUtf8(item.name));
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), QString::fromUtf8(item.caption));
        EXPECT_EQ(action->shortcut(), item.shortcut);
    }
    // Every shortcut belongs to one item only, or it would fire nothing.
    QHash<QKeySequence, QString> owners;
    // Only named actions with a shortcut are counted; the first to claim a key is recorded and any
    // later one is reported with both names.
    for (QAction* action : window.findChildren<QAction*>()) {
        if (!action->shortcut().isEmpty() && !action->objectName().isEmpty()) {
            EXPECT_FALSE(owners.contains(action->shortcut()))
                << action->objectName().toStdString() << " and " << owners.value(action->shortcut()).toStdString();
            owners.insert(action->shortcut(), action->objectName());
        }
    }

    const std::pair<const char*, const char*> buttons[] = {
        {"btnUp", "计时"},       {"btnDown", "结账"},          {"btnRefresh", "刷新"},
        {"btnHuanji", "换机"},   {"btnOpr", "操作  "},         {"btnLock", "锁定"},
        {"btnUnlock", "解锁"},   {"btnTask", "任务"},          {"btnRestart", "重启"},
        {"btnShutDown", "关机"}, {"btnSelAll", "全选"},        {"btnVir", "虚拟"},
        {"btnSend", "消息"},     {"btnReceive", "接收"},       {"btnMember", "会员"},
        {"btnStat", "统计"},     {"btnAtt", "附加"},           {"btnHis", "历史"},
        {"btnRec", "记录"},      {"FlatSpeedButton1", "邮件"}, {"btnSet", "设置"},
        {"btnShift", "换班"},    {"btnView", "查看  "},        {"btnMemo", "单击这里查看便签    ↓          "},
    };
    for (const auto& [name, caption] : buttons) {
        SCOPED_TRACE(name);
        // Buttons are found by object name through the window, and their captions keep the
        // trailing spaces some of them have.
        QAbstractButton* btn = window.button(QString::fromUtf8(name));
        ASSERT_NE(btn, nullptr);
        EXPECT_EQ(btn->text(), QString::fromUtf8(caption));
    }
    // The toolbar handle exists but carries no caption of its own.
    EXPECT_NE(window.button(QStringLiteral("btnLong")), nullptr);
    EXPECT_EQ(window.menuItem(QStringLiteral("nothing")), nullptr);

    // The five clean-up items: tags 1 to 5, only 2 and 4 offered.
    QMenu* clean = window.menuItem(QStringLiteral("mnuClean"))->menu();
    // The clean-up submenu holds five items whose data are the tags 1 to 5; only the items with an
    // even tag are visible.
    ASSERT_EQ(clean->actions().size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(clean->actions().at(i)->data().toInt(), i + 1);
        EXPECT_EQ(clean->actions().at(i)->isVisible(), (i + 1) % 2 == 0);
    }
    // The clean-up is not built yet, and says so after its hint.
    EXPECT_EQ(window.menuItem(QStringLiteral("mnuCleanIE"))->toolTip(),
              QStringLiteral("清理IE历史记录：") + ComputerManagerCommands::notAvailableText());
    // Ten volume items, each carrying its level as data; the first is labelled 9 and the last
    // carries 0.
    QMenu* volume = window.menuItem(QStringLiteral("mnuVolume"))->menu();
    ASSERT_EQ(volume->actions().size(), 10);
    EXPECT_EQ(volume->actions().first()->text(), QStringLiteral("9"));
    EXPECT_EQ(volume->actions().first()->data().toInt(), 65535);
    EXPECT_EQ(volume->actions().at(5)->data().toInt(), 26216);
    EXPECT_EQ(volume->actions().last()->data().toInt(), 0);
    // This control-panel item carries the command it runs as its data.
    EXPECT_EQ(window.menuItem(QStringLiteral("mnuCplDesk"))->data().toString(), QStringLiteral("control.exe desk.cpl"));
}

TEST_F(TfrmComputerManagerTest, CaptionAndStatusPanels)
{
    EXPECT_EQ(window.objectName(), QStringLiteral("frmComputerManager"));
    // Before anyone logs on, the title is the edition name alone.
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Quorlix专业版"));
    core.operators().operators().append({QStringLiteral("张三"), QString(), QStringLiteral("1111111")});
    core.logOn(0, false, false);
    // After logon the title ends with the operator's name.
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Brenvik网管软件通用服务端 - 操作员：张三"));

    EXPECT_EQ(window.statusText(0), QStringLiteral("Velmora"));
    window.setStatusText(1, QStringLiteral("有3台计算机在网上"));
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("StatusPanel1"))->text(), QStringLiteral("有3台计算机在网上"));
    EXPECT_EQ(window.statusText(1), QStringLiteral("有3台计算机在网上"));
    EXPECT_NE(window.findChild<QLabel*>(QStringLiteral("StatusPanel4")), nullptr);
    // Asking for a panel that does not exist gives an empty text.
    EXPECT_EQ(window.statusText(5), QString());

    // The shift change is there once an operator has logged on.
    EXPECT_TRUE(window.menuItem(QStringLiteral("mnuLogin"))->isEnabled());
    EXPECT_TRUE(window.button(QStringLiteral("btnShift"))->isEnabled());
}

namespace {

// The controls whose rights are checked below, in the order that the denied lists are expected in.
const char* const RightsCommands[] = {"mnuExec",   "T2",          "btnSet",      "D3",      "btnRec", "mnuMember",
                                      "btnMember", "mnuLocalLog", "mnuComputer", "mnuStat", "btnStat"};

} // namespace

TEST(ComputerManagerCommands, EachRightGrantsItsCommandsOnlyByAPlainOne)
{
    struct Case
    {
        const char* rights;
        QStringList denied;
    };
    const Case cases[] = {
        {"1111111", {}},
        {"1011111", {QStringLiteral("T2"), QStringLiteral("btnSet")}},
        {"0111110", {QStringLiteral("mnuStat"), QStringLiteral("btnStat")}},
        {"1110101", {QStringLiteral("mnuMember"), QStringLiteral("btnMember")}},
        // A short string or another character denies.
        {"11111", {QStringLiteral("mnuStat"), QStringLiteral("btnStat")}},
        {"11x1y11", {QStringLiteral("D3"), QStringLiteral("btnRec"), QStringLiteral("mnuLocalLog")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rights);
        QStringList denied;
        // A control without a command of its own is skipped, so it can never appear among the
        // denied ones.
        for (const char* name : RightsCommands) {
            const QString control = QString::fromUtf8(name);
            const ComputerCommand* command = ComputerManagerCommands::find(control);
            // A right is granted only by the character 1 in its place; 0, another character or a
            // missing place all deny.
            if (command != nullptr && !ComputerManagerCommands::granted(*command, QString::fromUtf8(c.rights))) {
                denied.append(control);
            }
        }
        EXPECT_EQ(denied, c.denied);
    }
}

TEST_F(TfrmComputerManagerTest, TheOperatorsRightsDecideTheCommandsAndTheirMenus)
{
    struct Case
    {
        const char* rights;
        bool change;
        QStringList disabled; // of mnuExec, mnuComputer, T2, btnSet
        bool findMember;      // mnuFindMem shown
    };
    // The rights string's first place governs mnuExec, the second T2 and btnSet, and the sixth
    // mnuComputer, as the cases show.
    const Case cases[] = {
        {"1111111", false, {}, true},
        {"1011111", false, texts({"T2", "btnSet"}), true},
        {"0111110", false, texts({"mnuExec"}), true},
        {"1111100", false, texts({"mnuComputer"}), true},
        // After a change of operator mnuFindMem follows right 4 too.
        {"1100000", true, texts({"mnuComputer"}), false},
        {"0011111", true, texts({"mnuExec", "T2", "btnSet"}), true},
        {"xx1", true, texts({"mnuExec", "mnuComputer", "T2", "btnSet"}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rights);
        // Each case logs on a new operator in the same window, so each case also checks that the
        // previous operator's rights are replaced.
        logOn(c.rights, c.change);
        QStringList disabled;
        for (const char* name : {"mnuExec", "mnuComputer", "T2", "btnSet"}) {
            const QString control = QString::fromUtf8(name);
            QAction* action = window.menuItem(control);
            // A menu item is checked when one has this name; otherwise the button of that name is
            // checked.
            if (!(action != nullptr ? action->isEnabled() : window.button(control)->isEnabled())) {
                disabled.append(control);
            }
        }
        EXPECT_EQ(disabled, c.disabled);
        // Without a change of operator the member search stays visible; after a change it follows
        // the fourth place, hidden for 1100000 and xx1 and shown for 0011111.
        EXPECT_EQ(window.menuItem(QStringLiteral("mnuFindMem"))->isVisible(), c.findMember);
        // Starting sessions is every operator's business.
        EXPECT_TRUE(window.button(QStringLiteral("btnUp"))->isEnabled());
    }
}

TEST_F(TfrmComputerManagerTest, ACommandNotBuiltYetIsDisabledAndSaysSo)
{
    // An empty selection, so selection rules do not decide what is checked below.
    window.selectNames(QStringList());
    int notBuilt = 0;
    for (const ComputerCommand& command : ComputerManagerCommands::all()) {
        for (const QString& control : command.controls) {
            QAction* action = window.menuItem(control);
            // A control that is not an item is looked up as a button.
            QAbstractButton* btn = action == nullptr ? window.button(control) : nullptr;
            SCOPED_TRACE(control.toStdString());
            if (action == nullptr && btn == nullptr) {
                // A link of the information panel: grey text while it cannot be used.
                const QLabel* link = window.findChild<QLabel*>(control);
                // The only other kind of control a command may have is a label link, which must
                // exist.
                ASSERT_NE(link, nullptr);
                EXPECT_EQ(link->isEnabled(), command.built());
                // A built link is real link markup; an unbuilt one is plain grey text.
                EXPECT_EQ(link->text().contains(QStringLiteral("<a ")), command.built()) << link->text().toStdString();
                EXPECT_EQ(link->toolTip().endsWith(ComputerManagerCommands::notAvailableText()), !command.built());
                notBuilt += command.built() ? 0 : 1;
                continue;
            }
            const bool enabled = action != nullptr ? action->isEnabled() : btn->isEnabled();
            const QString tip = action != nullptr ? action->toolTip() : btn->toolTip();
            // An unbuilt command is disabled, and its hint ends with the notice.
            if (!command.built()) {
                ++notBuilt;
                EXPECT_FALSE(enabled);
                EXPECT_TRUE(tip.endsWith(ComputerManagerCommands::notAvailableText())) << tip.toStdString();
            } else {
                // A built command's tooltip is more than the bare notice.
                EXPECT_NE(tip, ComputerManagerCommands::notAvailableText());
            }
        }
    }
    // At least one command must still be unbuilt, so the unbuilt branch is really exercised.
    EXPECT_GT(notBuilt, 0);
    // Every item and button of the window belongs to a command, a submenu or a view option.
    for (QAction* action : window.findChildren<QAction*>()) {
        // Submenus, separators, unnamed actions and the view-option groups are exempt; every other
        // named item must belong to a command.
        if (action->objectName().isEmpty() || action->menu() != nullptr || action->isSeparator() ||
            action->objectName().startsWith(QStringLiteral("mnuView")) ||
            action->objectName().startsWith(QStringLiteral("mnuRefresh")) ||
            action->objectName().startsWith(QStringLiteral("mnuInterface")) ||
            action->objectName().startsWith(QStringLiteral("mnuFont")) || action->objectName() == u"mnuGridLine") {
            continue;
        }
        EXPECT_NE(ComputerManagerCommands::find(action->objectName()), nullptr) << action->objectName().toStdString();
    }
}

TEST_F(TfrmComputerManagerTest, PopupItemsFollowTheSelection)
{
    // An idle row, a running member's row with card M001, and a locked fixed-fee row with no card.
    addRows({{"idle", "", "", ComputerState::Normal},
             {"net", "上网", "M001", ComputerState::Normal},
             {"night", "通宵", "", ComputerState::Locked}});

    // The popup items whose availability is compared case by case.
    const QStringList watched =
        texts({"mnuDown",     "mnuLock",       "mnuSelAll", "mnuCloseAll", "mnuHideGames",  "mnuShowGames",
               "mnuClean",    "mnuCleanIE",    "mnuVolume", "mnuVol5",     "mnuRun",        "mnuSysInfo",
               "mnuTaskList", "mnuChangeTime", "mnuAttach", "mnuReopen",   "mnuViewMember", "mnuRename",
               "mnuGrab",     "mnuFixedFee",   "mnuSend",   "mnuDelete",   "mnuVirtual"});
    struct Case
    {
        QStringList selected;
        QStringList enabled;
        bool task;
    };
    // With several rows selected the items that need one row, such as the task list, rename and
    // grab, drop out, and so do the items that need a session.
    const QStringList severalEnabled =
        texts({"mnuDown", "mnuLock", "mnuSelAll", "mnuCloseAll", "mnuHideGames", "mnuShowGames", "mnuClean",
               "mnuCleanIE", "mnuVolume", "mnuVol5", "mnuRun", "mnuFixedFee", "mnuSend", "mnuDelete", "mnuVirtual"});
    // An idle row gives no time change, attachments, reopen or member view; the fixed-fee row has
    // no card, so it gives no member view either.
    const Case cases[] = {
        {{}, texts({"mnuSelAll", "mnuCloseAll", "mnuHideGames", "mnuShowGames", "mnuClean", "mnuCleanIE"}), false},
        {texts({"idle"}),
         texts({"mnuDown", "mnuLock", "mnuSelAll", "mnuCloseAll", "mnuHideGames", "mnuShowGames", "mnuClean",
                "mnuCleanIE", "mnuVolume", "mnuVol5", "mnuRun", "mnuSysInfo", "mnuTaskList", "mnuRename", "mnuGrab",
                "mnuFixedFee", "mnuSend", "mnuDelete", "mnuVirtual"}),
         true},
        {texts({"net"}),
         texts({"mnuDown",     "mnuLock",       "mnuSelAll", "mnuCloseAll", "mnuHideGames",  "mnuShowGames",
                "mnuClean",    "mnuCleanIE",    "mnuVolume", "mnuVol5",     "mnuRun",        "mnuSysInfo",
                "mnuTaskList", "mnuChangeTime", "mnuAttach", "mnuReopen",   "mnuViewMember", "mnuRename",
                "mnuGrab",     "mnuFixedFee",   "mnuSend",   "mnuDelete",   "mnuVirtual"}),
         true},
        // A fixed-fee session cannot have its time changed.
        {texts({"night"}),
         texts({"mnuDown",    "mnuLock",   "mnuSelAll", "mnuCloseAll", "mnuHideGames", "mnuShowGames", "mnuClean",
                "mnuCleanIE", "mnuVolume", "mnuVol5",   "mnuRun",      "mnuSysInfo",   "mnuTaskList",  "mnuAttach",
                "mnuReopen",  "mnuRename", "mnuGrab",   "mnuFixedFee", "mnuSend",      "mnuDelete",    "mnuVirtual"}),
         true},
        {texts({"idle", "net"}), severalEnabled, false},
        {texts({"idle", "net", "night"}), severalEnabled, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected.join(u',').toStdString());
        // The selection is set and read back by name, in list order.
        window.selectNames(c.selected);
        EXPECT_EQ(window.selectedNames(), c.selected);
        // What the selection allows, whether the command is built yet or not.
        const auto allows = [this](const QString& control) {
            std::vector<const ComputerEntry*> selected;
            // The entries are looked up afresh each time from the names that are selected now.
            for (const QString& name : window.selectedNames()) {
                selected.push_back(computers.find(name));
            }
            return ComputerManagerCommands::allows(*ComputerManagerCommands::find(control), selected);
        };
        QStringList enabled;
        for (const QString& name : watched) {
            const ComputerCommand* command = ComputerManagerCommands::find(name);
            // A submenu goes with its items.
            const QString control =
                command != nullptr ? name : window.menuItem(name)->menu()->actions().constFirst()->objectName();
            if (allows(control)) {
                enabled.append(name);
            }
            // And the window follows what the selection allows for what is built.
            if (command != nullptr && command->built()) {
                // Opening the popup is what makes the window bring its items up to date, so it is
                // simulated before each built item is compared.
                Q_EMIT window.pmOpr()->aboutToShow();
                // For built commands the item's enabled state must equal what the selection
                // allows; unbuilt ones stay disabled whatever the selection.
                EXPECT_EQ(window.menuItem(name)->isEnabled(), allows(name)) << name.toStdString();
            }
        }
        EXPECT_EQ(enabled, c.enabled);
        // The task button needs exactly one selected row, whatever its state.
        EXPECT_EQ(allows(QStringLiteral("btnTask")), c.task);
    }
}

TEST_F(TfrmComputerManagerTest, OptionalCommandsAreShownAsTheSettingsSay)
{
    // The first flag shows the unlock pair and the second the custom command item, as these checks
    // show.
    core.showOptionalCommands(false, true);
    EXPECT_FALSE(window.menuItem(QStringLiteral("mnuUnlock"))->isVisible());
    EXPECT_TRUE(window.button(QStringLiteral("btnUnlock"))->isHidden());
    EXPECT_TRUE(window.menuItem(QStringLiteral("mnuRun"))->isVisible());
    core.showOptionalCommands(true, false);
    EXPECT_TRUE(window.menuItem(QStringLiteral("mnuUnlock"))->isVisible());
    EXPECT_FALSE(window.menuItem(QStringLiteral("mnuRun"))->isVisible());
    // "TaskMenu" is read at the start only.
    EXPECT_TRUE(window.menuItem(QStringLiteral("mnuTaskList"))->isVisible());
    // Changing the options later does not hide the task list or its button, because that setting
    // is read when the window is built.
    EXPECT_FALSE(window.button(QStringLiteral("btnTask"))->isHidden());
}

TEST_F(TfrmComputerManagerTest, TheListShowsTheRowsAndKeepsTheSelectionWhenTheyChange)
{
    addRows({{"pc01", "", "", ComputerState::Normal}, {"pc02", "普通", "", ComputerState::Unreachable}});
    QAbstractItemModel* model = tree()->model();
    ASSERT_EQ(model->rowCount(), 2);
    // Eleven columns, in the order of the captions below.
    ASSERT_EQ(model->columnCount(), 11);
    const char* const captions[] = {"计算机名", "开始计时时间", "费率(请将此栏隐藏)",     "预交押金", "限时",
                                    "会员卡号", "类型",         "内部计时(请将此栏隐藏)", "用时",     "费用",
                                    "备注"};
    for (int column = 0; column < 11; ++column) {
        EXPECT_EQ(model->headerData(column, Qt::Horizontal).toString(), QString::fromUtf8(captions[column]));
        // The two columns whose captions ask to be hidden start hidden.
        EXPECT_EQ(tree()->isColumnHidden(column), column == 2 || column == 7) << column;
    }
    // The deposit and limit columns are aligned to the right, as numbers.
    EXPECT_TRUE(model->index(0, 3).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
    EXPECT_TRUE(model->index(0, 4).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
    EXPECT_EQ(model->index(1, 0).data().toString(), QStringLiteral("pc02"));
    EXPECT_EQ(model->index(1, 6).data().toString(), QStringLiteral("普通"));
    // Ten saved widths, with the hidden rate column's width at 0.
    EXPECT_EQ(window.columnWidths().size(), 10);
    EXPECT_EQ(window.columnWidths().at(2), 0);

    // The information panel's title follows the selected row.
    window.selectNames({QStringLiteral("pc02")});
    EXPECT_EQ(label("lblTitle")->text(), QStringLiteral("pc02"));

    // A new row and a changed one: the selection stays on pc02.
    computers.beginUpdate();
    computers.add(QStringLiteral("vCom1"));
    computers.find(QStringLiteral("pc02"))->feeText = QStringLiteral("4.5");
    // The state is changed inside the same update, so the new row, the fee and the lock arrive
    // together.
    computers.setState(*computers.find(QStringLiteral("pc02")), ComputerState::Locked);
    computers.endUpdate();
    EXPECT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->index(2, 0).data().toString(), QStringLiteral("vCom1"));
    EXPECT_EQ(model->index(1, 9).data().toString(), QStringLiteral("4.5"));
    // The selection is kept by name, so it stays on pc02 even though rows were added around it.
    EXPECT_EQ(window.selectedNames(), QStringList{QStringLiteral("pc02")});
    // The panel describes the state after the update.
    EXPECT_EQ(label("lblState")->text(), QStringLiteral("计算机已经被锁定"));
    // Each state has a picture of its own.
    const auto image = [&](int row) {
        return model->index(row, 0).data(Qt::DecorationRole).value<QIcon>().pixmap(16).toImage();
    };
    // Now the rows are Normal, Locked and Unreachable, one each, so all three pictures are
    // compared with each other.
    computers.setState(*computers.find(QStringLiteral("vCom1")), ComputerState::Unreachable);
    EXPECT_NE(image(0), image(1));
    EXPECT_NE(image(0), image(2));
    EXPECT_NE(image(1), image(2));

    // Rows removed: the selection stays with the rows that are left.
    window.selectNames(texts({"pc01", "vCom1"}));
    // Removing pc01 drops it from the selection and leaves the row that is still there.
    computers.removeAt(0);
    EXPECT_EQ(model->rowCount(), 2);
    EXPECT_EQ(window.selectedNames(), texts({"vCom1"}));
    EXPECT_EQ(label("lblTitle")->text(), QStringLiteral("vCom1"));
    computers.clear();
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_TRUE(window.selectedNames().isEmpty());
    // With no rows left the selection is empty and the panel returns to its general title.
    EXPECT_EQ(label("lblTitle")->text(), QStringLiteral("机房管理界面"));
    addRows({{"pc01", "", "", ComputerState::Normal},
             {"pc02", "", "", ComputerState::Normal},
             {"vCom1", "", "", ComputerState::Normal}});

    // Select all, from the toolbar and from the popup's shortcut.
    window.button(QStringLiteral("btnSelAll"))->click();
    EXPECT_EQ(window.selectedNames(), texts({"pc01", "pc02", "vCom1"}));
    window.selectNames({});
    // The popup's select-all item works even though its popup is never shown.
    window.menuItem(QStringLiteral("mnuSelAll"))->trigger();
    EXPECT_EQ(window.selectedNames().size(), 3);
}

TEST_F(TfrmComputerManagerTest, EachControlOfACommandRunsItsHandler)
{
    addRows({{"pc01", "", "", ComputerState::Normal}, {"pc02", "", "", ComputerState::Normal}});
    // The window has to be shown and exposed before mouse clicks and key presses reach it.
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QSignalSpy settings(&window, &TfrmComputerManager::settingsRequested);
    QSignalSpy locks(&window, &TfrmComputerManager::lockCounterRequested);

    // The menu item and the button of the settings.
    window.menuItem(QStringLiteral("T2"))->trigger();
    QTest::mouseClick(window.button(QStringLiteral("btnSet")), Qt::LeftButton);
    window.menuItem(QStringLiteral("mnuLockComputer"))->trigger();
    // The menu item and the button both ask for the settings.
    EXPECT_EQ(settings.size(), 2);
    EXPECT_EQ(locks.size(), 1);

    // Both refreshes mark the rows and count them in status panel 2.
    QTest::mouseClick(window.button(QStringLiteral("btnRefresh")), Qt::LeftButton);
    // A refresh marks every row Unreachable until it replies, and counts the rows in status panel
    // 2.
    EXPECT_EQ(window.statusText(2), QStringLiteral("计算机共 2 台, 其中 0 台正在计费, 剩余 2 台"));
    EXPECT_EQ(computers.find(QStringLiteral("pc01"))->state, ComputerState::Unreachable);
    // pc01 is set back to Normal so that the link's own refresh can be seen.
    computers.setState(*computers.find(QStringLiteral("pc01")), ComputerState::Normal);
    // The information panel's first link starts the same refresh as the button.
    Q_EMIT label("lblLink1")->linkActivated(QStringLiteral("lblLink1"));
    EXPECT_EQ(computers.find(QStringLiteral("pc01"))->state, ComputerState::Unreachable);

    // Shortcuts work from the list, popup-only items included.
    window.activateWindow();
    // Shortcuts only reach an active window whose list has the focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    tree()->setFocus();
    window.selectNames({QStringLiteral("pc01")});
    dialogs.answerMessage(Dialogs::Button::No);
    // Delete, a popup-only shortcut, asks before removing anything; with No both rows stay.
    QTest::keyClick(tree(), Qt::Key_Delete);
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown().last().text, QStringLiteral("是否真要删除选中计算机?"));
    EXPECT_EQ(computers.count(), 2);

    // A command not built yet does nothing, from its shortcut either.
    QTest::keyClick(tree(), Qt::Key_L, Qt::ControlModifier);
    // Ctrl+L belongs to the unbuilt lock command, so it shows no dialog.
    EXPECT_EQ(dialogs.shown().size(), 1);
}

TEST_F(TfrmComputerManagerTest, TheIncomeSummaryIsKeptAndTheClientHistoryOpensModallyForEachUse)
{
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.menuItem(QStringLiteral("O3"))->trigger();
    // The income summary opens in the window's own view, which stays and shows its period.
    EXPECT_TRUE(window.viewWindow().isVisible());
    EXPECT_TRUE(window.viewWindow().periodShown());
    // Only one problem is reported: no data source is open in this fixture.
    EXPECT_EQ(dataErrors.reports().size(), 1) << "no data source opened here: its summary says so";

    int opened = 0;
    const auto close = [&](QWidget* modal) {
        EXPECT_EQ(modal->windowTitle(), QStringLiteral("客户机历史记录查看器"));
        ++opened;
        QTest::keyClick(modal, Qt::Key_Escape);
    };
    // One callback for each of the two openings, the menu item and the button.
    test::ModalDriver driver({close, close});
    window.menuItem(QStringLiteral("V1"))->trigger();
    QTest::mouseClick(window.button(QStringLiteral("btnHis")), Qt::LeftButton);
    EXPECT_TRUE(driver.finished());
    EXPECT_EQ(opened, 2);
    // The viewer is a child only while it is open; each is deleted once closed.
    EXPECT_TRUE(window.findChildren<TfrmClientHis*>().isEmpty()) << "each one is gone once closed";
}

TEST_F(TfrmComputerManagerTest, TheCloseGuardDecides)
{
    window.show();
    bool allow = false;
    int asked = 0;
    // The guard is asked on every attempt to close, and the window closes only when it returns
    // true.
    window.setCloseGuard([&] {
        ++asked;
        return allow;
    });
    // Refused: close() reports false and the window stays shown.
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    // "退出(&X)" goes through the same guard.
    window.menuItem(QStringLiteral("X1"))->trigger();
    EXPECT_TRUE(window.isVisible());
    // The menu exit and the direct close each asked once.
    EXPECT_EQ(asked, 2);
    allow = true;
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.isVisible());
}

TEST_F(TfrmComputerManagerTest, TheInformationPanelDescribesTheSelection)
{
    EXPECT_EQ(label("lblTitle")->text(), QStringLiteral("机房管理界面"));
    // With no rows, the help text is the general one.
    EXPECT_TRUE(label("lblHelp")->text().endsWith(QStringLiteral("这样不用安装客户端就可以计费操作。")));
    EXPECT_EQ(label("lblPrompt")->text(), QStringLiteral("请选择要操作的计算机"));

    test::CardTable cards;
    test::CardRow card;
    card.card = QStringLiteral("M001");
    // 205000 counts show as 20.5 on the card, ten thousand to a yuan.
    card.remain = Money::fromCount(205000);
    // 125 minutes, shown as 2 hours 5 minutes.
    card.jishi = 125;
    card.vail = QDateTime(QDate(2026, 12, 31), QTime(0, 0));
    cards.add(card);
    // The core reads member cards from this table while the panel is built.
    core.memberCards().setDatabase(&cards.database());
    addRows({{"pc01", "", "", ComputerState::Unreachable},
             {"pc02", "上网", "M001", ComputerState::Normal},
             {"pc03", "普通", "", ComputerState::Normal}});
    computers.find(QStringLiteral("pc02"))->setRateSpec(QStringLiteral("0,6,480,6,1200,6"));
    computers.find(QStringLiteral("pc03"))->setRateSpec(QStringLiteral("0,3,480,3,1200,3"));
    // pc02's add-on bill in the room directory, in the ANSI encoding with CRLF line ends; the
    // panel shows it as 3 yuan.
    dir.write(QStringLiteral("pc02.att"), AnsiText::encode(QStringLiteral("可乐\r\n3\r\n1\r\n3\r\n")));
    // Rows added outside the window need an explicit update of the panel for its help text to
    // count them.
    window.updateInfoPanel();
    EXPECT_EQ(
        label("lblHelp")->text(),
        QStringLiteral(
            "右边的所显示的是所有在同一个网络中并且安装了客户端的所有计算机；您可以通过单击列表上面的标题进行排序。"
            "您可以进行多选，单击鼠标右键可以有更多的操作。现在有3计算机可以供操作。"));

    window.selectNames({QStringLiteral("pc01")});
    EXPECT_EQ(label("lblTitle")->text(), QStringLiteral("pc01"));
    EXPECT_EQ(label("lblState")->text(),
              QStringLiteral("无法连通该机,请检查他是否已经被关闭,请试着刷新一下计算机列表,看是否能找到."));
    // An unreachable row offers the refresh link and no bill.
    EXPECT_FALSE(label("lblLink1")->isHidden());
    EXPECT_EQ(label("lblSession")->text(), QStringLiteral("该机正在待机状态"));
    EXPECT_TRUE(label("lblLink2")->isHidden());
    EXPECT_TRUE(label("lblDetail")->isHidden());

    window.selectNames({QStringLiteral("pc02")});
    EXPECT_EQ(label("lblState")->text(), QStringLiteral("该机工作正常"));
    EXPECT_TRUE(label("lblLink1")->isHidden());
    EXPECT_EQ(label("lblSession")->text(), QStringLiteral("该机正在计费状态"));
    EXPECT_FALSE(label("lblLink2")->isHidden());
    // Started 2026-01-05 09:00: one day, one hour and 35 minutes ago, at 6
    // yuan an hour, and a cola.
    EXPECT_EQ(label("lblDetail")->text(),
              QStringLiteral("总共25小时35分钟, \n上机费用:153.5元\n附加费3元\n\n共156.5元"
                             "\n\n◇以下是会员卡信息:\n  有效期到:2026-12-31\n  剩余机时:2小时5分钟\n"
                             "  卡上余额:20.5\n  状    态:正常\n  备    注: "))
        << label("lblDetail")->text().toStdString();

    // Several: only rows with a session count.
    window.selectNames(texts({"pc01", "pc02", "pc03"}));
    EXPECT_EQ(label("lblTitle")->text(), QStringLiteral("3个被选计算机"));
    // 156.5 for pc02 and 77 for pc03 make 233.5; pc01 has no session and adds nothing.
    EXPECT_EQ(label("lblDetail")->text(), QStringLiteral("3台电脑，总计233.5元"));
    // With several rows selected, the third and fourth links are offered.
    EXPECT_FALSE(label("lblLink3")->isHidden());
    EXPECT_FALSE(label("lblLink4")->isHidden());

    // A bill that cannot be read is named, never added as 0.
    dir.write(QStringLiteral("pc03.att"), AnsiText::encode(QStringLiteral("可乐\r\n2\r\n1\r\n两元\r\n")));
    window.updateInfoPanel();
    // The words 两元 in the price place cannot be read as a number, so the total is replaced by the
    // reason and the file's computer is named.
    EXPECT_TRUE(label("lblDetail")
                    ->text()
                    .startsWith(QStringLiteral("3台电脑，总计无法计算：计算机“pc03”的附加费用无法读取：")))
        << label("lblDetail")->text().toStdString();
    window.selectNames({QStringLiteral("pc03")});
    // The time fee of 77 is still shown; only the add-on and the total cannot be worked out.
    EXPECT_TRUE(
        label("lblDetail")
            ->text()
            .startsWith(QStringLiteral(
                "总共25小时35分钟, \n上机费用:77元\n附加费无法计算\n\n共无法计算\n计算机“pc03”的附加费用无法读取：")))
        << label("lblDetail")->text().toStdString();
}

TEST_F(TfrmComputerManagerTest, ViewOptionsApplyAtOnceAndAreAnnounced)
{
    addRows({{"pc01", "", "", ComputerState::Normal}});
    window.show();
    // The spy counts every announcement made from here on; each change that an operator makes is
    // announced once.
    QSignalSpy changed(&window, &TfrmComputerManager::viewOptionsChanged);
    auto* views = window.findChild<QStackedWidget*>(QStringLiteral("pnlList"));
    auto* icons = window.findChild<QListView*>(QStringLiteral("lvComputersIcons"));
    // The details tree shows first.
    EXPECT_EQ(views->currentWidget(), tree());
    EXPECT_TRUE(window.menuItem(QStringLiteral("mnuViewDetails"))->isChecked());

    window.menuItem(QStringLiteral("mnuViewLarge"))->trigger();
    EXPECT_EQ(views->currentWidget(), icons);
    // The icon view is a second view over the same rows; large icons and list differ only in its
    // mode.
    EXPECT_EQ(icons->viewMode(), QListView::IconMode);
    EXPECT_FALSE(window.menuItem(QStringLiteral("mnuViewDetails"))->isChecked());
    window.menuItem(QStringLiteral("mnuViewList"))->trigger();
    EXPECT_EQ(icons->viewMode(), QListView::ListMode);
    // Both views share one selection.
    window.selectNames({QStringLiteral("pc01")});
    // A selection made by name shows in the icon view too, because the two views share one
    // selection.
    EXPECT_TRUE(icons->selectionModel()->isSelected(icons->model()->index(0, 0)));

    window.menuItem(QStringLiteral("mnuGridLine"))->trigger();
    window.menuItem(QStringLiteral("mnuRefresh5"))->trigger();
    window.menuItem(QStringLiteral("mnuFontHuge"))->trigger();
    EXPECT_EQ(tree()->font().pointSize(), 14);
    auto* timer = window.findChild<QTimer*>(QStringLiteral("RefreshTimer"));
    EXPECT_TRUE(timer->isActive());
    // The five-minute refresh item runs the timer every 300,000 ms.
    EXPECT_EQ(timer->interval(), 300000);
    EXPECT_EQ(window.refreshInterval(), 300000);

    // Simple mode: short toolbar without the six extra buttons.
    window.menuItem(QStringLiteral("mnuInterface0"))->trigger();
    for (const char* name : {"btnMember", "btnStat", "btnAtt", "btnHis", "btnRec", "btnSet"}) {
        // Simple mode hides these six buttons but keeps the shift change.
        EXPECT_TRUE(window.button(QString::fromUtf8(name))->isHidden()) << name;
    }
    EXPECT_FALSE(window.button(QStringLiteral("btnShift"))->isHidden());
    EXPECT_EQ(window.button(QStringLiteral("btnUp"))->height(), 41);
    // Advanced mode: tall toolbar, everything shown.
    window.menuItem(QStringLiteral("mnuInterface2"))->trigger();
    EXPECT_FALSE(window.button(QStringLiteral("btnMember"))->isHidden());
    EXPECT_EQ(window.button(QStringLiteral("btnUp"))->height(), 89);
    // The toolbar panel is 5 pixels taller than its buttons in both heights, 94 against 89 and 46
    // against 41.
    EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("pnlToolbar"))->height(), 94);
    // The handle toggles the height alone.
    QTest::mouseClick(window.button(QStringLiteral("btnLong")), Qt::LeftButton);
    // The handle changes only the height; the buttons that are shown stay shown.
    EXPECT_EQ(window.toolbarButtonHeight(), 41);
    EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("pnlToolbar"))->height(), 46);
    // Eight announcements: large, list, grid lines, the five-minute refresh, huge font, the two
    // interface modes and the handle.
    EXPECT_EQ(changed.size(), 8);

    const ComputerViewOptions expected{1, true, 3, 2, 3, false};
    EXPECT_EQ(window.viewOptions(), expected);

    // Restoring options checks their items and announces nothing.
    window.setViewOptions({4, false, 1, 1, 2, true});
    // The restored choices check their items as a click would, but announce nothing.
    EXPECT_TRUE(window.menuItem(QStringLiteral("mnuViewDetails"))->isChecked());
    EXPECT_TRUE(window.menuItem(QStringLiteral("mnuRefreshAuto"))->isChecked());
    EXPECT_TRUE(window.menuItem(QStringLiteral("mnuInterface1"))->isChecked());
    EXPECT_TRUE(window.menuItem(QStringLiteral("mnuFontBig"))->isChecked());
    EXPECT_FALSE(window.menuItem(QStringLiteral("mnuGridLine"))->isChecked());
    // The automatic refresh choice leaves the timer stopped.
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(window.toolbarButtonHeight(), 89);
    EXPECT_EQ(changed.size(), 8);
}

TEST_F(TfrmComputerManagerTest, TheNotePadSlidesInAndOut)
{
    window.show();
    // Text set by code does not count as modified.
    window.setMemoText(QStringLiteral("明天交电费"));
    EXPECT_EQ(window.memoText(), QStringLiteral("明天交电费"));
    EXPECT_FALSE(window.memoModified());
    auto* pad = window.findChild<QWidget*>(QStringLiteral("pnlMemo"));
    EXPECT_FALSE(window.memoShown());
    EXPECT_TRUE(pad->isHidden());

    // A step small enough that sliding out takes several timer ticks.
    window.setSlideStep(40);
    window.button(QStringLiteral("btnMemo"))->click();
    // The pad counts as shown at once, while it is still sliding.
    EXPECT_TRUE(window.memoShown());
    // It slides: not out at once, but out in the end.
    EXPECT_LT(pad->maximumHeight(), 100);
    // The wait runs the event loop until the pad is fully out.
    EXPECT_TRUE(test::waitUntil([&] { return pad->isVisible() && pad->maximumHeight() > 100; }));

    QTest::keyClicks(window.findChild<QPlainTextEdit*>(QStringLiteral("memo")), QStringLiteral("x"));
    // Typing marks the memo modified, so it has unsaved changes.
    EXPECT_TRUE(window.memoModified());

    window.button(QStringLiteral("btnMemo"))->click();
    EXPECT_FALSE(window.memoShown());
    // Sliding back ends with the pad hidden.
    EXPECT_TRUE(test::waitUntil([&] { return pad->isHidden(); }));
}

TEST(TfrmSplash, ShowsEachStepAtOnce)
{
    TfrmSplash splash;
    EXPECT_EQ(splash.objectName(), QStringLiteral("frmSplash"));
    // The splash has no frame and stays above other windows.
    EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(splash.windowFlags() & Qt::WindowStaysOnTopHint);
    splash.show();
    auto* step = splash.findChild<QLabel*>(QStringLiteral("Label3"));
    ASSERT_NE(step, nullptr);
    for (const QString& text : {QStringLiteral("正在初始化界面……"), QStringLiteral("正在连接数据库，请稍等……"),
                                QStringLiteral("正在初始化插件，即将完成……")}) {
        // Each step is shown as soon as it is set, with no event loop in between.
        splash.setStep(text);
        EXPECT_EQ(step->text(), text);
        EXPECT_EQ(splash.step(), text);
    }
    bool found = false;
    for (QLabel* label : splash.findChildren<QLabel*>()) {
        // The product caption is somewhere among the splash's labels.
        found = found || label->text() == u"Brenvik网管软件服务器端";
    }
    EXPECT_TRUE(found);
}

TEST_F(TfrmComputerManagerTest, TheStartDialogOpensForTheRowsItIsAskedFor)
{
    addRows({{"pc01", "", "", ComputerState::Normal},
             {"pc02", "上网", "", ComputerState::Normal},
             {"pc03", "", "", ComputerState::Unreachable}});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    int opened = 0;
    // Confirms the start dialog with its first button and counts the openings.
    const auto confirm = [&opened](QWidget* modal) {
        ++opened;
        EXPECT_EQ(modal->windowTitle(), QStringLiteral("开始计时"));
        QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);
    };

    // A double click on an idle row starts it (on a running row it checks
    // it out, below), and on empty space nothing.
    const auto doubleClick = [&](int row) {
        // A plain click first selects the row, as the press of a real double click would.
        const QPoint at = tree()->visualRect(tree()->model()->index(row, 0)).center();
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, {}, at);
    };
    {
        test::ModalDriver driver({confirm});
        doubleClick(0);
        const QRect last = tree()->visualRect(tree()->model()->index(2, 0));
        // 60 pixels below the last row is empty space; a double click there opens nothing, so the
        // driver's single answer is used by the first row alone.
        QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, {}, QPoint(last.center().x(), last.bottom() + 60));
        EXPECT_TRUE(driver.finished());
    }
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(computers.find(QStringLiteral("pc01"))->inSession());
    // An unreachable idle row is not started by the double click on another row.
    EXPECT_FALSE(computers.find(QStringLiteral("pc03"))->inSession());

    // The toolbar starts the selected rows.
    window.selectNames(texts({"pc03"}));
    {
        test::ModalDriver driver({confirm});
        // The toolbar starts the selected row even while it is unreachable.
        QTest::mouseClick(window.button(QStringLiteral("btnUp")), Qt::LeftButton);
        EXPECT_TRUE(driver.finished());
    }
    EXPECT_EQ(opened, 2);
    EXPECT_TRUE(computers.find(QStringLiteral("pc03"))->inSession());
}

TEST_F(TfrmComputerManagerTest, CheckoutOpensForRunningRowsOneAfterTheOther)
{
    addRows({{"pc01", "", "", ComputerState::Normal},
             {"pc02", "上网", "", ComputerState::Normal},
             {"pc03", "普通", "", ComputerState::Normal}});
    for (const char* name : {"pc02", "pc03"}) {
        // Both running rows get a rate, so their checkout dialogs can work out a bill.
        computers.find(QString::fromUtf8(name))->setRateSpec(QStringLiteral("0,3,480,3,1200,4"));
    }
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QStringList shown;
    // Records the computer-name line of each checkout dialog and cancels it.
    const auto cancel = [&shown](QWidget* modal) {
        EXPECT_EQ(modal->windowTitle(), QStringLiteral("结束计时"));
        shown << modal->findChild<QLabel*>(QStringLiteral("Label12"))->text();
        QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("Button2")), Qt::LeftButton);
    };

    // A selection with an idle row is refused as a whole.
    window.selectNames(texts({"pc01", "pc02"}));
    // The refusal is a message box answered with OK, shown before any checkout dialog.
    dialogs.answerMessage(Dialogs::Button::Ok);
    QTest::mouseClick(window.button(QStringLiteral("btnDown")), Qt::LeftButton);
    ASSERT_TRUE(dialogs.lastShown());
    EXPECT_EQ(dialogs.lastShown()->text, QStringLiteral("你选择的计算机\"pc01\"没有人使用，请另选计算机。"));
    EXPECT_EQ(dialogs.lastShown()->title, QStringLiteral("Mimbo告诉你"));
    EXPECT_TRUE(shown.isEmpty());

    // Running rows come one after the other, in list order.
    window.selectNames(texts({"pc03", "pc02"}));
    {
        test::ModalDriver driver({cancel, cancel});
        // The rows are selected as pc03, pc02 but come out in list order, pc02 first.
        window.menuItem(QStringLiteral("mnuUp"))->trigger();
        EXPECT_TRUE(driver.finished());
    }
    EXPECT_EQ(shown, texts({"计算机名：pc02", "计算机名：pc03"}));

    // A double click on a running row; meanwhile the core asks for another
    // checkout (a member left at pc02), which opens once the first is done.
    {
        const auto askThenCancel = [&](QWidget* modal) {
            // The request is made while the first dialog is still open.
            core.checkout().wantDialog(QStringLiteral("pc02"));
            QTest::qWait(50);
            // 50 ms later the first dialog is still the active modal; the second waits for it to
            // close.
            EXPECT_EQ(QApplication::activeModalWidget(), modal) << "one checkout dialog at a time";
            cancel(modal);
        };
        test::ModalDriver driver({askThenCancel, cancel});
        // Row 2 is pc03, which is running.
        const QPoint at = tree()->visualRect(tree()->model()->index(2, 0)).center();
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, {}, at);
        EXPECT_TRUE(test::waitUntil([&] { return driver.finished(); }));
    }
    // The double-clicked row comes first and the requested one second.
    EXPECT_EQ(shown.mid(2), texts({"计算机名：pc03", "计算机名：pc02"}));
    // Every dialog was cancelled, so pc02 is still in its session.
    EXPECT_TRUE(computers.find(QStringLiteral("pc02"))->inSession());
    EXPECT_TRUE(dialogs.problems().isEmpty()) << dialogs.problems().join(u'\n').toStdString();
}

TEST(ComputerListModelTest, NumbersSortLargestFirstWithTheirOwnRulesForEmptyAndClose)
{
    struct Case
    {
        const char* first;
        const char* second;
        int sign; // of the answer: -1 the first comes first
    };
    const Case cases[] = {
        {"20", "5", -1},
        {"5", "20", 1},
        {"100", "99", -1},
        // An empty first value is equal to anything; an empty second puts
        // the first after it.
        {"", "5", 0},
        {"", "", 0},
        {"5", "", 1},
        {"0", "", 1},
        // Not a number counts as empty.
        {"abc", "5", 0},
        {"5", "abc", 1},
        // The difference is rounded, halves to even.
        {"5.4", "5", 0},
        {"5", "5.4", 0},
        {"5.5", "5", 0},
        {"5.6", "5", -1},
        {"6.5", "5", -1},
        {"2.5", "0", -1},
        {"0", "0.5", 0},
        {"0", "1.5", 1},
        {" 12 ", "3", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " / " + c.second);
        // Only the sign of the answer matters; negative puts the first value first, so larger
        // numbers sort earlier.
        const int answer = ComputerListModel::compareNumbers(QString::fromUtf8(c.first), QString::fromUtf8(c.second));
        // Worked examples: 5.6 minus 5 is 0.6, which rounds to 1; 5.5 minus 5 is 0.5, which rounds
        // to the even 0; 0 minus 1.5 is -1.5, which rounds to -2, so 0.5 counts as equal to 0 but
        // 1.5 does not.
        EXPECT_EQ((answer > 0) - (answer < 0), c.sign);
    }
}

TEST_F(TfrmComputerManagerTest, AClickOnAHeaderSortsTheList)
{
    const QLocale before;
    // Name sorting follows the default locale, so it is set for this test.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    struct Restore
    {
        QLocale locale;
        // Put back when the test leaves the scope, even through a failed ASSERT.
        ~Restore() { QLocale::setDefault(locale); }
    } restore{before};

    const auto addRow = [&](const char* name, const char* deposit, const char* limit) {
        ComputerEntry& row = computers.add(QString::fromUtf8(name));
        row.setDeposit(QString::fromUtf8(deposit));
        row.setLimitMinutes(QString::fromUtf8(limit));
    };
    computers.beginUpdate();
    addRow("王五", "5", "60");
    addRow("张三", "20", "");
    addRow("李四", "12.5", "120");
    addRow("赵六", "20.3", "30");
    computers.endUpdate();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The selection is checked after each sort to stay on the same row.
    window.selectNames({QStringLiteral("李四")});

    // The order of the core's list itself; sorting reorders the rows, not just the view.
    const auto order = [&] {
        QStringList names;
        for (int i = 0; i < computers.count(); ++i) {
            names.append(computers.at(i).name);
        }
        return names;
    };
    const auto shown = [&] {
        QStringList names;
        for (int row = 0; row < tree()->model()->rowCount(); ++row) {
            names.append(tree()->model()->index(row, 0).data().toString());
        }
        return names;
    };
    QHeaderView* header = tree()->header();
    // Clicks the middle of the column's header, as an operator would.
    const auto clickHeader = [&](int column) {
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    };

    // Largest deposit first: 20 before 5; 20 and 20.3 are equal and keep
    // their order.
    clickHeader(ComputerListModel::Deposit);
    // 20 and 20.3 differ by 0.3, which rounds to 0, so they count as equal and keep their order;
    // the sort must therefore be stable.
    EXPECT_EQ(window.sortColumn(), ComputerListModel::Deposit);
    EXPECT_EQ(order(), texts({"张三", "赵六", "李四", "王五"}));
    EXPECT_EQ(shown(), order());
    EXPECT_EQ(window.selectedNames(), texts({"李四"}));

    // The time limit the same way; the row without one is equal to those
    // compared with it when it comes first.
    clickHeader(ComputerListModel::LimitMinutes);
    EXPECT_EQ(order(), texts({"张三", "李四", "王五", "赵六"}));

    // Names as text by the locale: pinyin order, not code points.
    clickHeader(ComputerListModel::Name);
    // Pinyin order: li, wang, zhang, zhao.
    EXPECT_EQ(window.sortColumn(), ComputerListModel::Name);
    EXPECT_EQ(order(), texts({"李四", "王五", "张三", "赵六"}));
    EXPECT_EQ(shown(), order());
    EXPECT_EQ(window.selectedNames(), texts({"李四"}));
}

TEST_F(TfrmComputerManagerTest, ARoomOfRepliesIsShownInOneUpdate)
{
    computers.beginUpdate();
    for (int i = 1; i <= 200; ++i) {
        // 200 rows, PC001 to PC200, all Unreachable.
        computers.add(QStringLiteral("PC%1").arg(i, 3, 10, QLatin1Char('0'))).state = ComputerState::Unreachable;
    }
    computers.endUpdate();
    window.selectNames({QStringLiteral("PC150")});
    QAbstractItemModel* model = tree()->model();
    QSignalSpy changedRows(model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);

    // Each reply changes one row, as the network does.
    for (int i = 0; i < computers.count(); ++i) {
        // Each state is set on its own, 200 changes in all; even indexes become Normal and odd
        // ones Locked.
        computers.setState(computers.at(i), i % 2 == 0 ? ComputerState::Normal : ComputerState::Locked);
    }
    EXPECT_TRUE(test::waitUntil([&] { return !changedRows.isEmpty(); }));
    // The wait continues a little after the first signal to make sure that no second one follows.
    test::pump(20);
    // All 200 changes arrive in one dataChanged, without a reset, so the selection and the view
    // are kept.
    EXPECT_EQ(changedRows.size(), 1);
    EXPECT_TRUE(reset.isEmpty());
    EXPECT_EQ(label("lblTitle")->text(), QStringLiteral("PC150"));
    // PC150 is index 149, odd, so it is Locked.
    EXPECT_EQ(label("lblState")->text(), QStringLiteral("计算机已经被锁定"));

    // Rows that come or go are shown at once.
    computers.add(QStringLiteral("vCom1"));
    // A new row is not batched: the model has it at once.
    EXPECT_EQ(model->rowCount(), 201);
}

TEST_F(TfrmComputerManagerTest, ASessionThatCannotBeBilledIsMarkedAndTheModelStaysConsistent)
{
    // A broken model would abort the run here rather than pass quietly.
    QAbstractItemModelTester tester(tree()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    addRows({{"pc01", "普通", "", ComputerState::Normal}, {"pc02", "普通", "", ComputerState::Normal}});
    computers.find(QStringLiteral("pc01"))->setRateSpec(QStringLiteral("0,3,480,3,1200,4"));
    // A rate too short to be read, so pc02's fee cannot be worked out.
    computers.find(QStringLiteral("pc02"))->setRateSpec(QStringLiteral("0,3,480"));
    // Marks the list as changed, so the model recalculates the rows' bills.
    computers.touch();
    // Sorting by name puts pc01 first, so the indexes below are known.
    window.sortByColumn(0);
    QCoreApplication::processEvents();
    // Gives the batched update time to reach the model.
    QTest::qWait(50);

    const QAbstractItemModel* model = tree()->model();
    const QModelIndex good = model->index(0, 0);
    const QModelIndex bad = model->index(1, 0);
    ASSERT_EQ(good.data().toString(), QStringLiteral("pc01"));
    EXPECT_FALSE(good.data(Qt::ForegroundRole).isValid());
    EXPECT_FALSE(good.data(Qt::ToolTipRole).isValid());
    // The row that cannot be billed is drawn in red, and its tooltip gives the reason; the good
    // row has neither.
    EXPECT_EQ(bad.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_EQ(bad.data(Qt::ToolTipRole).toString(), QStringLiteral("计算机“pc02”的上机费用无法计算：费率无法读取。"));
}

TEST_F(TfrmComputerManagerTest, APcsEnrolmentIsExportedAndRevokedFromItsPopupMenu)
{
    addRows({{"PC01", "", "", ComputerState::Normal}, {"PC02", "上网", "", ComputerState::Normal}});
    // A logon with every right, the settings right included.
    logOn("1111111", false);
    window.selectNames({QStringLiteral("PC01")});
    QAction* exportItem = window.menuItem(QStringLiteral("mnuExportEnrolment"));
    QAction* revokeItem = window.menuItem(QStringLiteral("mnuRevokeEnrolment"));
    ASSERT_NE(exportItem, nullptr);
    ASSERT_NE(revokeItem, nullptr);
    EXPECT_TRUE(exportItem->isEnabled());

    const QString file = dir.filePath(QStringLiteral("PC01.enrol"));
    // Queued answers are used in order: first the file to save, then the message that follows the
    // export.
    dialogs.answerText(file);
    dialogs.answerMessage(Dialogs::Button::Ok); // where to take it
    exportItem->trigger();
    const RoomKeys::Loaded enrolment = RoomKeys::loadEnrolment(file);
    ASSERT_TRUE(enrolment.ok()) << dialogs.shownTexts().join(u'\n').toStdString();
    // The file holds this computer's own name and key.
    EXPECT_EQ(enrolment->ownComputer()->name, QStringLiteral("PC01"));
    // The network knows the new key at once.
    const ComputerKey* known = core.network().link().computerKeys().find(QStringLiteral("PC01"));
    ASSERT_NE(known, nullptr);
    // The network's copy of the key is the one in the file.
    EXPECT_EQ(known->key, enrolment->ownComputer()->key);
    // The closing message tells where to take the file and which import command to run on the
    // computer.
    EXPECT_TRUE(dialogs.lastShown()->text.contains(QStringLiteral("setwell --import")));

    // A PC in a session is asked about first; cancelled, nothing changes.
    window.selectNames({QStringLiteral("PC02")});
    dialogs.answerText(dir.filePath(QStringLiteral("PC02.enrol")));
    // The question about a running session is answered No, so no file is written.
    dialogs.answerMessage(Dialogs::Button::No);
    exportItem->trigger();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("PC02.enrol"))));

    window.selectNames({QStringLiteral("PC01")});
    dialogs.answerMessage(Dialogs::Button::Yes);
    revokeItem->trigger();
    // Revoking removes the key from the network.
    EXPECT_EQ(core.network().link().computerKeys().find(QStringLiteral("PC01")), nullptr);
    EXPECT_TRUE(dialogs.problems().isEmpty()) << dialogs.problems().join(u'\n').toStdString();

    // A new PC, not in the list: its name is asked for.
    window.selectNames({});
    // With nothing selected, the name is asked for first and then the file.
    dialogs.answerText(QStringLiteral("PC30"));
    dialogs.answerText(dir.filePath(QStringLiteral("PC30.enrol")));
    dialogs.answerMessage(Dialogs::Button::Ok);
    exportItem->trigger();
    EXPECT_EQ(RoomKeys::loadEnrolment(dir.filePath(QStringLiteral("PC30.enrol")))->ownComputer()->name,
              QStringLiteral("PC30"));
    // The new name is known to the network even though it is not a row.
    EXPECT_NE(core.network().link().computerKeys().find(QStringLiteral("PC30")), nullptr);

    // Without the right of the settings, neither is offered.
    logOn("0000000", true);
    // The new operator's second place is 0, so both items are disabled.
    EXPECT_FALSE(exportItem->isEnabled());
    EXPECT_FALSE(revokeItem->isEnabled());
}
