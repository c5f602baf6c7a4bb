// Server as a whole, put together the way the program puts it together: the log-on, the
// rights on the main window, the main bar's commands and leaving Server.
#include "server/app/ServerApp.h"

#include "common/AnsiText.h"
#include "common/Clock.h"
#include "common/DataFolder.h"
#include "common/DateTime.h"
#include "common/PasswordHash.h"
#include "common/Registry.h"
#include "common/RegistryKeys.h"
#include "common/db/Database.h"
#include "common/db/Query.h"
#include "common/net/RoomKeys.h"
#include "server/billing/TimeFee.h"
#include "server/core/ServerCore.h"
#include "server/members/MemberCard.h"
#include "server/room/ComputerList.h"
#include "server/room/ComputerStateFile.h"
#include "server/room/SessionStart.h"
#include "server/shell/OperatorList.h"
#include "server/shell/ServerMain.h"
#include "server/shell/StartupEntries.h"
#include "server/ui/ComputerInfoPanel.h"
#include "server/ui/ServerLockScreen.h"
#include "server/ui/TfrmComputerManager.h"
#include "server/ui/TfrmServerMain.h"
#include "tests/fakes/FakeAutostart.h"
#include "tests/fakes/FakeDataSourceErrorReporter.h"
#include "tests/fakes/FakeDialogs.h"
#include "tests/fakes/FakeHostName.h"
#include "tests/fakes/FakeLauncher.h"
#include "tests/fakes/FakeSessionProgram.h"
#include "tests/fakes/FakeSoundPlayer.h"
#include "tests/fakes/TestClock.h"
#include "tests/support/EnrolledRoom.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/ReservedPort.h"
#include "tests/support/RoomPeer.h"
#include "tests/support/TempDir.h"
#include "tests/support/Wait.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

using namespace brenvik;

namespace {

// The PCs the tests' room has enrolled.
QStringList enrolledNames()
{
    // Builds the nine names PC01 to PC09 that EnrolledRoom enrolls and RoomPeer speaks for; the
    // "0" is literal text in the pattern.
    QStringList names;
    for (int i = 1; i <= 9; ++i) {
        names << QStringLiteral("PC0%1").arg(i);
    }
    return names;
}

class ServerAppTest : public ::testing::Test
{
protected:
    // Every test gets its own data folder under a temporary directory and a Registry open on that
    // folder's registry file. Settings written through it before the shell is made reach the shell
    // through the file.
    ServerAppTest()
    {
        folder = dir.filePath(QStringLiteral("server"));
        DataFolder::prepare(folder);
        registry = std::make_unique<Registry>(DataFolder::registryFile(folder));
    }

    // The server key with its own socket numbers, so that the test's network
    // stays apart from anything else on this machine.
    void createServerKey()
    {
        // Both socket numbers get the one reserved port, the same port enrolledRoom hands the
        // peer, so the server and the peer meet on it.
        registry->writeInteger(RegistryKeys::server(), QStringLiteral("LPort"), port.port());
        registry->writeInteger(RegistryKeys::server(), QStringLiteral("RPort"), port.port());
    }

    // Server's keys (made now), the room's PCs enrolled with them, and a peer
    // that speaks for all of those PCs.
    std::unique_ptr<test::RoomPeer> enrolledRoom()
    {
        // Keys are loaded from the folder or made there. A failure throws with the loader's
        // message, which ends the test with that text. The tests call this before makeShell, so
        // the enrolled folder is written before the shell starts.
        const RoomKeys::Loaded keys = RoomKeys::loadOrCreateServerKeys(folder);
        if (!keys) {
            throw std::runtime_error(keys.error().toStdString());
        }
        const test::EnrolledRoom enrolled(enrolledNames(), *keys);
        enrolled.writeServerFolder(folder);
        return std::make_unique<test::RoomPeer>(enrolled.allPcs(), clock, port.port());
    }

    void addOperator(const QString& name, const QString& password, const QString& rights)
    {
        // Reads, appends and saves through the fixture's Registry, which makeShell resets, so
        // operators must be added before the shell is made. Only the hash of the password is
        // stored. A failed save marks the test failed but returns only from this helper.
        OperatorList list = OperatorList::load(*registry);
        list.operators().append({name, PasswordHash::hash(password), rights});
        ASSERT_TRUE(list.save(*registry, clock));
    }

    std::unique_ptr<ServerApp> makeShell()
    {
        // From here registry is null, so createServerKey, addOperator and the tests' own registry
        // writes all come before the first makeShell. Later reads open a fresh Registry on the
        // file.
        registry.reset(); // the shell reads the file itself
        // Platform bundles the fixture's fakes with a function that returns the address the status
        // bar shows. Options carry the data folder, the program path later expected as the
        // autostart command, the backup program, and the host name COUNTER that the peer hears as
        // the sender. backupProgram is read here, so a test must change it before calling
        // makeShell.
        return std::make_unique<ServerApp>(ServerApp::Platform{clock, dialogs, sound, hostName, launcher, autostart,
                                                               sessionProgram, dataErrors,
                                                               [] {
                                                                   return QStringLiteral("192.168.1.20");
                                                               }},
                                           ServerApp::Options{folder, QStringLiteral("/opt/brenvik/brenvik-server"),
                                                              backupProgram, QStringLiteral("COUNTER"), false, false});
    }

    static test::ModalDriver::Step typeLogOn(const QString& name, const QString& password)
    {
        // Each call of the returned step makes one try at the open log-on dialog: the name goes
        // into the editable combo, the password into edtMask, then btnOK is clicked. Calling it
        // several times inside one step makes several tries on the same dialog.
        return [name, password](QWidget* modal) {
            modal->findChild<QComboBox*>(QStringLiteral("cbUsers"))->setEditText(name);
            modal->findChild<QLineEdit*>(QStringLiteral("edtMask"))->setText(password);
            QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
        };
    }

    // The events of the operator log, oldest first: "event/operator".
    QStringList events() const
    {
        QStringList rows;
        {
            // A separate named connection reads brenvik.db while the shell keeps its own
            // connection open. The inner block ends the database and query handles before
            // removeDatabase, as Qt requires for a connection no longer in use. If the file cannot
            // be opened the list is empty, and an empty operator column reads as "event/".
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("events"));
            db.setDatabaseName(QDir(folder).filePath(QStringLiteral("brenvik.db")));
            if (db.open()) {
                QSqlQuery query(QStringLiteral("SELECT event, jingban FROM eveLog ORDER BY rowid"), db);
                while (query.next()) {
                    rows << query.value(0).toString() + u'/' + query.value(1).toString();
                }
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("events"));
        return rows;
    }

    // A menu action with that name is looked for first, then a button. A name that is neither is
    // recorded as a test failure and reads as disabled.
    static bool enabled(TfrmComputerManager& window, const char* name)
    {
        const QString objectName = QString::fromUtf8(name);
        if (QAction* action = window.menuItem(objectName)) {
            return action->isEnabled();
        }
        QAbstractButton* button = window.button(objectName);
        EXPECT_NE(button, nullptr) << name;
        return button != nullptr && button->isEnabled();
    }

