/*
 * Tests drive the lock screen window through a ClientRig that holds a test registry, clock and
 * folder. Each test writes its settings to the registry, builds a fresh ClientCore and
 * TfrmLockedOnMeLea with makeWindow, and calls LockComputer on the core. It then works the
 * window's named children with simulated keys and clicks. Results are read from the widgets, the
 * lock flag and stored password in the registry, the shell event log, and the requests the core
 * emits through requestMade, which the fixture collects in sent. Settings are written before the
 * call that is meant to read them: the window reads some when built and the password when locked.
 */
#include "client/ClientCore.h"
#include "client/Language.h"
#include "client/ui/LockBackground.h"
#include "client/ui/TfrmLockedOnMeLea.h"
#include "common/AnsiText.h"
#include "common/PasswordHash.h"
#include "common/Registry.h"
#include "common/RegistryKeys.h"
#include "common/Scramble.h"
#include "common/ShellServices.h"
#include "tests/client/ClientRig.h"
#include "tests/support/Wait.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>
#include <vector>

using namespace brenvik;

namespace {

// UnlockEvent is the text the newest event log line must end with after a local unlock;
// UnlockReport is the one request expected in sent when reporting to the server is switched on.
const QString UnlockEvent = QStringLiteral("客户端手工解除锁定");
const QString UnlockReport = QStringLiteral("上机记录客户端手工解除锁定");

// The lock screen on a Client core that has started: set up, enrolled, not
// locked at start, the type buttons shown.
class LockScreenTest : public ::testing::Test
{
protected:
    // Every test starts set up and enrolled, with AutoMode written false so the type radio buttons
    // show unless a test turns auto mode on through the window.
    LockScreenTest()
    {
        rig.setUp(false);
        rig.enrol();
        rig.registry.writeBool(RegistryKeys::client(), QStringLiteral("AutoMode"), false);
    }

    // A new Client, its core started, and its lock screen.
    std::unique_ptr<TfrmLockedOnMeLea> makeWindow()
    {
        // Cores are kept, not replaced, so a window from an earlier makeWindow in the same test
        // still has a live core; core() always means the newest one.
        cores.push_back(rig.newCore());
        ClientCore& core = *cores.back();
        // The connection is made before create(), so every request the core makes after creation
        // ends up in sent.
        QObject::connect(&core, &ClientCore::requestMade, [this](const QString& request) { sent.append(request); });
        auto window = std::make_unique<TfrmLockedOnMeLea>(core);
        EXPECT_TRUE(core.create());
        // A zero log-on wait avoids a real delay; the member log-on test still polls with
        // waitUntil for the fields to clear.
        window->setLogOnWaitMs(0);
        return window;
    }
    ClientCore& core() { return *cores.back(); }

