// Client's start-up as the core runs it, with every service faked, and the
// windows handed the core: what they show of it.
#include "client/ui/TbutForm.h"

#include "client/ClientCore.h"
#include "client/ClientMessenger.h"
#include "client/ui/TfrmLockedOnMeLea.h"
#include "client/ui/TfrmReceive.h"
#include "common/Registry.h"
#include "common/RegistryKeys.h"
#include "common/ShellServices.h"
#include "tests/client/ClientRig.h"
#include "tests/support/FormControls.h"

#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>
#include <memory>

using namespace brenvik;

namespace {

// Every test gets a fresh rig, and therefore its own fake registry, clock, dialogs, devices and
// process table; the windows are built only when makeClient is called, so a test can prepare the
// rig before the core exists.
class TbutFormTest : public ::testing::Test
{
protected:
    // The fake process table holds one process before any core is made; start-up reports its path
    // upper-cased, which is why a later test expects "/USR/BIN/XORG".
    TbutFormTest() { rig.processes.addProcess({100, QStringLiteral("/usr/bin/Xorg"), QStringLiteral("Xorg"), 1}); }

    // The core and its windows, as the program builds them; nothing started yet.
    void makeClient()
    {
        // The windows are dropped newest first, and before makeCore is called, so a second
        // makeClient (a restart) leaves no window built on the earlier core.
        inbox.reset();
        lock.reset();
        form.reset();
        ClientCore& core = rig.makeCore();
        form = std::make_unique<TbutForm>(core, rig.dialogs);
        lock = std::make_unique<TfrmLockedOnMeLea>(core);
        inbox = std::make_unique<TfrmReceive>(core);
    }
    // This dereferences rig.core, so it is valid only after makeClient has run.
    ClientCore& core() { return *rig.core; }

    test::ClientRig rig;
    std::unique_ptr<TbutForm> form;
    std::unique_ptr<TfrmLockedOnMeLea> lock;
    std::unique_ptr<TfrmReceive> inbox;
};

} // namespace

// No rig.setUp call is made here, so create() must fail and leave only the start-up error text
// behind.
TEST_F(TbutFormTest, WithoutTheSetUpClientRefusesToRun)
{
    makeClient();
    EXPECT_FALSE(core().create());
    EXPECT_EQ(core().startupError(), QStringLiteral("请先运行\"Brenvik网管软件设置程序\"(Setwell.exe)."));
    // The composition root shows it, titled with the application's title.
    EXPECT_EQ(core().applicationTitle(), QStringLiteral("网络管理客户端"));
    // create() itself shows nothing; the error box is left to the composition root, so the fake
    // dialogs stay empty.
    EXPECT_TRUE(rig.dialogs.shown().isEmpty());
    EXPECT_FALSE(lock->LockActive());
}

TEST_F(TbutFormTest, APcSetToLockAtStartIsLockedWithNoSessionBeforeItAnnouncesItself)
{
    // setUp(true) together with enrol is the lock-at-start case; the not-enrolled test below uses
    // setUp(false) without enrol.
    rig.setUp(true);
    rig.enrol();
    makeClient();
    // The spy is attached before create() so that the single lockChanged sent during start-up is
    // counted.
    QSignalSpy locks(&core(), &ClientCore::lockChanged);
    ASSERT_TRUE(core().create());
    EXPECT_TRUE(lock->LockActive());
    EXPECT_TRUE(lock->isVisible());
    EXPECT_EQ(locks.size(), 1);
    EXPECT_EQ(core().sessionMode(), QStringLiteral("没开始"));
    // Locking also sets the client key's "?" value to "Yes", the flag that a later test writes by
    // hand to stand for a PC that went down locked.
    EXPECT_EQ(rig.registry.readText(RegistryKeys::client(), QStringLiteral("?"), QString()), QStringLiteral("Yes"));
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("lblComputerName"))->text(), QStringLiteral("本机名称:PC07"));
    EXPECT_EQ(core().StartupProcesses(), QStringList{QStringLiteral("/USR/BIN/XORG")});
    EXPECT_TRUE(rig.autostart.isRunOnceSet(QStringLiteral("brenvik-client")));
    EXPECT_TRUE(rig.dialogs.shown().isEmpty());
    // Without shutdown the running core would outlive the test.
    core().shutdown();
}