    // Declared first, so it is destroyed last, after the members that use files in the folder.
    test::TempDir dir;
    test::ReservedPort port;
    QString folder;
    QString backupProgram = QStringLiteral("/nonexistent/bakmora");
    std::unique_ptr<Registry> registry;
    // The fixed start time 9:05 is what the status bar's clock field shows as "9:5"; tests move it
    // forward with advanceMinutes.
    TestClock clock{QDateTime(QDate(2026, 12, 13), QTime(9, 5))};
    FakeDialogs dialogs;
    FakeSoundPlayer sound;
    FakeHostName hostName{QStringLiteral("COUNTER")};
    FakeLauncher launcher;
    FakeAutostart autostart;
    FakeSessionProgram sessionProgram;
    FakeDataSourceErrorReporter dataErrors;
};

} // namespace

TEST_F(ServerAppTest, ANewComputerStartsWithoutLogOnOnTheInitialValues)
{
    auto shell = makeShell();
    // No operator is stored, so start runs with no log-on dialog: no dialog at all is expected,
    // and the operator name stays empty.
    ASSERT_EQ(shell->start(), ServerApp::Start::Running);
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.problems().join(u'\n').toStdString();

    TfrmComputerManager& window = shell->mainWindow();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Quorlix专业版"));
    // Without an operator the log-on and shift commands are disabled, while T2 stays enabled.
    EXPECT_FALSE(enabled(window, "mnuLogin"));
    EXPECT_FALSE(enabled(window, "btnShift"));
    EXPECT_TRUE(enabled(window, "T2"));
    EXPECT_TRUE(shell->core().OperatorName().isEmpty());

    const ServerSettings& settings = shell->core().settings();
    EXPECT_EQ(settings.roundingUnit, Money::parse(QStringLiteral("0.5")).value());
    EXPECT_EQ(settings.minimumMinutes, 1);
    EXPECT_EQ(settings.slideStep, 10);
    EXPECT_EQ(settings.fixedFeeMinutes, 60);
    EXPECT_TRUE(settings.warnBeforeEnd);
    EXPECT_EQ(settings.rates.periodCount, 0);
    EXPECT_TRUE(settings.rates.netRates[0].isZero());

    // The 30-second timer has written the clock and the address.
    EXPECT_EQ(window.statusText(3), QStringLiteral("9:5"));
    // The address comes from the function passed in Platform, not from the machine.
    EXPECT_EQ(window.statusText(4), QStringLiteral("192.168.1.20"));
    EXPECT_EQ(shell->core().Timer1().interval(), 30000);
    EXPECT_TRUE(shell->core().Timer1().isActive());
    // The data source opened in the data folder.
    EXPECT_NE(shell->core().database(), nullptr);
    EXPECT_TRUE(dataErrors.reports().isEmpty());
}

TEST_F(ServerAppTest, AFourthConfirmationAfterThreeWrongPasswordsEndsTheStart)
{
    createServerKey();
    addOperator(QStringLiteral("张三"), QStringLiteral("right"), QStringLiteral("1111111"));
    auto shell = makeShell();
    // The one step makes four confirmations on the same dialog. Each of the first three raises the
    // error box, and the fourth ends the start with LogOnFailed and closes the dialog, so the
    // driver finishes. That is why three error texts are expected, not four.
    test::ModalDriver driver({[](QWidget* modal) {
        // Three wrong passwords, each answered by a message, then "确认" once more.
        for (int i = 0; i < 4; ++i) {
            typeLogOn(QStringLiteral("张三"), QStringLiteral("wrong"))(modal);
        }
    }});
    EXPECT_EQ(shell->start(), ServerApp::Start::LogOnFailed);
    EXPECT_TRUE(driver.finished());
    EXPECT_EQ(dialogs.shownTexts(), QStringList(3, QStringLiteral("密码错误。")));
    // After a failed log-on the main window is not shown and the network is not opened.
    EXPECT_FALSE(shell->mainWindow().isVisible());
    EXPECT_FALSE(shell->core().network().opened());
}