    // Looks a widget up by objectName anywhere below the window; a missing name records a
    // non-fatal failure that names the widget, and the result is nullptr.
    template <typename W> static W* child(const QWidget& window, const char* name)
    {
        W* found = window.findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Writes the text as given under the client key; callers pass a PasswordHash hash, a Scramble
    // result or plain text to exercise each stored form.
    void storeUnlockPassword(const QString& stored)
    {
        rig.registry.writeText(RegistryKeys::client(), QStringLiteral("计算机解锁密码"), stored);
    }
    QString storedUnlockPassword() const
    {
        return rig.registry.readText(RegistryKeys::client(), QStringLiteral("计算机解锁密码"), QString());
    }
    // The lock flag is the value named "?" under the client key; the tests expect "Yes" while
    // locked and "No" after a local unlock.
    QString lockFlag() const { return rig.registry.readText(RegistryKeys::client(), QStringLiteral("?"), QString()); }
    // Event log lines of the newest core's shell; tests compare the count before and after an
    // unlock.
    QStringList history() { return core().shell().eventLog().lines(); }

    // Clears first so each call replaces the text, then sends real key events so the edit's change
    // handlers run, which the default-button test depends on.
    static void type(const QWidget& window, const char* edit, const QString& text)
    {
        auto* line = child<QLineEdit>(window, edit);
        line->clear();
        QTest::keyClicks(line, text);
    }
    static void click(const QWidget& window, const char* button)
    {
        QTest::mouseClick(child<QAbstractButton>(window, button), Qt::LeftButton);
    }
    // Types into the administrator password field and presses the unlock button, as a person at
    // the screen would.
    static void unlockWith(const QWidget& window, const QString& password)
    {
        type(window, "edtPassWord", password);
        click(window, "btnUnlock");
    }

    test::ClientRig rig;
    std::vector<std::unique_ptr<ClientCore>> cores;
    // Every request the cores emitted, in order; tests clear it before the step they check.
    QStringList sent;
};

} // namespace

TEST_F(LockScreenTest, LockingTwiceKeepsTheFirstStateAndUnlockingTwiceDoesNothing)
{
    // The hash of "first" is what the first lock reads.
    storeUnlockPassword(PasswordHash::hash(QStringLiteral("first")));
    auto window = makeWindow();
    QSignalSpy changes(&core(), &ClientCore::lockChanged);
    EXPECT_FALSE(window->LockActive());
    EXPECT_TRUE(window->MayClose());

    core().LockComputer();
    EXPECT_TRUE(window->LockActive());
    EXPECT_FALSE(window->MayClose());
    EXPECT_TRUE(window->isVisible());
    // While locked the window covers the whole geometry of its screen.
    EXPECT_EQ(window->geometry(), window->screen()->geometry());
    EXPECT_EQ(lockFlag(), QStringLiteral("Yes"));
    EXPECT_TRUE(core().shell().NeedLock());

    // A second lock neither reads the password again nor shows the window again.
    storeUnlockPassword(PasswordHash::hash(QStringLiteral("second")));
    // Hiding the window first lets the test see that a second lock does not show it again, and
    // changes staying at 1 shows no second lockChanged.
    window->hide();
    core().LockComputer();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(changes.size(), 1);

    window->show();
    // "second" fails because the password was read at the first lock, when "first" was stored;
    // only "first" unlocks.
    unlockWith(*window, QStringLiteral("second"));
    EXPECT_TRUE(window->LockActive());
    unlockWith(*window, QStringLiteral("first"));
    EXPECT_FALSE(window->LockActive());
    EXPECT_TRUE(window->MayClose());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(lockFlag(), QStringLiteral("No"));
    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(changes.at(0).at(0).toBool(), true);
    EXPECT_EQ(changes.at(1).at(0).toBool(), false);

    // The flag is set to "untouched" so a second unlock that did anything would show up as a
    // changed flag or a third lockChanged.
    rig.registry.writeText(RegistryKeys::client(), QStringLiteral("?"), QStringLiteral("untouched"));
    core().UnlockComputer();
    EXPECT_EQ(lockFlag(), QStringLiteral("untouched"));
    EXPECT_EQ(changes.size(), 2);

    // The next lock reads the password as it is then.
    core().LockComputer();
    // After a fresh lock the stored hash of "second" is in force.
    unlockWith(*window, QStringLiteral("second"));
    EXPECT_FALSE(window->LockActive());
}

TEST_F(LockScreenTest, OnlyTheUnlockPasswordUnlocksAndTheUnlockIsRecorded)
{
    struct Case
    {
        const char* stored; // nullptr: no password set
        const char* typed;
        bool unlocks;
        // Written to the save-to-server setting; decides whether a successful unlock sends
        // UnlockReport.
        bool report;
    };
    // No unlock password (never set, or set empty): nothing unlocks here,
    // not even an empty field, and the screen says so.
    const Case cases[] = {
        {nullptr, "", false, false},     {nullptr, "x", false, true}, {"", "", false, true},
        {"admin", "Admin", false, true}, {"admin", "", false, true},  {"admin", "admin", true, true},
        {"admin", "admin", true, false},
    };
    // Each case gets its own window and core. For example {"admin", "Admin"}: the hash of "admin"
    // is stored, the typed text differs only in case, so the lock stays and the flag stays "Yes".
    for (const Case& c : cases) {
        const QString label = QString::fromUtf8(c.stored ? c.stored : "(none)") + u'/' + QString::fromUtf8(c.typed);
        SCOPED_TRACE(label.toStdString());
        // Deleting first keeps the previous case's password from leaking into a nullptr case.
        rig.registry.deleteValue(RegistryKeys::client(), QStringLiteral("计算机解锁密码"));
        if (c.stored) {
            // An empty stored string is written as an empty value, not as the hash of an empty
            // string, to cover a password set empty.
            storeUnlockPassword(*c.stored ? PasswordHash::hash(QString::fromUtf8(c.stored)) : QString());
        }
        rig.registry.writeBool(RegistryKeys::client(), QStringLiteral("保存到服务器"), c.report);
        auto window = makeWindow();
        // Cleared after makeWindow so only requests caused by this lock and unlock are compared.
        sent.clear();
        const qsizetype historyBefore = history().size();
        core().LockComputer();
        // Both an absent and an empty stored password count as none, and then the status label
        // must be shown.
        const bool noPassword = !c.stored || !*c.stored;
        EXPECT_EQ(child<QLabel>(*window, "lblStatus")->isVisible(), noPassword);
        if (noPassword) {
            EXPECT_EQ(child<QLabel>(*window, "lblStatus")->text(),
                      QStringLiteral("尚未设置计算机解锁密码，不能在本机解除锁定。"));
        }
        unlockWith(*window, QString::fromUtf8(c.typed));

        EXPECT_EQ(window->LockActive(), !c.unlocks);
        EXPECT_EQ(lockFlag(), c.unlocks ? QStringLiteral("No") : QStringLiteral("Yes"));
        // The password field is emptied whether or not the unlock succeeded.
        EXPECT_TRUE(child<QLineEdit>(*window, "edtPassWord")->text().isEmpty());
        if (c.unlocks) {
            ASSERT_EQ(history().size(), historyBefore + 1);
            EXPECT_TRUE(history().constLast().endsWith(QStringLiteral("     ") + UnlockEvent))
                << history().constLast().toStdString();
            EXPECT_EQ(sent, c.report ? QStringList{UnlockReport} : QStringList{});
        } else {
            // A failed unlock gives focus back to the password field and shows no message panel,
            // and neither logs nor reports anything.
            EXPECT_EQ(window->focusWidget(), child<QLineEdit>(*window, "edtPassWord"));
            EXPECT_EQ(history().size(), historyBefore);
            EXPECT_TRUE(sent.isEmpty());
            EXPECT_TRUE(child<QWidget>(*window, "pnlMsg")->isHidden());
        }
    }
}

TEST_F(LockScreenTest, AnOlderStoredUnlockPasswordIsReplacedByItsHashOnceItMatches)
{
    // The scrambled form depends on rig.clock; together with plain text it covers both older
    // stored forms.
    const QString scrambled = Scramble(QStringLiteral("old-pw"), rig.clock);
    for (const QString& stored : {scrambled, QStringLiteral("plain-pw")}) {
        const QString password = stored == scrambled ? QStringLiteral("old-pw") : stored;
        storeUnlockPassword(stored);
        auto window = makeWindow();
        core().LockComputer();
        unlockWith(*window, QStringLiteral("wrong"));
        // A wrong password must leave the older stored value as it was.
        EXPECT_EQ(storedUnlockPassword(), stored);
        unlockWith(*window, password);
        EXPECT_FALSE(window->LockActive());
        const QString now = storedUnlockPassword();
        // After the first match the stored value is replaced by a hash that PasswordHash accepts
        // for the same password.
        EXPECT_TRUE(PasswordHash::isHash(now)) << now.toStdString();
        EXPECT_TRUE(PasswordHash::verify(now, password).matches);
        // The hash works for the next lock.
        core().LockComputer();
        unlockWith(*window, password);
        EXPECT_FALSE(window->LockActive());
    }
}

TEST_F(LockScreenTest, AMemberLogOnSendsTheChosenTypeThenEmptiesTheFields)
{
    // Each request is "up", the type digit for r1 to r3, the card number, "~" and the password,
    // e.g. r2 with A1001 and pw~1 gives "up2A1001~pw~1"; a "~" inside the password is sent
    // unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"r1", "up1A1001~pw~1"}, {"r2", "up2A1001~pw~1"}, {"r3", "up3A1001~pw~1"}};
    auto window = makeWindow();
    core().LockComputer();
    for (const auto& [typeButton, request] : cases) {
        SCOPED_TRACE(typeButton);
        sent.clear();
        click(*window, typeButton);
        type(*window, "edtCardID", QStringLiteral("A1001"));
        type(*window, "edtPass", QStringLiteral("pw~1"));
        click(*window, "btnUp");
        EXPECT_EQ(sent, QStringList{QString::fromUtf8(request)});
        // The fields are cleared after the request, so the test polls instead of checking at once.
        EXPECT_TRUE(test::waitUntil([&] {
            return child<QLineEdit>(*window, "edtCardID")->text().isEmpty() &&
                   child<QLineEdit>(*window, "edtPass")->text().isEmpty();
        }));
        EXPECT_TRUE(child<QPushButton>(*window, "btnUp")->isEnabled());
        EXPECT_TRUE(window->LockActive()); // Server's answer unlocks, not the request
    }
}

TEST_F(LockScreenTest, InAutoModeTheTypesAreHiddenAndEveryLogOnIsOrdinary)
{
    // lastval 2 selects r3 at construction; the kept index 0 to 2 maps to r1 to r3.
    rig.registry.writeInteger(RegistryKeys::viewSettings(), QStringLiteral("lastval"), 2);
    auto window = makeWindow();
    EXPECT_TRUE(child<QRadioButton>(*window, "r3")->isChecked());
    window->setAutoMode(true);
    core().LockComputer();
    for (const char* name : {"r1", "r2", "r3"}) {
        EXPECT_FALSE(child<QRadioButton>(*window, name)->isVisible()) << name;
    }
    type(*window, "edtCardID", QStringLiteral("8008"));
    click(*window, "btnUp");
    // Although r3 is checked, auto mode sends type 2, and an empty password leaves nothing after
    // "~".
    EXPECT_EQ(sent, QStringList{QStringLiteral("up28008~")});

    // Leaving auto mode shows the type buttons again.
    window->setAutoMode(false);
    EXPECT_TRUE(child<QRadioButton>(*window, "r1")->isVisible());
}

TEST_F(LockScreenTest, MessagesShowInThePanelUntilConfirmed)
{
    auto window = makeWindow();
    core().LockComputer();
    auto* title = child<QLabel>(*window, "Label2");
    auto* message = child<QWidget>(*window, "pnlMsg");
    EXPECT_EQ(title->text(), QStringLiteral(" 锁定状态"));
    EXPECT_FALSE(message->isVisible());

    // An empty card number (blanks count as empty) is refused here.
    for (const QString& card : {QString(), QStringLiteral("  ")}) {
        type(*window, "edtCardID", card);
        type(*window, "edtPass", QStringLiteral("pw"));
        click(*window, "btnUp");
        EXPECT_TRUE(message->isVisible());
        EXPECT_EQ(child<QLabel>(*window, "Label7")->text(),
                  QStringLiteral("    请输入会员卡号,如果您是非会员上机,请与管理员联系, 让他给您从服务端开通."));
        EXPECT_EQ(title->text(), QStringLiteral(" 错误"));
        // The message panel's confirm button carries its own caption while an error is shown.
        EXPECT_EQ(child<QPushButton>(*window, "btnOK")->text(), QStringLiteral("确认(&O)"));
        click(*window, "btnOK");
        EXPECT_FALSE(message->isVisible());
        EXPECT_EQ(title->text(), QStringLiteral(" 锁定状态"));
    }
    // A refused card sends no request at all.
    EXPECT_TRUE(sent.isEmpty());

    // A notice shows with a different title from an error but in the same panel.
    window->showNotice(QStringLiteral("此卡正在其他计算机上使用"));
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(child<QLabel>(*window, "Label7")->text(), QStringLiteral("此卡正在其他计算机上使用"));
    EXPECT_EQ(title->text(), QStringLiteral(" 提示"));
    // Enter confirms the message as the button does.
    QTest::keyClick(child<QPushButton>(*window, "btnOK"), Qt::Key_Return);
    EXPECT_FALSE(message->isVisible());
    EXPECT_EQ(title->text(), QStringLiteral(" 锁定状态"));
}

TEST_F(LockScreenTest, TheLastEditChangedChoosesWhatEnterDoes)
{
    storeUnlockPassword(PasswordHash::hash(QStringLiteral("admin")));
    auto window = makeWindow();
    core().LockComputer();
    auto* up = child<QPushButton>(*window, "btnUp");
    auto* unlock = child<QPushButton>(*window, "btnUnlock");
    auto* card = child<QLineEdit>(*window, "edtCardID");
    auto* admin = child<QLineEdit>(*window, "edtPassWord");

    // Typing in the card field makes the log-on button the default.
    QTest::keyClicks(card, QStringLiteral("77"));
    EXPECT_TRUE(up->isDefault());
    EXPECT_FALSE(unlock->isDefault());
    QTest::keyClicks(admin, QStringLiteral("admin"));
    EXPECT_TRUE(unlock->isDefault());
    // The card field still holds "7", so the last change was to a filled card field and the log-on
    // button is default again.
    QTest::keyClick(card, Qt::Key_Backspace); // card "7": still filled
    EXPECT_TRUE(up->isDefault());
    // With the card field emptied the default goes to the unlock button even though the card field
    // changed last.
    QTest::keyClick(card, Qt::Key_Backspace); // card emptied
    EXPECT_TRUE(unlock->isDefault());

    // Enter in the card field presses the default button: the unlock.
    QTest::keyClick(card, Qt::Key_Return);
    EXPECT_FALSE(window->LockActive());
    EXPECT_TRUE(sent.isEmpty());

    core().LockComputer();
    QTest::keyClicks(card, QStringLiteral("9001"));
    // With "9001" in the card field and nothing in edtPass, Enter logs on: type 2 since nothing is
    // kept, and an empty password after "~".
    QTest::keyClick(child<QLineEdit>(*window, "edtPass"), Qt::Key_Enter);
    EXPECT_EQ(sent, QStringList{QStringLiteral("up29001~")});
}

TEST_F(LockScreenTest, TheLockedWindowRefusesToClose)
{
    auto window = makeWindow();
    core().LockComputer();
    // Every way to close is tried: close(), Alt+F4 on a child and on the window, Escape, and a
    // close from the window handle.
    EXPECT_FALSE(window->close());
    QTest::keyClick(child<QLineEdit>(*window, "edtCardID"), Qt::Key_F4, Qt::AltModifier);
    QTest::keyClick(window.get(), Qt::Key_F4, Qt::AltModifier);
    QTest::keyClick(window.get(), Qt::Key_Escape);
    // A close request from the window system (its close button, its menu).
    ASSERT_NE(window->windowHandle(), nullptr);
    EXPECT_FALSE(window->windowHandle()->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->LockActive());

    // Only unlocking hides the window.
    core().UnlockComputer();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(LockScreenTest, TheChosenTypeIsKeptBetweenRuns)
{
    {
        auto window = makeWindow();
        // With no kept value r2 is checked.
        EXPECT_TRUE(child<QRadioButton>(*window, "r2")->isChecked()); // nothing kept yet
    }
    for (int kept = 0; kept < 3; ++kept) {
        rig.registry.writeInteger(RegistryKeys::viewSettings(), QStringLiteral("lastval"), kept);
        // chosen is always a different button from kept, e.g. kept 2 gives chosen 0, r1, so the
        // click really changes the selection.
        const int chosen = (kept + 1) % 3;
        {
            auto window = makeWindow();
            const char* names[] = {"r1", "r2", "r3"};
            EXPECT_TRUE(child<QRadioButton>(*window, names[kept])->isChecked()) << kept;
            // Shown so the click lands on a visible button.
            window->show();
            click(*window, names[chosen]);
        }
        // Read after the window is destroyed; the newly chosen index must be the one kept.
        EXPECT_EQ(rig.registry.readInteger(RegistryKeys::viewSettings(), QStringLiteral("lastval"), -1), chosen);
    }
}

TEST_F(LockScreenTest, TheBackgroundIsLockPicWhenItLoadsElseThePatternedDesktop)
{
    {
        auto window = makeWindow();
        core().LockComputer();
        // Without LockPic.bmp in the rig folder the background is screen-sized, and Image2 is 33
        // by 33.
        const QPixmap picture = child<LockBackground>(*window, "Image1")->picture();
        EXPECT_EQ(picture.deviceIndependentSize().toSize(), window->screen()->geometry().size());
        EXPECT_EQ(child<QLabel>(*window, "Image2")->pixmap().size(), QSize(33, 33));
    }
    // A 40 by 30 picture in one colour, so the size and a middle pixel show it was drawn unscaled
    // and unchanged.
    QImage own(40, 30, QImage::Format_RGB32);
    own.fill(QColor(200, 30, 40));
    ASSERT_TRUE(own.save(QDir(rig.path).filePath(QStringLiteral("LockPic.bmp")), "BMP"));
    {
        auto window = makeWindow();
        core().LockComputer();
        const QImage shown = child<LockBackground>(*window, "Image1")->picture().toImage();
        EXPECT_EQ(shown.size(), QSize(40, 30));
        EXPECT_EQ(shown.pixelColor(20, 15), QColor(200, 30, 40));
    }
    // A file that does not load as a picture gives the desktop again.
    QFile bad(QDir(rig.path).filePath(QStringLiteral("LockPic.bmp")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
    bad.write("not a bitmap");
    bad.close();
    auto window = makeWindow();
    core().LockComputer();
    EXPECT_EQ(child<LockBackground>(*window, "Image1")->picture().deviceIndependentSize().toSize(),
              window->screen()->geometry().size());
}

TEST_F(LockScreenTest, CaptionsComeFromTheLanguageFileWithTheFormsDefaults)
{
    QCoreApplication::setApplicationVersion(QStringLiteral("3.12"));
    auto window = makeWindow();
    QCoreApplication::setApplicationVersion(QString());
    EXPECT_EQ(child<QLabel>(*window, "lblVer")->text(), QStringLiteral("Quorlix专业版 v3.12.0.0"));
    EXPECT_EQ(child<QLabel>(*window, "Label1")->text(),
              QStringLiteral("这台计算机已经被系统管理员锁定,如果您要上机,并且您是会员的话,请输入您的会员卡号和密码."));
    EXPECT_EQ(child<QLabel>(*window, "Label3")->text(), QStringLiteral("如果您是系统管理员要管理计算机,请输入密码:"));
    EXPECT_EQ(child<QLabel>(*window, "Label4")->text(), QStringLiteral("会员卡号:"));
    EXPECT_EQ(child<QRadioButton>(*window, "r2")->text(), QStringLiteral("普通上机"));
    EXPECT_EQ(child<QPushButton>(*window, "btnUnlock")->text(), QStringLiteral("解除锁定"));
    EXPECT_EQ(child<QLineEdit>(*window, "edtPassWord")->maxLength(), 100);
    EXPECT_EQ(child<QLineEdit>(*window, "edtPass")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(child<QLineEdit>(*window, "edtPassWord")->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(child<QPushButton>(*window, "btnShutDown")->isHidden());

    // The language file is written in the ANSI encoding through AnsiText with keys under [NC];
    // keys absent from it, such as the r3 caption, keep the form's default text.
    const QString file = QDir(rig.path).filePath(QStringLiteral("english.ini"));
    QFile english(file);
    ASSERT_TRUE(english.open(QIODevice::WriteOnly));
    english.write(AnsiText::encode(QStringLiteral("[NC]\nlockcap=This PC is locked.\ntype1=Internet\n"
                                                  "btnonline=Log on\nlockpassword=卡密码:\n")));
    english.close();
    window->setLanguage(Language(file));
    EXPECT_EQ(child<QLabel>(*window, "Label1")->text(), QStringLiteral("This PC is locked."));
    EXPECT_EQ(child<QRadioButton>(*window, "r1")->text(), QStringLiteral("Internet"));
    EXPECT_EQ(child<QPushButton>(*window, "btnUp")->text(), QStringLiteral("Log on"));
    // A non-ASCII value shows the language file survives the encode and decode round trip.
    EXPECT_EQ(child<QLabel>(*window, "Label5")->text(), QStringLiteral("卡密码:"));
    EXPECT_EQ(child<QRadioButton>(*window, "r3")->text(), QStringLiteral("无限制"));

    // The shut-down button only emits shutDownRequested; the screen stays locked.
    QSignalSpy shutDown(window.get(), &TfrmLockedOnMeLea::shutDownRequested);
    window->setShowShutDown(true);
    core().LockComputer();
    EXPECT_EQ(child<QPushButton>(*window, "btnShutDown")->text(), QStringLiteral("关机"));
    click(*window, "btnShutDown");
    EXPECT_EQ(shutDown.size(), 1);
    EXPECT_TRUE(window->LockActive());
}

TEST_F(LockScreenTest, ThePanelIsDraggedByItsTitleAndStaysOnTheScreen)
{
    auto window = makeWindow();
    core().LockComputer();
    auto* panel = child<QWidget>(*window, "pnlCard");
    auto* title = child<QLabel>(*window, "Label2");
    auto* shadow = child<QLabel>(*window, "lblShadow");
    const QRect centred = panel->geometry();
    // While locked the card panel starts centred in the window.
    EXPECT_EQ(centred.center(), window->rect().center()) << "centred";

    // Press at a grip point on the title, a move event built with the left button held so it reads
    // as a drag, then release at the new point.
    const auto drag = [&](QPoint by) {
        const QPoint grip(20, 10);
        QTest::mousePress(title, Qt::LeftButton, Qt::NoModifier, grip);
        const QPoint to = grip + by;
        QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(title->mapToGlobal(to)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(title, &move);
        QTest::mouseRelease(title, Qt::LeftButton, Qt::NoModifier, to);
    };
    drag(QPoint(-30, 20));
    EXPECT_EQ(panel->pos(), centred.topLeft() + QPoint(-30, 20));
    // The shadow label follows the panel at an offset of 8 by 8.
    EXPECT_EQ(shadow->geometry(), panel->geometry().translated(8, 8));

    // A drag far past the top left corner stops the panel at 0,0 instead of leaving the screen.
    drag(QPoint(-5000, -5000));
    EXPECT_EQ(panel->pos(), QPoint(0, 0));
    EXPECT_EQ(shadow->geometry(), panel->geometry().translated(8, 8));
}
