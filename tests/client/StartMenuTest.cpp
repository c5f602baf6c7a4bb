// The café PC's desktop as a customer uses it: the start menu and the desktop
// icons built from Programs.lst, what runs in which session mode, the tray
// menu, the click mode, the language and the hidden games.
#include "client/ui/StartMenu.h"

#include "client/ClientCore.h"
#include "client/ClientPlugins.h"
#include "client/ui/ClientTray.h"
#include "client/ui/TbutForm.h"
#include "client/ui/TfrmLockedOnMeLea.h"
#include "common/AnsiText.h"
#include "common/PasswordHash.h"
#include "common/Registry.h"
#include "common/RegistryKeys.h"
#include "common/ShellServices.h"
#include "tests/client/ClientRig.h"

#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace brenvik;

namespace {

using Request = FakeLauncher::Request;

// The fixture writes files into the rig's folder. start then builds the core and the three windows
// on it, and the tests drive the menus through QAction triggers and fake dialogs.
class StartMenuTest : public ::testing::Test
{
protected:
    // Program files in the PC's folder: scripts that run, and a document.
    QString program(const QString& name, bool executable = true)
    {
        // Each program is a small shell script in rig.path. The executable bit decides how an
        // entry starts: readme.txt, which has no execute bit, is opened as a document.
        const QString path = QDir(rig.path).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.close();
        if (executable) {
            file.setPermissions(file.permissions() | QFile::ExeOwner);
        }
        return path;
    }
    void writeFile(const QString& name, const QString& text)
    {
        QFile file(QDir(rig.path).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The text is encoded through AnsiText, the same way ProgramList reads it. The file closes
        // when the QFile goes out of scope.
        file.write(AnsiText::encode(text));
    }
    // The café's list: two groups (one without programs), entries of every
    // type, a missing program and two desktop icons.
    void writePrograms()
    {
        // The records are: 红警, a game in group 游戏; 浏览器, internet; 说明, a plain, non-executable
        // file; 计算器, free; 不在了, whose gone.sh is never created; and the desktop icons 上网
        // (internet) and 计算 (free). web.sh and calc.sh are simply rewritten when program runs for
        // them a second time.
        writeFile(QStringLiteral("Programs.lst"),
                  QStringLiteral("游戏\r\n空组\r\nOkOkOkOkThisEnd\r\n") +
                      QStringLiteral("程序\\游戏\r\n%1\r\n红警\r\n游戏\r\n").arg(program(QStringLiteral("game.sh"))) +
                      QStringLiteral("程序\r\n%1\r\n浏览器\r\n网络\r\n").arg(program(QStringLiteral("web.sh"))) +
                      QStringLiteral("程序\r\n%1\r\n说明\r\n\r\n").arg(program(QStringLiteral("readme.txt"), false)) +
                      QStringLiteral("程序\r\n%1\r\n计算器\r\n不收费\r\n").arg(program(QStringLiteral("calc.sh"))) +
                      QStringLiteral("程序\\游戏\r\n%1\r\n不在了\r\n游戏\r\n")
                          .arg(QDir(rig.path).filePath(QStringLiteral("gone.sh"))) +
                      QStringLiteral("桌面\r\n%1\r\n上网\r\n网络\r\n").arg(program(QStringLiteral("web.sh"))) +
                      QStringLiteral("桌面\r\n%1\r\n计算\r\n不收费\r\n").arg(program(QStringLiteral("calc.sh"))));
    }
    void start(std::optional<bool> lockAtStart = std::nullopt)
    {
        // The order is: rig setup, with the optional lock-at-start value; enrolment; the core;
        // then the form, lock window and tray built on that core; the tray handed to the form; and
        // only then core.create(). Afterwards the launcher's failure setting is reset.
        rig.setUp(lockAtStart);
        rig.enrol();
        ClientCore& core = rig.makeCore();
        form = std::make_unique<TbutForm>(core, rig.dialogs);
        lock = std::make_unique<TfrmLockedOnMeLea>(core);
        tray = std::make_unique<ClientTray>(core);
        form->setTray(*tray);
        ASSERT_TRUE(core.create());
        rig.launcher.setFailure(QString());
    }
    ClientCore& core() { return *rig.core; }
    StartMenu& menu() { return *form->startMenu(); }

    // The entry of the programs menu (or one of its submenus) with the caption.
    QAction* entry(const QString& caption)
    {
        // This is a breadth-first search. Submenus are queued and searched after the current
        // menu's plain entries, so a caption is found at any depth. An unknown caption records a
        // non-fatal failure and returns nullptr.
        QList<QMenu*> menus{menu().programsMenu()};
        while (!menus.isEmpty()) {
            for (QAction* action : menus.takeFirst()->actions()) {
                if (action->menu() != nullptr) {
                    menus.append(action->menu());
                } else if (action->text() == caption) {
                    return action;
                }
            }
        }
        ADD_FAILURE() << "no entry " << caption.toStdString();
        return nullptr;
    }
    QStringList captions(const QMenu* from) const
    {
        // Only the menu's own actions are listed, so a group contributes its caption, not its
        // entries.
        QStringList texts;
        for (const QAction* action : from->actions()) {
            texts.append(action->text());
        }
        return texts;
    }
    QStringList requestsMade(const QSignalSpy& spy) const
    {
        // Collects the first argument of each requestMade signal the spy caught, as text.
        QStringList texts;
        for (const QList<QVariant>& request : spy) {
            texts.append(request.at(0).toString());
        }
        return texts;
    }

    test::ClientRig rig;
    // The windows are held in unique_ptr so that tests can destroy them and call start again on
    // the same rig and registry.
    std::unique_ptr<TbutForm> form;
    std::unique_ptr<TfrmLockedOnMeLea> lock;
    std::unique_ptr<ClientTray> tray;
};

} // namespace

TEST_F(StartMenuTest, TheMenuAndTheDesktopComeFromProgramsLst)
{
    writePrograms();
    start();
    QStringList names;
    // Only the first ten object names are fixed command entries in this order; later positions can
    // hold other entries, such as a plug-in's.
    for (const QAction* action : menu().actions()) {
        names.append(action->objectName());
    }
    EXPECT_EQ(names.mid(0, 10),
              QStringLiteral("mnuAbout mnuProg mnuDoc mnuSet mnuHowlong mnuDownji mnuLockComputer mnuHelp mnuExit "
                             "mnuShutDown")
                  .split(u' '));
    // The groups come first, in header order, including the empty 空组. The top-level entries follow
    // in file order. 不在了 is absent because gone.sh does not exist.
    EXPECT_EQ(captions(menu().programsMenu()),
              (QStringList{QStringLiteral("游戏"), QStringLiteral("空组"), QStringLiteral("浏览器"),
                           QStringLiteral("说明"), QStringLiteral("计算器")}));
    const QList<QAction*> groups = menu().programsMenu()->actions();
    EXPECT_EQ(captions(groups.at(0)->menu()), QStringList{QStringLiteral("红警")});
    // An empty group still gets a submenu; it just has no actions.
    EXPECT_TRUE(groups.at(1)->menu()->actions().isEmpty());
    // An entry's tooltip is its program's full path.
    EXPECT_EQ(entry(QStringLiteral("浏览器"))->toolTip(), QDir(rig.path).filePath(QStringLiteral("web.sh")));

    QListWidget* icons = form->desktopIcons();
    // Only the two 桌面 records become icons, in file order.
    ASSERT_EQ(icons->count(), 2);
    EXPECT_EQ(icons->item(0)->text(), QStringLiteral("上网"));
    EXPECT_EQ(icons->item(1)->text(), QStringLiteral("计算"));
    EXPECT_EQ(form->findChild<QPushButton*>(QStringLiteral("btnStart"))->text(), QStringLiteral("开始"));
    core().shutdown();
}

TEST_F(StartMenuTest, WithoutProgramsLstTheProgramsMenuSaysItIsEmpty)
{
    start();
    // With no Programs.lst, the programs menu holds a single (空) placeholder and the desktop has
    // no icons.
    EXPECT_EQ(captions(menu().programsMenu()), QStringList{QStringLiteral("(空)")});
    EXPECT_EQ(form->desktopIcons()->count(), 0);
    core().shutdown();
}

TEST_F(StartMenuTest, AnEntryRunsOnlyWhenTheSessionModeAllowsIt)
{
    writePrograms();
    start();
    // Expected requests use the absolute folder. A started program gets no arguments and runs in
    // the PC's folder.
    const QString folder = QDir(rig.path).absolutePath();
    const auto started = [&](const char* file) {
        return Request{Request::Kind::StartProgram, QDir(folder).filePath(QString::fromLatin1(file)), {}, folder};
    };

    // No session: only the free entry.
    core().setSessionMode(QStringLiteral("没开始"));
    // Of the three entries, only the free 计算器 launches. The game and the plain entry each show the
    // not-started message, which is why two identical texts are shown.
    entry(QStringLiteral("红警"))->trigger();
    entry(QStringLiteral("说明"))->trigger();
    entry(QStringLiteral("计算器"))->trigger();
    EXPECT_EQ(rig.launcher.requests(), QList<Request>{started("calc.sh")});
    EXPECT_EQ(rig.dialogs.shownTexts(), (QStringList(2, QStringLiteral("现在还没开始计时, 请与机房管理人员联系."))));
    EXPECT_EQ(rig.dialogs.shown().at(0).title, QStringLiteral("网络管理客户端"));

    // Internet use: no games; a document opens with the desktop's program.
    core().setSessionMode(QStringLiteral("net"));
    // A game entry in internet use launches nothing and shows a warning.
    entry(QStringLiteral("红警"))->trigger();
    EXPECT_EQ(rig.dialogs.lastShown()->text, QStringLiteral("这是一个游戏项目，您正在上网，不能使用。"));
    EXPECT_EQ(rig.dialogs.lastShown()->icon, Dialogs::Icon::Warning);
    // The plain entry is allowed in internet use. Because readme.txt is not executable, the
    // request is OpenDocument, with no arguments and no folder.
    entry(QStringLiteral("说明"))->trigger();
    EXPECT_EQ(rig.launcher.requests().last(),
              (Request{Request::Kind::OpenDocument, QDir(folder).filePath(QStringLiteral("readme.txt")), {}, {}}));

    // Ordinary use: the internet entry asks; No runs nothing, Yes runs it and
    // turns the session into internet use.
    core().setSessionMode(QStringLiteral("game"));
    // The spy catches the request sent to the server when the session changes mode.
    QSignalSpy requests(&core(), &ClientCore::requestMade);
    const qsizetype before = rig.launcher.requests().size();
    // The answer is queued for the next question. With No, nothing launches and the mode stays
    // game.
    rig.dialogs.answerMessage(Dialogs::Button::No);
    entry(QStringLiteral("浏览器"))->trigger();
    EXPECT_EQ(rig.launcher.requests().size(), before);
    EXPECT_EQ(core().sessionMode(), QStringLiteral("game"));
    rig.dialogs.answerMessage(Dialogs::Button::Yes);
    // With Yes, the same program runs from the desktop icon 上网. It sends cton once, and the mode
    // becomes nolim, not net. The event log records the icon's caption.
    form->desktopIcons()->setCurrentRow(0);
    form->runCommand(ShellCommand::OpenIcon);
    EXPECT_EQ(rig.launcher.requests().last(), started("web.sh"));
    EXPECT_EQ(requestsMade(requests), QStringList{QStringLiteral("cton")});
    EXPECT_EQ(core().sessionMode(), QStringLiteral("nolim"));
    EXPECT_TRUE(core().shell().eventLog().lines().last().endsWith(QStringLiteral("     使用\"上网\"")));

    // Without automatic mode the internet entry is refused outright.
    rig.registry.writeBool(RegistryKeys::client(), QStringLiteral("AutoMode"), false);
    core().shutdown();
    form.reset();
    lock.reset();
    tray.reset();
    start();
    core().setSessionMode(QStringLiteral("game"));
    const qsizetype launched = rig.launcher.requests().size();
    entry(QStringLiteral("浏览器"))->trigger();
    // With automatic mode off, the internet entry in ordinary use is refused without a question.
    EXPECT_EQ(rig.dialogs.lastShown()->text, QStringLiteral("这是一个上网项目，您正在普通上机模式，不能使用"));
    EXPECT_EQ(rig.launcher.requests().size(), launched);

    // A program that cannot be started says so, and nothing is logged as used.
    rig.launcher.setFailure(QStringLiteral("no such program"));
    const QStringList logged = core().shell().eventLog().lines();
    entry(QStringLiteral("计算器"))->trigger();
    EXPECT_EQ(rig.dialogs.lastShown()->text, QStringLiteral("执行该程序出错.   Error on executing program"));
    EXPECT_EQ(rig.dialogs.lastShown()->icon, Dialogs::Icon::Error);
    EXPECT_EQ(core().shell().eventLog().lines(), logged);
    core().shutdown();
}

TEST_F(StartMenuTest, TheSettingsDecideWhichEntriesShow)
{
    struct Case
    {
        std::optional<bool> lockAtStart;
        bool hideLock;
        bool hideDocuments;
    };
    // The three cases are lock-at-start unset, false and true. The two hide flags are set only in
    // the second case.
    for (const Case c : {Case{std::nullopt, false, false}, Case{false, true, true}, Case{true, false, false}}) {
        tray.reset();
        lock.reset();
        form.reset();
        // Everything, including rig.core, is torn down so the settings written next are read by a
        // fresh start. 开机就锁定 is deleted first so the previous case's value cannot carry over.
        rig.core.reset();
        rig.registry.writeBool(RegistryKeys::client(), QStringLiteral("vLockMenu"), c.hideLock);
        // The setting named CIH自动预警 is the one that hides the documents menu, as the check below
        // shows.
        rig.registry.writeBool(RegistryKeys::client(), QStringLiteral("CIH自动预警"), c.hideDocuments);
        rig.registry.deleteValue(RegistryKeys::client(), QStringLiteral("开机就锁定"));
        start(c.lockAtStart);
        // "开机就锁定" false: no billing here, so no bill and no checkout.
        const bool billed = c.lockAtStart.value_or(true);
        EXPECT_EQ(menu().commandAction(ShellCommand::HowLong)->isVisible(), billed);
        EXPECT_EQ(menu().commandAction(ShellCommand::Checkout)->isVisible(), billed);
        EXPECT_EQ(menu().commandAction(ShellCommand::Lock)->isVisible(), !c.hideLock);
        EXPECT_EQ(menu().documentsMenu()->menuAction()->isVisible(), !c.hideDocuments);
        core().shutdown();
    }
}

TEST_F(StartMenuTest, GamesHideAndShowAsServerSays)
{
    writePrograms();
    // HideGame stored as false makes game entries start hidden while the others show.
    // setGamesShown(true) shows them and stores HideGame as true.
    rig.registry.writeBool(RegistryKeys::client(), QStringLiteral("HideGame"), false);
    start();
    EXPECT_FALSE(entry(QStringLiteral("红警"))->isVisible());
    EXPECT_TRUE(entry(QStringLiteral("计算器"))->isVisible());
    core().setGamesShown(true);
    EXPECT_TRUE(entry(QStringLiteral("红警"))->isVisible());
    EXPECT_TRUE(rig.registry.readBool(RegistryKeys::client(), QStringLiteral("HideGame"), false));
    core().shutdown();
}

TEST_F(StartMenuTest, ALanguageChosenInTheTrayRecaptionsEverythingAndIsKept)
{
    // A language file is an ini in the PC's folder. Its [NC] section maps keys to captions for the
    // menus, the windows and the tray.
    writeFile(QStringLiteral("English.ini"), QStringLiteral("[NC]\r\nabout=&About...\r\nstartbtn=Start\r\n"
                                                            "CyberCard=Cafe Client\r\nlockcardid=Card:\r\n"
                                                            "mnuview=&Inbox...\r\nProgram=&Programs\r\n"));
    start();
    // Each language entry in the tray is named mnuLang: plus the file name and is captioned with
    // the base name. registry.ini is excluded.
    QAction* english = tray->menu()->findChild<QAction*>(QStringLiteral("mnuLang:English.ini"));
    ASSERT_NE(english, nullptr);
    EXPECT_EQ(english->text(), QStringLiteral("English"));
    // registry.ini is the settings, not a language.
    EXPECT_EQ(tray->menu()->findChild<QAction*>(QStringLiteral("mnuLang:registry.ini")), nullptr);
    // With no language stored, the default-language entry is checked.
    EXPECT_TRUE(tray->menu()->findChild<QAction*>(QStringLiteral("mnuDefLang"))->isChecked());

    // One trigger recaptions the start menu, the start button, the window title, the lock window's
    // label and the tray entries. It checks English and stores the file's full path under 语言.
    english->trigger();
    EXPECT_EQ(menu().commandAction(ShellCommand::About)->text(), QStringLiteral("&About..."));
    EXPECT_EQ(menu().programsMenu()->menuAction()->text(), QStringLiteral("&Programs"));
    EXPECT_EQ(form->findChild<QPushButton*>(QStringLiteral("btnStart"))->text(), QStringLiteral("Start"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Cafe Client"));
    EXPECT_EQ(lock->findChild<QLabel*>(QStringLiteral("Label4"))->text(), QStringLiteral("Card:"));
    EXPECT_EQ(tray->commandAction(ShellCommand::ShowInbox)->text(), QStringLiteral("&Inbox..."));
    EXPECT_TRUE(english->isChecked());
    const QString file = QDir(rig.path).filePath(QStringLiteral("English.ini"));
    EXPECT_EQ(rig.registry.readText(RegistryKeys::client(), QStringLiteral("语言"), QString()), file);

    // The next start keeps it; without the file the built-in texts come back.
    core().shutdown();
    tray.reset();
    lock.reset();
    form.reset();
    start();
    // After a restart, the stored language is applied again.
    EXPECT_EQ(menu().commandAction(ShellCommand::About)->text(), QStringLiteral("&About..."));
    core().shutdown();
    tray.reset();
    lock.reset();
    form.reset();
    QFile::remove(file);
    start();
    // With the file removed, the stored path no longer applies and the built-in caption returns.
    EXPECT_EQ(menu().commandAction(ShellCommand::About)->text(), QStringLiteral("关于(&A)..."));
    // Back to the default language from the tray.
    tray->menu()->findChild<QAction*>(QStringLiteral("mnuDefLang"))->trigger();
    // The "?" fallback is not returned, so the value is stored as empty rather than deleted.
    EXPECT_EQ(rig.registry.readText(RegistryKeys::client(), QStringLiteral("语言"), QStringLiteral("?")), QString());
    core().shutdown();
}

TEST_F(StartMenuTest, TheClickModeDecidesHowAnIconRuns)
{
    writePrograms();
    start();
    core().setSessionMode(QStringLiteral("net"));
    // The form is shown and sized so that the list lays out real item rectangles for the mouse
    // clicks.
    form->resize(800, 600);
    form->show();
    QListWidget* icons = form->desktopIcons();
    // The second icon is 计算, the free calc.sh, which is allowed in internet use.
    const QPoint onIcon = icons->visualItemRect(icons->item(1)).center();

    // Single-click mode (the default): a click runs the icon.
    QTest::mouseClick(icons->viewport(), Qt::LeftButton, {}, onIcon);
    ASSERT_EQ(rig.launcher.requests().size(), 1);
    EXPECT_EQ(rig.launcher.requests().at(0).text, QDir(rig.path).absoluteFilePath(QStringLiteral("calc.sh")));

    // The tray's double-click mode is kept, and a click no longer runs it.
    tray->menu()->findChild<QAction*>(QStringLiteral("mnu95"))->trigger();
    EXPECT_TRUE(rig.registry.readBool(RegistryKeys::client(), QStringLiteral("单击使用模式"), false));
    QTest::mouseClick(icons->viewport(), Qt::LeftButton, {}, onIcon);
    EXPECT_EQ(rig.launcher.requests().size(), 1);
    // The double click launches it once more, bringing the count to 2.
    QTest::mouseDClick(icons->viewport(), Qt::LeftButton, {}, onIcon);
    EXPECT_EQ(rig.launcher.requests().size(), 2);
    tray->menu()->findChild<QAction*>(QStringLiteral("mnu98"))->trigger();
    EXPECT_FALSE(rig.registry.readBool(RegistryKeys::client(), QStringLiteral("单击使用模式"), true));
    core().shutdown();
}

TEST_F(StartMenuTest, TheMenusCommandsAskWhereTheyShould)
{
    start();
    QSignalSpy requests(&core(), &ClientCore::requestMade);
    // Checkout asks first, with the question of the menu it came from.
    rig.dialogs.answerMessage(Dialogs::Button::No);
    menu().commandAction(ShellCommand::Checkout)->trigger();
    rig.dialogs.answerMessage(Dialogs::Button::Yes);
    tray->commandAction(ShellCommand::CheckoutFromTray)->trigger();
    EXPECT_EQ(rig.dialogs.shownTexts(),
              (QStringList{QStringLiteral("是否真要下机、重新启动计算机并结帐(这个操作只适合会员)?"),
                           QStringLiteral("是否真要下机并结帐?")}));
    menu().commandAction(ShellCommand::HowLong)->trigger();
    EXPECT_EQ(requestsMade(requests), (QStringList{QStringLiteral("down"), QStringLiteral("??")}));

    // Setwell starts on this PC's folder, as the Client's own account (a
    // Client under an account of its own starts the customer's programs as
    // the customer); it asks for its own password.
    menu().commandAction(ShellCommand::Setup)->trigger();
    // The request passes --data-dir with the rig's folder and runs from /opt/brenvik.
    EXPECT_EQ(rig.launcher.requests().last(),
              (Request{Request::Kind::StartOwnProgram, QStringLiteral("/opt/brenvik/setwell"),
                       QStringList{QStringLiteral("--data-dir"), rig.path}, QStringLiteral("/opt/brenvik")}));

    // Leaving the kiosk needs the exit password when one is set.
    rig.registry.writeText(RegistryKeys::client(), QStringLiteral("退出密码"),
                           PasswordHash::hash(QStringLiteral("k9")));
    form->show();
    rig.dialogs.answerText(QStringLiteral("wrong"));
    menu().commandAction(ShellCommand::Exit)->trigger();
    EXPECT_TRUE(form->isVisible());
    rig.dialogs.answerText(QStringLiteral("k9"));
    QSignalSpy exits(form.get(), &TbutForm::exitRequested);
    tray->commandAction(ShellCommand::Exit)->trigger();
    EXPECT_EQ(exits.size(), 1);
    EXPECT_FALSE(form->isVisible());

    core().shutdown();
}

TEST_F(StartMenuTest, TheDocumentsMenuOffersTheRecentFilesAsPlainEntries)
{
    // The xbel list names the executable script first and the document second. Only the document
    // is offered, captioned without its extension.
    const QString document = program(QStringLiteral("作业.txt"), false);
    const QString script = program(QStringLiteral("evil.sh"));
    QFile xbel(QDir(rig.path).filePath(QStringLiteral("recently-used.xbel")));
    ASSERT_TRUE(xbel.open(QIODevice::WriteOnly));
    xbel.write(QStringLiteral("<xbel version=\"1.0\"><bookmark href=\"%1\"/><bookmark href=\"%2\"/></xbel>")
                   .arg(QUrl::fromLocalFile(script).toString(), QUrl::fromLocalFile(document).toString())
                   .toUtf8());
    xbel.close();
    start();
    QMenu* documents = menu().documentsMenu();
    // The menu is filled on aboutToShow. The signal is emitted by hand because the menu is never
    // actually opened.
    Q_EMIT documents->aboutToShow();
    ASSERT_EQ(captions(documents), QStringList{QStringLiteral("作业")});
    // The document entry follows the session rules: with no session nothing starts, and in
    // ordinary use it opens as a document.
    core().setSessionMode(QStringLiteral("没开始"));
    documents->actions().at(0)->trigger();
    EXPECT_TRUE(rig.launcher.requests().isEmpty());
    core().setSessionMode(QStringLiteral("game"));
    documents->actions().at(0)->trigger();
    EXPECT_EQ(rig.launcher.requests(), QList<Request>{(Request{Request::Kind::OpenDocument, document, {}, {}})});
    core().shutdown();
}

TEST_F(StartMenuTest, APlugInsEntryGoesAtItsPlaceInTheStartMenuAndCallsItsLibrary)
{
    // The test plug-in library is copied into the rig's plug-in folder and made readable and
    // executable.
    rig.pluginFolder = QDir(rig.path).filePath(QStringLiteral("plugins"));
    ASSERT_TRUE(QDir().mkpath(rig.pluginFolder));
    const QString library = QDir(rig.pluginFolder).filePath(QStringLiteral("menu.so"));
    ASSERT_TRUE(QFile::copy(QString::fromLocal8Bit(TEST_PLUGIN_MENU), library));
    QFile::setPermissions(library, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                       QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    const QString log = QDir(rig.path).filePath(QStringLiteral("calls.log"));
    // The environment variable tells the test plug-in which file to log its calls to.
    qputenv("BRENVIK_TEST_PLUGIN_LOG", QFile::encodeName(log));
    // Each plug-in setting maps a name to a library. 菜单插件 names a file inside the plug-in folder,
    // while 外来 names an absolute path outside it.
    rig.registry.writeText(RegistryKeys::clientPlugins(), QStringLiteral("菜单插件"), QStringLiteral("menu.so"));
    // A library outside the plug-in folder is refused, whatever the setting says.
    rig.registry.writeText(RegistryKeys::clientPlugins(), QStringLiteral("外来"),
                           QString::fromLocal8Bit(TEST_PLUGIN_MENU));
    start();
    form->loadPlugins();

    // Only the outside library fails, and it is reported by its setting name.
    EXPECT_EQ(rig.dialogs.shownTexts(), QStringList{QStringLiteral("装载插件:\"外来\"失败")});
    // The plug-in's entry sits at ClientPlugins::MenuPosition, captioned 菜单: plus the library
    // name.
    QAction* entry = menu().actions().at(ClientPlugins::MenuPosition);
    EXPECT_EQ(entry->text(), QStringLiteral("菜单:menu.so"));
    entry->trigger();
    QFile calls(log);
    ASSERT_TRUE(calls.open(QIODevice::ReadOnly));
    // Triggering the entry calls the library's OnMenuClick, which the plug-in logs.
    EXPECT_TRUE(QString::fromUtf8(calls.readAll()).contains(QStringLiteral("menu.so OnMenuClick")));
    core().shutdown();
    tray.reset();
    lock.reset();
    form.reset(); // the entries go before their library
    rig.core.reset();
    // The variable is removed so that later tests do not inherit it.
    qunsetenv("BRENVIK_TEST_PLUGIN_LOG");
}