TEST_F(ServerAppTest, RightsDecideTheCommandsAndAChangeOfOperatorIsLogged)
{
    createServerKey();
    addOperator(QStringLiteral("Ann"), QStringLiteral("a1"), QStringLiteral("1011111"));
    addOperator(QStringLiteral("Bo"), QStringLiteral("b2"), QStringLiteral("0100000"));
    auto shell = makeShell();
    {
        // The name is typed in lower case while the stored name starts with a capital. The log-on
        // still succeeds, and the title shows the stored spelling.
        test::ModalDriver driver({typeLogOn(QStringLiteral("ann"), QStringLiteral("a1"))});
        ASSERT_EQ(shell->start(), ServerApp::Start::Running);
    }
    TfrmComputerManager& window = shell->mainWindow();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Brenvik网管软件通用服务端 - 操作员：Ann"));
    EXPECT_TRUE(enabled(window, "mnuLogin"));
    EXPECT_TRUE(enabled(window, "btnShift"));
    EXPECT_FALSE(enabled(window, "T2"));
    EXPECT_FALSE(enabled(window, "btnSet"));
    EXPECT_TRUE(enabled(window, "mnuExec"));
    EXPECT_TRUE(enabled(window, "mnuComputer"));

    // Bo takes over: the two events in order, and his rights by the rules of
    // a change (positions 3 to 7 need a "1").
    {
        test::ModalDriver driver({typeLogOn(QStringLiteral("Bo"), QStringLiteral("b2"))});
        window.menuItem(QStringLiteral("mnuLogin"))->trigger();
        EXPECT_TRUE(driver.finished());
    }
    EXPECT_EQ(shell->core().OperatorName(), QStringLiteral("Bo"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Brenvik网管软件通用服务端 - 操作员：Bo"));
    // A change of operator logs the outgoing operator's exit event before the incoming operator's
    // log-on, each under its own name.
    EXPECT_EQ(events(), (QStringList{QStringLiteral("服务端正常退出/Ann"), QStringLiteral("用户登陆/Bo")}));
    EXPECT_TRUE(enabled(window, "T2"));
    EXPECT_FALSE(enabled(window, "mnuExec"));
    EXPECT_FALSE(enabled(window, "mnuComputer"));
    // mnuFindMem is hidden, not just disabled, under the second operator's rights.
    EXPECT_FALSE(window.menuItem(QStringLiteral("mnuFindMem"))->isVisible());

    // Two tries at a change: the third "确认" keeps Bo at work.
    {
        test::ModalDriver driver({[](QWidget* modal) {
            for (int i = 0; i < 3; ++i) {
                typeLogOn(QStringLiteral("Ann"), QStringLiteral("nope"))(modal);
            }
        }});
        window.button(QStringLiteral("btnShift"))->click();
        EXPECT_TRUE(driver.finished());
    }
    EXPECT_EQ(shell->core().OperatorName(), QStringLiteral("Bo"));
    EXPECT_EQ(dialogs.shownTexts(), QStringList(2, QStringLiteral("密码错误。")));
    // Failed tries at a change are not logged: the count stays at the two events from the earlier
    // change.
    EXPECT_EQ(events().size(), 2);
}

TEST_F(ServerAppTest, ASecondServerOnTheSameDataFolderIsRefused)
{
    // first stays alive through the test, so its hold on the data folder is in place when the
    // second shell starts. The refusal is a single warning box with the texts checked below.
    auto first = makeShell();
    ASSERT_EQ(first->start(), ServerApp::Start::Running);
    auto second = makeShell();
    EXPECT_EQ(second->start(), ServerApp::Start::AlreadyRunning);
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown().at(0).text, QStringLiteral("服务器已经在运行了。"));
    EXPECT_EQ(dialogs.shown().at(0).title, QStringLiteral("Brenvik网管软件服务端"));
    EXPECT_EQ(dialogs.shown().at(0).icon, Dialogs::Icon::Warning);
}

TEST_F(ServerAppTest, StartUpEntriesRunByTheirFirstLetter)
{
    createServerKey();
    // The first entry names a library file that does not exist in the temporary directory, so no
    // library is loaded and no launcher request comes from it. The other two reach the launcher as
    // a document to open and a command line to run, in the order asserted.
    registry->writeText(RegistryKeys::serverRun(), QStringLiteral("dPlugin"), dir.filePath(QStringLiteral("none.so")));
    registry->writeText(RegistryKeys::serverRun(), QStringLiteral("Edoc"), QStringLiteral("/srv/readme.txt"));
    registry->writeText(RegistryKeys::serverRun(), QStringLiteral("run"), QStringLiteral("xclock -digital"));
    auto shell = makeShell();
    ASSERT_EQ(shell->start(), ServerApp::Start::Running);
    EXPECT_EQ(launcher.requests(),
              (QList<FakeLauncher::Request>{
                  {FakeLauncher::Request::Kind::OpenDocument, QStringLiteral("/srv/readme.txt"), {}, {}},
                  {FakeLauncher::Request::Kind::RunCommandLine, QStringLiteral("xclock -digital"), {}, {}}}));
    EXPECT_EQ(shell->core().startupEntries().loadedLibraries(), 0);
}

TEST_F(ServerAppTest, TheSettingsPasswordGuardsTheSettingsAndBothOutcomesAreLogged)
{
    createServerKey();
    // The settings password is stored only as its hash. N5Click asks for it through FakeDialogs,
    // whose queued text answers the prompt.
    registry->writeText(RegistryKeys::server(), QStringLiteral("设置密码"), PasswordHash::hash(QStringLiteral("set")));
    auto shell = makeShell();
    ASSERT_EQ(shell->start(), ServerApp::Start::Running);
    TfrmServerMain& bar = shell->mainBar();

    dialogs.answerText(QStringLiteral("wrong"));
    // A wrong password shows the prompt and then the error, opens no settings dialog and logs
    // nothing.
    EXPECT_FALSE(bar.N5Click());
    EXPECT_EQ(dialogs.shownTexts(),
              (QStringList{QStringLiteral("请输入进入设置程序密码:"), QStringLiteral("密码错误.")}));
    EXPECT_TRUE(events().isEmpty());

    dialogs.clear();
    dialogs.answerText(QStringLiteral("set"));
    {
        test::ModalDriver driver({[](QWidget* modal) {
            // Cancelling the settings dialog after the right password still logs the event for
            // entering without changes. No operator is logged on, so the event's operator part is
            // empty.
            static_cast<QDialog*>(modal)->reject();
        }});
        EXPECT_FALSE(bar.N5Click());
        EXPECT_TRUE(driver.finished());
    }
    EXPECT_EQ(events(), QStringList{QStringLiteral("进入设置程序但没做修改/")});

    // Confirmed: the core keeps the change, with the running program as its start-up entry.
    dialogs.clear();
    dialogs.answerText(QStringLiteral("set"));
    {
        test::ModalDriver driver({[](QWidget* modal) {
            modal->findChild<QAbstractButton*>(QStringLiteral("cbAutoRun"))->setChecked(true);
            modal->findChild<QAbstractButton*>(QStringLiteral("btnOK"))->click();
        }});
        EXPECT_TRUE(bar.N5Click());
        EXPECT_TRUE(driver.finished());
    }
    EXPECT_TRUE(autostart.startsWithSession(ServerCore::autostartId()));
    ASSERT_FALSE(autostart.requests().isEmpty());
    // Checking cbAutoRun and confirming registers the program path given in Options as the whole
    // start-up command, with no arguments.
    EXPECT_EQ(autostart.requests().last().command, QStringList{QStringLiteral("/opt/brenvik/brenvik-server")});
    EXPECT_EQ(events(),
              (QStringList{QStringLiteral("进入设置程序但没做修改/"), QStringLiteral("进入设置程序并进行了修改/")}));
}

TEST_F(ServerAppTest, LeavingAsksTheExitPasswordAndRemindsOfTheBackup)
{
    createServerKey();
    // The exit password is stored as a hash. LastDate is a day count from DateTime::epoch, set
    // here to six days before the clock's day.
    registry->writeText(RegistryKeys::server(), QStringLiteral("清空密码"), PasswordHash::hash(QStringLiteral("out")));
    registry->writeInteger(RegistryKeys::server(), QStringLiteral("Backup"), 2);
    const int today = static_cast<int>(DateTime::epoch().daysTo(clock.now().date()));
    registry->writeInteger(RegistryKeys::server(), QStringLiteral("LastDate"), today - 6);
    // The backup program becomes an executable script in the temporary directory, so launching it
    // can succeed. It must be set before makeShell, which passes it in Options.
    backupProgram = dir.write(QStringLiteral("bakmora"), "#!/bin/sh\n");
    QFile::setPermissions(backupProgram, QFile::permissions(backupProgram) | QFile::ExeOwner);
    // A state file in the older format holding one name. With no session running at exit, it is
    // expected to be deleted.
    dir.write(QStringLiteral("server/CompStat.VS"), "PC01\r\n");
    auto shell = makeShell();
    ASSERT_EQ(shell->start(), ServerApp::Start::Running);
    // Start-up dialogs are cleared so that the later checks see only those from confirmExit.
    // Answers are queued in the order the prompts come: the leave question, then the password,
    // then the backup question.
    dialogs.clear();

    // No, then a wrong exit password: Server stays.
    dialogs.answerMessage(Dialogs::Button::No);
    // Answering No to the leave question ends confirmExit before any password is asked.
    EXPECT_FALSE(shell->confirmExit());
    dialogs.answerMessage(Dialogs::Button::Yes);
    dialogs.answerText(QStringLiteral("bad"));
    EXPECT_FALSE(shell->confirmExit());
    EXPECT_EQ(dialogs.shown().last().text, QStringLiteral("密码错误。"));
    EXPECT_EQ(dialogs.shown().last().title, QStringLiteral("Mimbo告诉您"));

    // The right password; six days since the last backup: it is due.
    dialogs.clear();
    dialogs.answerMessage(Dialogs::Button::Yes);
    dialogs.answerText(QStringLiteral("out"));
    dialogs.answerMessage(Dialogs::Button::Yes);
    // Confirming the backup launches the backup program with the data-folder argument and stores
    // today's day count as LastDate. The exit is logged with an empty operator.
    EXPECT_TRUE(shell->confirmExit());
    EXPECT_EQ(dialogs.shownTexts(), (QStringList{QStringLiteral("是否真要离开我？"), QStringLiteral("请输入退出密码"),
                                                 QStringLiteral("预定的数据备份时间到，是否要进行备份？")}));
    EXPECT_TRUE(dialogs.problems().isEmpty()) << dialogs.problems().join(u'\n').toStdString();
    ASSERT_FALSE(launcher.requests().isEmpty());
    EXPECT_TRUE(launcher.requests().last().text.contains(QStringLiteral("--data-dir")));
    EXPECT_EQ(
        Registry(DataFolder::registryFile(folder)).readInteger(RegistryKeys::server(), QStringLiteral("LastDate"), 0),
        today);
    EXPECT_EQ(events(), QStringList{QStringLiteral("服务端正常退出/")});
    // No session runs: the older state file goes.
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath(QStringLiteral("CompStat.VS"))));
}