TEST_F(TbutFormTest, APcThatIsNotEnrolledStaysLockedWhateverTheSettingSaysAndSaysWhy)
{
    rig.setUp(false);
    makeClient();
    // The spy is attached before create() because the network error is raised during start-up.
    QSignalSpy errors(&core(), &ClientCore::networkError);
    ASSERT_TRUE(core().create());
    EXPECT_TRUE(lock->LockActive());
    EXPECT_EQ(core().sessionMode(), QStringLiteral("没开始"));
    EXPECT_EQ(core().lockScreenStatus(), QStringLiteral("本机尚未登记到服务器"));
    const auto* status = lock->findChild<QLabel*>(QStringLiteral("lblStatus"));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(), QStringLiteral("本机尚未登记到服务器"));
    EXPECT_TRUE(status->isVisible());
    // Not enrolled: the network says so, in Chinese, and Client goes on without it.
    ASSERT_EQ(errors.size(), 1);
    // Only the prefix is fixed; the reason after the last colon may vary, and the streamed text
    // prints the whole message if the check fails.
    EXPECT_TRUE(errors.at(0).at(0).toString().startsWith(QStringLiteral("初始化网络协议出错：本机尚未登记到服务器：")))
        << errors.at(0).at(0).toString().toStdString();
    ASSERT_FALSE(rig.dialogs.shown().isEmpty());
    EXPECT_EQ(rig.dialogs.shown().last().title, QStringLiteral("网络协议出错"));
    // The network is given up on rather than retried: no command socket is open and the messenger
    // never becomes ready.
    EXPECT_FALSE(core().messenger().commandSocket().isOpen());
    EXPECT_FALSE(core().messenger().ready());

    // A restart changes nothing.
    core().shutdown();
    // Same rig, same registry: the restart sees the same unenrolled state and locks again.
    makeClient();
    ASSERT_TRUE(core().create());
    EXPECT_TRUE(lock->LockActive());
}

TEST_F(TbutFormTest, APcThatWentDownLockedStaysLockedAfterARestart)
{
    rig.setUp(false);
    rig.enrol();
    // Here setUp(false) does not ask for a lock, so the lock at start comes only from this pre-set
    // "?" flag.
    rig.registry.writeText(RegistryKeys::client(), QStringLiteral("?"), QStringLiteral("Yes"));
    makeClient();
    ASSERT_TRUE(core().create());
    EXPECT_TRUE(lock->LockActive());

    // Without the lock flag and without locking at start, the PC is free.
    core().UnlockComputer();
    core().shutdown();
    makeClient();
    ASSERT_TRUE(core().create());
    EXPECT_FALSE(lock->LockActive());
    EXPECT_EQ(core().sessionMode(), QStringLiteral("nolim"));
    core().shutdown();
}

TEST_F(TbutFormTest, NewMessagesGoOnTopOfTheInboxAndNoticesIntoTheLockPanel)
{
    rig.setUp(true);
    rig.enrol();
    makeClient();
    ASSERT_TRUE(core().create());
    core().showNewMessage(QStringLiteral("first"));
    core().showNewMessage(QStringLiteral("second\r\nline"));
    // Newest first, with CR LF normalised to LF and one LF between messages: "second\r\nline" then
    // "first" gives "second\nline\nfirst".
    EXPECT_EQ(inbox->text(), QStringLiteral("second\nline\nfirst"));
    EXPECT_TRUE(inbox->isVisible());
    EXPECT_TRUE(lock->LockActive());

    // Locked: the notice is in the lock screen's panel, no box.
    core().notice(QStringLiteral("余额不足\r\n请充值"));
    // In the lock panel the notice keeps its CR LF as given, and Label2 takes the " 提示" heading.
    EXPECT_EQ(lock->findChild<QLabel*>(QStringLiteral("Label7"))->text(), QStringLiteral("余额不足\r\n请充值"));
    EXPECT_EQ(lock->findChild<QLabel*>(QStringLiteral("Label2"))->text(), QStringLiteral(" 提示"));
    EXPECT_TRUE(rig.dialogs.shown().isEmpty());

    // Unlocked: a warning box titled "信息".
    core().UnlockComputer();
    core().notice(QStringLiteral("余额不足\r\n请充值"));
    ASSERT_EQ(rig.dialogs.shown().size(), 1);
    const auto& box = rig.dialogs.shown().first();
    EXPECT_EQ(box.text, QStringLiteral("余额不足\r\n请充值"));
    EXPECT_EQ(box.title, QStringLiteral("信息"));
    EXPECT_EQ(box.icon, Dialogs::Icon::Warning);
    EXPECT_EQ(box.buttons, Dialogs::Buttons::Ok);
    core().shutdown();
}

TEST_F(TbutFormTest, TheInboxKeepsTheLastThousandMessagesNewestFirst)
{
    makeClient();
    // MaxMessages + 5 two-line messages: with MaxMessages at 1000, as the expected "m1005"
    // implies, messages m1 to m5 are dropped, leaving 2000 lines from "m1005" down to "m6" and its
    // "line".
    for (int i = 1; i <= TfrmReceive::MaxMessages + 5; ++i) {
        inbox->addMessage(QStringLiteral("m%1\r\nline").arg(i));
    }
    EXPECT_EQ(inbox->messageCount(), TfrmReceive::MaxMessages);
    const QStringList lines = inbox->text().split(u'\n');
    ASSERT_EQ(lines.size(), 2 * TfrmReceive::MaxMessages);
    EXPECT_EQ(lines.first(), QStringLiteral("m1005"));
    EXPECT_EQ(lines.at(lines.size() - 2), QStringLiteral("m6"));
    EXPECT_EQ(lines.last(), QStringLiteral("line"));
}

TEST_F(TbutFormTest, EveryLineBreakOfAMessageCountsAgainstTheInboxCap)
{
    // Each of these starts a new block of the inbox's text; the cap must see
    // every one of them, not only LF.
    const std::pair<const char*, QString> breaks[] = {
        {"LF", QStringLiteral("\n")},
        {"CR LF", QStringLiteral("\r\n")},
        {"CR", QStringLiteral("\r")},
        {"paragraph separator", QString(QChar::ParagraphSeparator)},
        {"beginning of frame", QString(QChar(0xfdd0))},
        {"end of frame", QString(QChar(0xfdd1))},
    };
    // makeClient runs again for each break kind, so every kind starts from an empty inbox.
    for (const auto& [what, lineBreak] : breaks) {
        SCOPED_TRACE(what);
        makeClient();
        const QTextDocument* document = test::child<QPlainTextEdit>(inbox.get(), "mCont")->document();
        for (int i = 1; i <= TfrmReceive::MaxMessages + 5; ++i) {
            inbox->addMessage(QStringLiteral("m%1").arg(i) + lineBreak + QStringLiteral("body"));
        }
        EXPECT_EQ(inbox->messageCount(), TfrmReceive::MaxMessages);
        // Each message is one name block plus one body block, so the cap must show as exactly 2 ×
        // MaxMessages blocks whatever the separator.
        EXPECT_EQ(document->blockCount(), 2 * TfrmReceive::MaxMessages);
        // text() renders every kind of break as LF, so splitting on '\n' gives the same lines as
        // the document's blocks.
        const QStringList lines = inbox->text().split(u'\n');
        ASSERT_EQ(lines.size(), 2 * TfrmReceive::MaxMessages);
        EXPECT_EQ(lines.first(), QStringLiteral("m1005"));
        EXPECT_EQ(lines.at(lines.size() - 2), QStringLiteral("m6"));
        EXPECT_EQ(lines.last(), QStringLiteral("body"));
    }

    // Messages made of line breaks: the inbox holds at most MaxLines lines,
    // the newest message whole at the top.
    makeClient();
    const QTextDocument* document = test::child<QPlainTextEdit>(inbox.get(), "mCont")->document();
    const int breaksEach = 2'000;
    // Each message is its name, 2000 separators and "end", which makes 2001 blocks per message.
    const QString filler(breaksEach, QChar::ParagraphSeparator);
    for (int i = 1; i <= 30; ++i) {
        inbox->addMessage(QStringLiteral("m%1").arg(i) + filler + QStringLiteral("end"));
    }
    EXPECT_LE(document->blockCount(), TfrmReceive::MaxLines);
    // Only whole messages are kept, so the count is MaxLines divided by 2001, rounded down; were
    // MaxLines 10000, 4 messages (8004 blocks) would remain.
    EXPECT_EQ(inbox->messageCount(), TfrmReceive::MaxLines / (breaksEach + 1));
    EXPECT_EQ(document->blockCount(), inbox->messageCount() * (breaksEach + 1));
    EXPECT_EQ(document->firstBlock().text(), QStringLiteral("m30"));
    // Block 2000 is the last block of the newest message, so "end" there shows that message was
    // kept whole at the top.
    EXPECT_EQ(document->findBlockByNumber(breaksEach).text(), QStringLiteral("end"));
    EXPECT_EQ(document->lastBlock().text(), QStringLiteral("end"));

    // One message longer than the cap is still shown whole.
    inbox->addMessage(QStringLiteral("long") + QString(TfrmReceive::MaxLines + 10, u'\n'));
    EXPECT_EQ(inbox->messageCount(), 1);
    EXPECT_EQ(document->blockCount(), TfrmReceive::MaxLines + 11);
    EXPECT_EQ(document->firstBlock().text(), QStringLiteral("long"));
}