TEST_F(ServerAppTest, FiveDaysAfterTheLastBackupNothingIsAsked)
{
    createServerKey();
    registry->writeInteger(RegistryKeys::server(), QStringLiteral("Backup"), 2);
    const int today = static_cast<int>(DateTime::epoch().daysTo(clock.now().date()));
    // Five days since the last backup, against six in the test above: with this Backup value the
    // question comes after six days but not after five. No exit password is stored, so only the
    // leave question is shown.
    registry->writeInteger(RegistryKeys::server(), QStringLiteral("LastDate"), today - 5);
    auto shell = makeShell();
    ASSERT_EQ(shell->start(), ServerApp::Start::Running);
    dialogs.answerMessage(Dialogs::Button::Yes);
    EXPECT_TRUE(shell->confirmExit());
    EXPECT_EQ(dialogs.shownTexts(), QStringList{QStringLiteral("是否真要离开我？")});
}

TEST_F(ServerAppTest, RunningSessionsComeBackAndTheirClientsAreToldAgain)
{
    createServerKey();
    ComputerList before;
    ComputerEntry& net = before.add(QStringLiteral("PC01"));
    net.startTime = QStringLiteral("8:00:00");
    net.sessionType = QStringLiteral("上网");
    net.setStartStamp(QStringLiteral("46369.33333333"));
    ComputerEntry& night = before.add(QStringLiteral("PC02"));
    night.startTime = QStringLiteral("22:00:00");
    night.sessionType = QStringLiteral("通宵");
    night.setStartStamp(QStringLiteral("46368.91666667"));
    before.add(QStringLiteral("PC03"));
    // The state file is written before start, so the shell begins with these three rows and their
    // sessions.
    ASSERT_TRUE(ComputerStateFile::save(before, folder));

    const std::unique_ptr<test::RoomPeer> room = enrolledRoom();
    test::RoomPeer& peer = *room;
    auto shell = makeShell();
    ASSERT_EQ(shell->start(), ServerApp::Start::Running);
    ComputerList& computers = shell->core().computers();
    ASSERT_EQ(computers.count(), 3);
    // Rows come back Unreachable until their computer answers. The start stamp text is kept
    // exactly as it was saved.
    EXPECT_EQ(computers.at(0).state, ComputerState::Unreachable);
    EXPECT_EQ(computers.at(1).startStamp(), QStringLiteral("46368.91666667"));

    // The predicate looks through what the peer heard from the counter for a start command to the
    // named computer with the given mode. It counts the command only if Server signed it. The
    // third, fifth and sixth lines hold the computer, the command and the mode.
    const auto told = [&](const char* name, const char* mode) {
        for (const test::RoomPeer::Heard& heard : peer.heardFrom(QStringLiteral("COUNTER"))) {
            if (heard.lines.size() >= 6 && heard.lines.at(2) == QString::fromUtf8(name) &&
                heard.lines.at(4) == QStringLiteral("命令：上机了") && heard.lines.at(5) == QString::fromUtf8(mode)) {
                return heard.signedByServer;
            }
        }
        return false;
    };
    // The net session is sent with mode "net" and the 通宵 session with "nolim"; the wait allows
    // three seconds.
    EXPECT_TRUE(test::waitUntil([&] { return told("PC01", "net") && told("PC02", "nolim"); }, 3000));

    // Leaving with sessions keeps them in the state file.
    computers.clear();
    dialogs.answerMessage(Dialogs::Button::Yes);
    // Clearing the rows and adding one session just before leaving shows that the state file is
    // rewritten from the current rows at exit: only PC09 is expected back. The Yes queued above
    // answers the leave question.
    ComputerEntry& again = computers.add(QStringLiteral("PC09"));
    again.startTime = QStringLiteral("10:00:00");
    again.sessionType = QStringLiteral("普通");
    again.setStartStamp(QStringLiteral("46369.41666667"));
    EXPECT_TRUE(shell->confirmExit());
    ComputerList after;
    ASSERT_TRUE(ComputerStateFile::load(after, folder, clock.now()).ok());
    ASSERT_EQ(after.count(), 1);
    EXPECT_EQ(after.at(0).name, QStringLiteral("PC09"));
}

TEST_F(ServerAppTest, ACorruptRegistryStartsOnDefaultsAndSaysSo)
{
    // The fixture's Registry is dropped so that the garbage written below is the file the shell
    // reads.
    registry.reset();
    // The explicit length keeps the bytes after the leading zero byte, where a plain C-string
    // constructor would stop.
    dir.write(QStringLiteral("server/registry.ini"),
              QByteArray("\x00\x01\xff[[[garbage\n=\nx=\"unterminated\n[a\n", 30));
    auto shell = makeShell();
    ASSERT_EQ(shell->start(), ServerApp::Start::Running);
    ASSERT_FALSE(dialogs.shown().isEmpty());
    // Start still runs: the first dialog names the unreadable file, and settings such as the
    // minimum minutes fall back to their defaults.
    EXPECT_TRUE(dialogs.shown().at(0).text.contains(QStringLiteral("registry.ini")));
    EXPECT_EQ(shell->core().settings().minimumMinutes, 1);
}

TEST_F(ServerAppTest, LockingTheCounterComputerNeedsTheUnlockPassword)
{
    createServerKey();
    registry->writeText(RegistryKeys::server(), QStringLiteral("锁定密码"), PasswordHash::hash(QStringLiteral("open")));
    auto shell = makeShell();
    ASSERT_EQ(shell->start(), ServerApp::Start::Running);
    TfrmServerMain& bar = shell->mainBar();
    // The menu command locks the counter. While it is locked, ending the desktop session is
    // refused.
    shell->mainWindow().menuItem(QStringLiteral("mnuLockComputer"))->trigger();
    ASSERT_TRUE(bar.computerLocked());
    // A locked counter does not let the desktop session end.
    EXPECT_FALSE(bar.endSessionQuery());
    // A click on the lock screen asks for the password. The wrong one keeps the lock and returns
    // false; the right one unlocks.
    dialogs.answerText(QStringLiteral("wrong"));
    EXPECT_FALSE(bar.lockScreen().FormClick());
    dialogs.answerText(QStringLiteral("open"));
    EXPECT_TRUE(bar.lockScreen().FormClick());
    EXPECT_FALSE(bar.computerLocked());
}

TEST_F(ServerAppTest, TheViewIsKeptAtOnceAndComesBackAtTheNextStart)
{
    createServerKey();
    // Widths from a version with fewer columns are not used.
    registry->writeInteger(RegistryKeys::viewSettings(), QStringLiteral("col0"), 333);
    {
        auto shell = makeShell();
        ASSERT_EQ(shell->start(), ServerApp::Start::Running);
        // At start the stale col0 is ignored and removed from the registry.
        EXPECT_NE(shell->mainWindow().columnWidths().value(0), 333);
        EXPECT_FALSE(Registry(DataFolder::registryFile(folder))
                         .valueExists(RegistryKeys::viewSettings(), QStringLiteral("col0")));
        // The list view, grid lines and the tall toolbar are set here. The shell is destroyed at
        // the end of the block, and the values, including a width for col9, are then read back
        // through a fresh Registry.
        shell->mainWindow().menuItem(QStringLiteral("mnuViewList"))->trigger();
        shell->mainWindow().menuItem(QStringLiteral("mnuGridLine"))->trigger();
        shell->mainWindow().button(QStringLiteral("btnLong"))->click();
    }
    const Registry stored(DataFolder::registryFile(folder));
    EXPECT_EQ(stored.readInteger(RegistryKeys::viewSettings(), QStringLiteral("icon"), 0), 1);
    EXPECT_EQ(stored.readInteger(RegistryKeys::viewSettings(), QStringLiteral("Toolbar"), 0), 41);
    EXPECT_TRUE(stored.valueExists(RegistryKeys::viewSettings(), QStringLiteral("col9")));

    // A new shell on the same folder restores all three settings from the registry.
    auto shell = makeShell();
    ASSERT_EQ(shell->start(), ServerApp::Start::Running);
    const ComputerViewOptions view = shell->mainWindow().viewOptions();
    EXPECT_EQ(view.icon, 1);
    EXPECT_TRUE(view.gridline);
    EXPECT_TRUE(view.tallToolbar);
    EXPECT_TRUE(shell->mainWindow().menuItem(QStringLiteral("mnuViewList"))->isChecked());
}

namespace {

QStringList rowNames(const ComputerList& computers)
{
    // Row names in list order, used to compare the room after additions and deletions.
    QStringList names;
    for (int i = 0; i < computers.count(); ++i) {
        names.append(computers.at(i).name);
    }
    return names;
}

QList<ComputerState> rowStates(const ComputerList& computers)
{
    // Row states in list order, matched against the rows from rowNames.
    QList<ComputerState> states;
    for (int i = 0; i < computers.count(); ++i) {
        states.append(computers.at(i).state);
    }
    return states;
}

// A state file with one running session (on the second row).
void saveRoom(const QString& folder, std::initializer_list<const char*> names, const char* busy = nullptr)
{
    // Only the row whose name equals busy gets a session, with an 8:00:00 start, a deposit of 20
    // and the type 上网; with busy null every row is idle. A failed save marks the test failed but
    // returns only from this helper.
    ComputerList room;
    for (const char* name : names) {
        ComputerEntry& row = room.add(QString::fromUtf8(name));
        if (busy != nullptr && qstrcmp(name, busy) == 0) {
            row.startTime = QStringLiteral("8:00:00");
            row.setDeposit(QStringLiteral("20"));
            row.sessionType = QStringLiteral("上网");
            row.setStartStamp(QStringLiteral("46369.33333333"));
        }
    }
    ASSERT_TRUE(ComputerStateFile::save(room, folder));
}

} // namespace

TEST_F(ServerAppTest, ARefreshMarksEveryRowAndAsksTheRoomAfterAWait)
{
    createServerKey();
    // PC02 is the one row with a session, and it never answers below.
    saveRoom(folder, {"PC01", "PC02", "PC03"}, "PC02");
    const std::unique_ptr<test::RoomPeer> room = enrolledRoom();
    test::RoomPeer& peer = *room;
    auto shell = makeShell();
    ASSERT_EQ(shell->start(), ServerApp::Start::Running);
    TfrmComputerManager& window = shell->mainWindow();
    ComputerList& computers = shell->core().computers();
    const QString request = QStringLiteral("命令：返回状态");
    const QString counter = QStringLiteral("COUNTER");
    // Start-up asks once by itself.
    ASSERT_TRUE(test::waitUntil([&] { return peer.count(counter, request) == 1; }));
    // The start-up request is counted before any reply, so the refresh's request can be told apart
    // as the second.
    peer.reply(QStringLiteral("PC01"), counter, {QStringLiteral("执行：返回状态!!"), QStringLiteral("正常")});
    ASSERT_TRUE(test::waitUntil([&] { return computers.at(0).state == ComputerState::Normal; }));

    window.button(QStringLiteral("btnRefresh"))->click();
    // The refresh marks every row Unreachable at once, before any request goes out. The status
    // line still counts PC02's session: three computers, one billing, two left.
    EXPECT_EQ(rowStates(computers), QList<ComputerState>(3, ComputerState::Unreachable));
    EXPECT_EQ(window.statusText(2), QStringLiteral("计算机共 3 台, 其中 1 台正在计费, 剩余 2 台"));
    // The request waits for its timer, so the window is not held up.
    QTimer& wait = shell->core().statusRequestTimer();
    EXPECT_TRUE(wait.isActive());
    EXPECT_EQ(wait.interval(), 300);
    // Once the 300 ms timer fires, the second request goes out, signed by Server.
    ASSERT_TRUE(test::waitUntil([&] { return peer.count(counter, request) == 2; }));
    EXPECT_TRUE(peer.heardFrom(counter).last().signedByServer);

    // Those that answer are marked again; a silent one stays Unreachable.
    peer.reply(QStringLiteral("PC03"), counter, {QStringLiteral("执行：返回状态!!"), QStringLiteral("锁定")});
    // PC03 answers locked and PC01 answers normal. The silent PC02 stays Unreachable despite its
    // session.
    peer.reply(QStringLiteral("PC01"), counter, {QStringLiteral("执行：返回状态!!"), QStringLiteral("正常")});
    ASSERT_TRUE(test::waitUntil([&] { return computers.at(0).state == ComputerState::Normal; }));
    EXPECT_EQ(rowStates(computers),
              (QList<ComputerState>{ComputerState::Normal, ComputerState::Unreachable, ComputerState::Locked}));

    // The automatic refresh is the same refresh.
    auto* automatic = window.findChild<QTimer*>(QStringLiteral("RefreshTimer"));
    ASSERT_NE(automatic, nullptr);
    // At 20 ms the refresh timer may fire more than once before the wait sees a third request.
    // After it stops, PC01, which answered earlier, is Unreachable again, so the automatic refresh
    // marks rows as the button does.
    automatic->start(20);
    EXPECT_TRUE(test::waitUntil([&] { return peer.count(counter, request) >= 3; }));
    automatic->stop();
    EXPECT_EQ(computers.at(0).state, ComputerState::Unreachable);
}