TEST_F(TbutFormTest, ExitStepsSayEndNowAndWriteTheHistoryOnce)
{
    rig.setUp(false);
    rig.enrol();
    makeClient();
    ASSERT_TRUE(core().create());
    // The devices are cleared after create() so that only the controls sent by shutdown are
    // recorded.
    rig.devices.clear();
    core().shutdown();
    // The second shutdown must add no log line and send no device control.
    core().shutdown();
    const QStringList history = core().shell().eventLog().lines();
    ASSERT_EQ(history.size(), 2);
    EXPECT_TRUE(history.first().endsWith(QStringLiteral("开始执行客户端")));
    EXPECT_TRUE(history.last().endsWith(QStringLiteral("客户端正常退出")));
    const QString disk = QStringLiteral("Quelvar.vxd");
    // Exactly two controls are sent to the disk device, in this order, by the first shutdown only.
    EXPECT_EQ(rig.devices.recorded(), (QList<DeviceChannel::Control>{{disk, 5}, {disk, 8}}));
    EXPECT_FALSE(core().messenger().commandSocket().isOpen());
}

TEST_F(TbutFormTest, TheDesktopsPopupHoldsItsSixCommandsInOrder)
{
    makeClient();
    const QMenu* popup = form->desktopMenu();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->objectName(), QStringLiteral("pmDesktop"));
    QStringList items;
    // Each entry is the action's objectName, a space, then its text, so both naming and order are
    // checked.
    for (const QAction* action : popup->actions()) {
        items << action->objectName() + u' ' + action->text();
    }
    EXPECT_EQ(items, (QStringList{QStringLiteral("mnuOpen 打开(&O)"), QStringLiteral("mnuLargeIcon 大图标(&L)"),
                                  QStringLiteral("mnuList 列表(&T)"), QStringLiteral("mnuArrange 按名称排列图标"),
                                  QStringLiteral("mnuDeskDownji 结账下机(&O)"),
                                  QStringLiteral("mnuDeskModiPassword 修改会员卡密码")}));
    // Each item runs its command.
    popup->actions().at(2)->trigger();
    EXPECT_EQ(form->desktopIcons()->viewMode(), QListView::ListMode);
    popup->actions().at(1)->trigger();
    EXPECT_EQ(form->desktopIcons()->viewMode(), QListView::IconMode);
}