TEST_F(ServerAppTest, VirtualComputersAreAddedWhereTheirNamesAreMissing)
{
    createServerKey();
    // vCom2 already exists in the saved room, so a count of 3 fills in only the missing vCom1 and
    // vCom3.
    saveRoom(folder, {"PC01", "vCom2"});
    auto shell = makeShell();
    ASSERT_EQ(shell->start(), ServerApp::Start::Running);
    TfrmComputerManager& window = shell->mainWindow();
    ComputerList& computers = shell->core().computers();
    dialogs.clear();

    dialogs.answerText(QStringLiteral("3"));
    window.selectNames({QStringLiteral("PC01")});
    window.menuItem(QStringLiteral("mnuVirtual"))->trigger();
    ASSERT_EQ(dialogs.shown().size(), 1);
    const FakeDialogs::ShownBox& box = dialogs.shown().at(0);
    EXPECT_EQ(box.kind, FakeDialogs::Kind::Input);
    EXPECT_EQ(box.title, QStringLiteral("虚拟计算机"));
    EXPECT_EQ(box.defaultText, QStringLiteral("0"));
    // New rows go after the existing ones, in number order. They start Normal, while the kept
    // vCom2 keeps the Unreachable state it started with, and no new row has a session.
    EXPECT_EQ(rowNames(computers), (QStringList{QStringLiteral("PC01"), QStringLiteral("vCom2"),
                                                QStringLiteral("vCom1"), QStringLiteral("vCom3")}));
    EXPECT_EQ(computers.find(QStringLiteral("vCom1"))->state, ComputerState::Normal);
    EXPECT_EQ(computers.find(QStringLiteral("vCom2"))->state, ComputerState::Unreachable);
    EXPECT_FALSE(computers.find(QStringLiteral("vCom3"))->inSession());

    struct Case
    {
        QString answer;
        QString message; // empty: none
    };
    const QString wrong = QStringLiteral("输入计算机数量错误.");
    // Cancel, an empty answer and "0" add nothing and show nothing more. Text that is not a whole
    // number gets the count error, and a negative number gets the at-least-one error. The count
    // stays at four in every case.
    const Case cases[] = {
        {Dialogs::cancelledText(), {}},
        {QString(), {}},
        {QStringLiteral("0"), {}},
        {QStringLiteral("abc"), wrong},
        {QStringLiteral("2.5"), wrong},
        {QStringLiteral("3台"), wrong},
        {QStringLiteral("-2"), QStringLiteral("虚拟计算机的数量至少是1台.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        dialogs.clear();
        dialogs.answerText(c.answer);
        // An Ok answer is queued only when an error box is expected after the input box.
        if (!c.message.isEmpty()) {
            dialogs.answerMessage(Dialogs::Button::Ok);
        }
        window.button(QStringLiteral("btnVir"))->click();
        EXPECT_EQ(computers.count(), 4);
        if (c.message.isEmpty()) {
            EXPECT_EQ(dialogs.shown().size(), 1);
        } else {
            ASSERT_EQ(dialogs.shown().size(), 2);
            EXPECT_EQ(dialogs.shown().at(1).text, c.message);
            EXPECT_EQ(dialogs.shown().at(1).title, QStringLiteral("错误"));
            EXPECT_EQ(dialogs.shown().at(1).icon, Dialogs::Icon::Warning);
        }
        EXPECT_TRUE(dialogs.problems().isEmpty()) << dialogs.problems().join(u'\n').toStdString();
    }
}

TEST_F(ServerAppTest, DeletingNeedsRowsWithoutASessionAndAYes)
{
    createServerKey();
    saveRoom(folder, {"PC01", "PC02", "PC03", "PC04"}, "PC03");
    // The state file's bytes right after saving, kept to show later that a deletion does not
    // rewrite the file.
    const QByteArray stored = dir.read(QStringLiteral("server/CompStat.VSL"));
    auto shell = makeShell();
    ASSERT_EQ(shell->start(), ServerApp::Start::Running);
    TfrmComputerManager& window = shell->mainWindow();
    ComputerList& computers = shell->core().computers();
    dialogs.clear();

    // One running session in the selection: nothing goes, nothing is asked.
    window.selectNames({QStringLiteral("PC01"), QStringLiteral("PC03"), QStringLiteral("PC04")});
    // The Ok answer goes to the warning that names the busy PC03: no question is asked and no row
    // goes.
    dialogs.answerMessage(Dialogs::Button::Ok);
    window.menuItem(QStringLiteral("mnuDelete"))->trigger();
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown().at(0).text,
              QStringLiteral("你选择的计算机\"PC03\"已经在计时状态,不能删除,如果要删除,请到他下机以后再删除。"));
    EXPECT_EQ(dialogs.shown().at(0).title, QStringLiteral("Mimbo告诉你"));
    EXPECT_EQ(dialogs.shown().at(0).icon, Dialogs::Icon::Warning);
    EXPECT_EQ(computers.count(), 4);

    // Idle rows: asked first.
    window.selectNames({QStringLiteral("PC01"), QStringLiteral("PC04")});
    dialogs.clear();
    // No, then Yes, gives the same question twice. Only the second removes PC01 and PC04 and
    // clears the selection, leaving PC02 and the busy PC03.
    dialogs.answerMessage(Dialogs::Button::No);
    window.menuItem(QStringLiteral("mnuDelete"))->trigger();
    EXPECT_EQ(computers.count(), 4);
    dialogs.answerMessage(Dialogs::Button::Yes);
    window.menuItem(QStringLiteral("mnuDelete"))->trigger();
    EXPECT_EQ(dialogs.shownTexts(), QStringList(2, QStringLiteral("是否真要删除选中计算机?")));
    EXPECT_EQ(dialogs.shown().at(1).title, QStringLiteral("询问"));
    EXPECT_EQ(dialogs.shown().at(1).buttons, Dialogs::Buttons::YesNo);
    EXPECT_EQ(rowNames(computers), (QStringList{QStringLiteral("PC02"), QStringLiteral("PC03")}));
    EXPECT_TRUE(window.selectedNames().isEmpty());
    // The state file waits for the next save.
    EXPECT_EQ(dir.read(QStringLiteral("server/CompStat.VSL")), stored);
    EXPECT_TRUE(dialogs.problems().isEmpty()) << dialogs.problems().join(u'\n').toStdString();
}

TEST_F(ServerAppTest, TheNotePadAndTheKnownComputersOutliveServer)
{
    createServerKey();
    // The memo file is written in AnsiText's encoding with CRLF line ends. The window shows the
    // text with LF and without the final line end.
    const QByteArray memo = AnsiText::encode(QStringLiteral("明天交电费\r\n找老王\r\n"));
    dir.write(QStringLiteral("server/Memo.txt"), memo);
    saveRoom(folder, {"PC01", "PC02"});
    const QByteArray stored = dir.read(QStringLiteral("server/CompStat.VSL"));
    {
        auto shell = makeShell();
        ASSERT_EQ(shell->start(), ServerApp::Start::Running);
        TfrmComputerManager& window = shell->mainWindow();
        EXPECT_EQ(window.memoText(), QStringLiteral("明天交电费\n找老王"));
        EXPECT_TRUE(window.memoShown());

        // Leaving the pad after a change writes it at once.
        window.setMemoText(QStringLiteral("明天交电费\n找老王\n买纸"));
        // With the modified flag set, emitting memoLeft writes the pad at once: each line ends
        // with CRLF, the last one included, and the flag is cleared.
        window.setMemoModified(true);
        Q_EMIT window.findChild<ComputerInfoPanel*>()->memoLeft();
        EXPECT_EQ(dir.read(QStringLiteral("server/Memo.txt")),
                  AnsiText::encode(QStringLiteral("明天交电费\r\n找老王\r\n买纸\r\n")));
        EXPECT_FALSE(window.memoModified());

        // Closing without a running session keeps the state file as it was.
        shell->core().computers().add(QStringLiteral("PC09"));
        // PC09 was added without a session. Closing with Yes leaves the state file's bytes
        // unchanged, so PC09 is gone at the next start.
        dialogs.answerMessage(Dialogs::Button::Yes);
        EXPECT_TRUE(window.close());
        EXPECT_EQ(dir.read(QStringLiteral("server/CompStat.VSL")), stored);
    }
    {
        auto shell = makeShell();
        ASSERT_EQ(shell->start(), ServerApp::Start::Running);
        EXPECT_EQ(shell->mainWindow().memoText(), QStringLiteral("明天交电费\n找老王\n买纸"));
        // The rows are the two saved before, all Unreachable until they answer.
        EXPECT_EQ(rowNames(shell->core().computers()), (QStringList{QStringLiteral("PC01"), QStringLiteral("PC02")}));
        EXPECT_EQ(rowStates(shell->core().computers()), QList<ComputerState>(2, ComputerState::Unreachable));

        // A pad of blanks leaves no file behind.
        shell->mainWindow().setMemoText(QStringLiteral(" \n  "));
        // The blank text is set without the modified flag, yet closing still removes Memo.txt.
        dialogs.answerMessage(Dialogs::Button::Yes);
        EXPECT_TRUE(shell->mainWindow().close());
        EXPECT_FALSE(QFile::exists(QDir(folder).filePath(QStringLiteral("Memo.txt"))));
    }
    // An empty pad at start stays hidden.
    auto shell = makeShell();
    // With no memo file the pad is hidden at start.
    ASSERT_EQ(shell->start(), ServerApp::Start::Running);
    EXPECT_FALSE(shell->mainWindow().memoShown());
    EXPECT_TRUE(dialogs.problems().isEmpty()) << dialogs.problems().join(u'\n').toStdString();
}

TEST_F(ServerAppTest, ASessionStartedFromTheMainWindowIsSentSavedAndPriced)
{
    createServerKey();
    // Three rates of 4 and one time period, so the 90 minutes below cost 1.5 × 4 = 6.
    registry->writeMoney(RegistryKeys::billing(), QStringLiteral("费率1"), Money::fromYuan(4));
    registry->writeMoney(RegistryKeys::billing(), QStringLiteral("费率2"), Money::fromYuan(4));
    registry->writeMoney(RegistryKeys::billing(), QStringLiteral("费率3"), Money::fromYuan(4));
    registry->writeInteger(RegistryKeys::billing(), QStringLiteral("时间段数"), 1);
    const std::unique_ptr<test::RoomPeer> room = enrolledRoom();
    test::RoomPeer& peer = *room;
    auto shell = makeShell();
    ASSERT_EQ(shell->start(), ServerApp::Start::Running);
    // PC05 is added after start and selected. btnUp opens the start dialog, where rbType2 and
    // Button1 pick the 上网 type and confirm it.
    shell->core().computers().add(QStringLiteral("PC05"));
    TfrmComputerManager& window = shell->mainWindow();
    window.selectNames({QStringLiteral("PC05")});
    {
        test::ModalDriver driver({[](QWidget* modal) {
            modal->findChild<QRadioButton*>(QStringLiteral("rbType2"))->setChecked(true);
            QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);
        }});
        window.button(QStringLiteral("btnUp"))->click();
        EXPECT_TRUE(driver.finished());
    }
    const ComputerEntry* row = shell->core().computers().find(QStringLiteral("PC05"));
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(row->inSession()) << dialogs.problems().join(u'\n').toStdString();
    EXPECT_EQ(row->sessionType, QStringLiteral("上网"));
    const auto told = [&] {
        for (const test::RoomPeer::Heard& heard : peer.heardFrom(QStringLiteral("COUNTER"))) {
            if (heard.lines.size() >= 6 && heard.lines.at(2) == QStringLiteral("PC05") &&
                heard.lines.at(4) == QStringLiteral("命令：上机了") && heard.lines.at(5) == QStringLiteral("net")) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(test::waitUntil(told, 3000));
    // The session is in the state file at once.
    ComputerList saved;
    // The state file, loaded at the clock's current time, already holds the session before any
    // exit.
    ASSERT_TRUE(ComputerStateFile::load(saved, folder, clock.now()).ok());
    ASSERT_NE(saved.find(QStringLiteral("PC05")), nullptr);
    EXPECT_TRUE(saved.find(QStringLiteral("PC05"))->inSession());
    // An hour and a half later it costs 6 at 4 an hour.
    clock.advanceMinutes(90);
    // The fee is computed from the row's billed data and the settings' fee inputs at the advanced
    // clock time.
    EXPECT_EQ(TimeFee(row->billed(), FeeInputs::from(shell->core().settings()), {}, clock.now()).valueOr(Money()),
              Money::fromYuan(6));
}

TEST_F(ServerAppTest, AMemberLoggingOnAtAClientGetsASessionThatIsSavedAtOnce)
{
    createServerKey();
    const std::unique_ptr<test::RoomPeer> room = enrolledRoom();
    test::RoomPeer& peer = *room;
    auto shell = makeShell();
    ASSERT_EQ(shell->start(), ServerApp::Start::Running);
    ASSERT_NE(shell->core().database(), nullptr);
    Query& q = shell->core().database()->query();
    // The member is inserted straight into userlist with card M0042, a balance of 50 and the hash
    // of 1234 as password.
    q.setText(QStringLiteral("INSERT INTO userlist(UserName,AccountDate,CardId,remain,password,status,tmemo,zhekou,"
                             "jishi,vail,jingban) VALUES('李四',:b,'M0042',:d,:e,'正常',' ',100,600,:j,'张三')"));
    q.bindDateTime(QStringLiteral(":b"), clock.now());
    q.bindMoney(QStringLiteral(":d"), Money::fromYuan(50));
    q.bindText(QStringLiteral(":e"), PasswordHash::hash(QStringLiteral("1234")));
    q.bindDateTime(QStringLiteral(":j"), QDateTime());
    q.execute();
    q.clear();
    shell->core().computers().add(QStringLiteral("PC05"));

    // The client's log-on request carries the card and then, after "~", the typed password. The
    // expected result is a signed start command to PC05 with mode net.
    peer.request(QStringLiteral("PC05"), QStringLiteral("up1M0042~1234"));
    const auto told = [&] {
        for (const test::RoomPeer::Heard& heard : peer.heardFrom(QStringLiteral("COUNTER"))) {
            if (heard.lines.size() >= 6 && heard.lines.at(2) == QStringLiteral("PC05") &&
                heard.lines.at(4) == QStringLiteral("命令：上机了") && heard.lines.at(5) == QStringLiteral("net")) {
                return heard.signedByServer;
            }
        }
        return false;
    };
    ASSERT_TRUE(test::waitUntil(told, 3000));
    // The card number is kept on the row and written to the state file at once, together with the
    // 上网 type.
    EXPECT_EQ(shell->core().computers().find(QStringLiteral("PC05"))->cardId, QStringLiteral("M0042"));
    ComputerList saved;
    ASSERT_TRUE(ComputerStateFile::load(saved, folder, clock.now()).ok());
    ASSERT_NE(saved.find(QStringLiteral("PC05")), nullptr);
    EXPECT_EQ(saved.find(QStringLiteral("PC05"))->cardId, QStringLiteral("M0042"));
    EXPECT_EQ(saved.find(QStringLiteral("PC05"))->sessionType, QStringLiteral("上网"));
}

TEST_F(ServerAppTest, AMemberLeavingAtTheClientIsSettledAndThePcRestarted)
{
    createServerKey();
    registry->writeInteger(RegistryKeys::server(), QStringLiteral("Smodes"), 1);
    const std::unique_ptr<test::RoomPeer> room = enrolledRoom();
    test::RoomPeer& peer = *room;
    auto shell = makeShell();
    ASSERT_EQ(shell->start(), ServerApp::Start::Running);
    Database& database = *shell->core().database();
    Query& q = database.query();
    // The member has a balance of 50 and 600 in jishi. PC06 then gets a cash session of type 普通
    // and PC05 a member session on M0042, after which 100 minutes pass.
    q.setText(QStringLiteral("INSERT INTO userlist(UserName,CardId,remain,password,status,tmemo,zhekou,jishi,jingban) "
                             "VALUES('李四','M0042',50,'','正常',' ',100,600,'张三')"));
    q.execute();
    q.clear();
    for (const char* name : {"PC05", "PC06"}) {
        shell->core().computers().add(QString::fromUtf8(name));
    }
    ASSERT_TRUE(shell->core().startCashSession(QStringLiteral("PC06"), QStringLiteral("普通")));
    shell->core().startSessions(
        {QStringLiteral("PC05")},
        SessionFields{QStringLiteral("0"), QString(), QStringLiteral("M0042"), QStringLiteral("上网"), QString()});
    clock.advanceMinutes(100);

    // A cash customer is sent to the counter.
    peer.request(QStringLiteral("PC06"), QStringLiteral("down"));
    // Builds a wait predicate for a signed message to the computer whose lines from the fifth on
    // contain the text. computer and line are copied into the inner lambda, so it stays valid
    // after the outer call returns; peer is held by reference.
    const auto heard = [&](const char* computer, const QString& line) {
        return [&peer, computer, line] {
            for (const test::RoomPeer::Heard& h : peer.heardFrom(QStringLiteral("COUNTER"))) {
                if (h.signedByServer && h.lines.size() >= 5 && h.lines.at(2) == QString::fromUtf8(computer) &&
                    h.lines.mid(4).contains(line)) {
                    return true;
                }
            }
            return false;
        };
    };
    // Leaving at the client is refused for the cash customer: the message sends the customer to
    // the counter, and the session stays open.
    EXPECT_TRUE(test::waitUntil(heard("PC06", QStringLiteral("在客户端下机只对会员有效，请您到服务台去结账")), 3000));
    EXPECT_TRUE(shell->core().computers().find(QStringLiteral("PC06"))->inSession());

    // A member is settled from the card, told the session ended, and restarted.
    peer.request(QStringLiteral("PC05"), QStringLiteral("down"));
    // The restart command is waited for. The end command is then checked once, so it must already
    // have been heard by that time.
    ASSERT_TRUE(test::waitUntil(heard("PC05", QStringLiteral("命令：重启计算机!!")), 3000));
    EXPECT_TRUE(heard("PC05", QStringLiteral("命令：立刻下机"))());
    EXPECT_FALSE(shell->core().computers().find(QStringLiteral("PC05"))->inSession());
    q.setText(QStringLiteral("SELECT remain,jishi FROM userlist WHERE cardid='M0042'"));
    q.open();
    // 100 minutes at the members' price of 3 yuan an hour.
    EXPECT_EQ(q.asMoney(0), Money::fromYuan(50) - Money::fromYuan(5));
    // jishi drops by the 100 minutes used, 600 − 100 = 500. One uselog row records the session
    // with the card mode.
    EXPECT_EQ(q.asInteger(1), 500);
    q.setText(QStringLiteral("SELECT COUNT(*) FROM uselog WHERE jisuanji='PC05' AND smode='刷卡'"));
    q.open();
    EXPECT_EQ(q.asInteger(0), 1);
    q.clear();
    ComputerList saved;
    // The state file is saved with PC05 ended, either removed or idle, and with PC06's cash
    // session kept.
    ASSERT_TRUE(ComputerStateFile::load(saved, folder, clock.now()).ok());
    const ComputerEntry* pc05 = saved.find(QStringLiteral("PC05"));
    EXPECT_TRUE(pc05 == nullptr || !pc05->inSession());
    ASSERT_NE(saved.find(QStringLiteral("PC06")), nullptr);
    EXPECT_TRUE(saved.find(QStringLiteral("PC06"))->inSession());
}

TEST_F(ServerAppTest, AMemberChangesTheCardPasswordFromThePcAndOnlyItsHashChanges)
{
    createServerKey();
    const std::unique_ptr<test::RoomPeer> room = enrolledRoom();
    test::RoomPeer& peer = *room;
    auto shell = makeShell();
    ASSERT_EQ(shell->start(), ServerApp::Start::Running);
    Query& q = shell->core().database()->query();
    q.setText(QStringLiteral("INSERT INTO userlist(UserName,CardId,remain,password,status,tmemo,zhekou,jishi,jingban) "
                             "VALUES('李四','M0042',50,:p,'正常',' ',100,600,'张三')"));
    // Stored as the hash of 1234, which the change request below gives as the old password.
    q.bindText(QStringLiteral(":p"), PasswordHash::hash(QStringLiteral("1234")));
    q.execute();
    q.clear();
    shell->core().computers().add(QStringLiteral("PC05"));
    shell->core().startSessions(
        {QStringLiteral("PC05")},
        SessionFields{QStringLiteral("0"), QString(), QStringLiteral("M0042"), QStringLiteral("上网"), QString()});

    // Quotes, "~" and "--" in the new password are its text, nothing else.
    const QString chosen = QStringLiteral("x', remain='9999~--");
    // The request is the old password, a "~", then the new one. The new password itself contains
    // "~", so everything after the first "~" is expected to be taken as the new password.
    peer.request(QStringLiteral("PC05"), QStringLiteral("cpas1234~") + chosen);
    const auto answered = [&] {
        for (const test::RoomPeer::Heard& h : peer.heardFrom(QStringLiteral("COUNTER"))) {
            if (h.signedByServer && h.lines.size() >= 6 && h.lines.at(2) == u"PC05" &&
                h.lines.at(5) == MemberCard::passwordChangedText()) {
                return true;
            }
        }
        return false;
    };
    // The answer is the password-changed text as the sixth line of a signed message to PC05; this
    // wait allows ten seconds.
    ASSERT_TRUE(test::waitUntil(answered, 10000));
    const std::optional<MemberCard::Info> card = shell->core().memberCards().find(QStringLiteral("M0042"));
    ASSERT_TRUE(card);
    // The stored password verifies against the whole chosen text, and the balance is still 50, so
    // the quote and comma in it changed no other column.
    EXPECT_TRUE(PasswordHash::verify(card->password, chosen).matches);
    EXPECT_EQ(card->remain, Money::fromYuan(50));
}
