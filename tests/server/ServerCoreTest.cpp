// Server's rules without its windows: the core on a data folder of its own,
// with fakes for the operating system and, where it sends, a peer on a
// reserved loopback port that hears what it says.
#include "server/core/ServerCore.h"

#include "common/AnsiText.h"
#include "common/Clock.h"
#include "common/DateTime.h"
#include "common/PasswordHash.h"
#include "common/Registry.h"
#include "common/RegistryKeys.h"
#include "common/db/Database.h"
#include "common/net/RoomKeys.h"
#include "server/charges/AttachItems.h"
#include "server/room/ComputerList.h"
#include "server/room/ComputerStateFile.h"
#include "server/room/SessionStart.h"
#include "server/settings/PayOffList.h"
#include "server/settings/ServerSettings.h"
#include "server/shell/ServerMain.h"
#include "tests/fakes/FakeAutostart.h"
#include "tests/fakes/FakeDataSourceErrorReporter.h"
#include "tests/fakes/FakeHostName.h"
#include "tests/fakes/FakeLauncher.h"
#include "tests/fakes/FakeSessionProgram.h"
#include "tests/fakes/FakeSoundPlayer.h"
#include "tests/fakes/TestClock.h"
#include "tests/server/CoreFakes.h"
#include "tests/support/ReservedPort.h"
#include "tests/support/RoomPeer.h"
#include "tests/support/TempDir.h"
#include "tests/support/Wait.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>
#include <memory>

using namespace brenvik;

namespace {

// Each test gets a fresh fixture: a temporary data folder, a reserved port, a fixed test clock and
// a core wired to the fakes from CoreFakes. The launcher, autostart and sessionProgram fakes
// record what the core asks of the system, so the tests can count and inspect those requests.
class ServerCoreTest : public ::testing::Test, protected test::CoreFakes
{
protected:
    // Settings are read from the registry in the temporary folder before any test body runs, so
    // each test starts from what that empty folder yields and changes only what it sets itself.
    ServerCoreTest() { core.loadSettings(); }

    // The network open on the reserved port, with a peer that hears it.
    void openNetwork()
    {
        // Both ports are the reserved one, so what the core sends to the room reaches the peer
        // listening there, and the loopback broadcast address keeps broadcasts on this machine.
        ServerSettings& settings = core.settings();
        settings.localPort = port.port();
        settings.remotePort = port.port();
        settings.broadcastAddress = QHostAddress(QStringLiteral("127.255.255.255"));
        // applySettings runs before openNetwork so the network opens with the ports and address
        // just set.
        core.applySettings();
        core.openNetwork();
        // The peer is created only after the network is open, with the room keys read from the
        // data folder; the dereference needs that file to load by then.
        peer =
            std::make_unique<test::RoomPeer>(*RoomKeys::load(dir.filePath(RoomKeys::fileName())), clock, port.port());
    }

    // The commands the peer heard for a computer: the lines after "VarNet".
    QList<QStringList> heardFor(const QString& computer) const
    {
        QList<QStringList> commands;
        // Only messages from COUNTER count, and only those whose second line is "M" and whose
        // third line names the computer. Everything from the fifth line on is the command. For
        // example, the lines A, M, PC01, B, 命令：上机了, net give the command {命令：上机了, net}, while a
        // message of four lines or fewer is skipped.
        for (const test::RoomPeer::Heard& heard : peer->heardFrom(QStringLiteral("COUNTER"))) {
            if (heard.lines.size() > 4 && heard.lines.at(1) == u"M" && heard.lines.at(2) == computer) {
                commands.append(heard.lines.mid(4));
            }
        }
        return commands;
    }

    // A confirmed settings dialog: a changed setting, one operator with a
    // password in the clear, one computer in PayOffCom.lst, both boxes on.
    SettingsChange change()
    {
        // As read back from the registry, so that what is stored can be compared whole.
        SettingsChange next{ServerSettings::load(core.registry()), {}, {}, {QStringLiteral("PC-03")}, true, true};
        next.settings.cafeName = QStringLiteral("星空网吧");
        next.settings.unlockMenu = false;
        next.settings.lockOperatorDesktop = true;
        // The password "zs" is given in the clear; ConfirmedPasswordsAreStoredAsHashes shows it
        // stored as a hash after applying.
        next.operators = {{QStringLiteral("张三"), QStringLiteral("zs"), QStringLiteral("1111111")}};
        return next;
    }

    // Adds a row that counts as in session, with a start stamp one hour before the clock, which
    // matches the 09:00:00 start time at the clock's 10:00. The rate spec alternates period start
    // in minutes and hourly rate, so 0,3,480,3,1200,3 is three periods all at 3. The console
    // session test builds the same shape from its own rates and period starts.
    ComputerEntry& running(const char* name)
    {
        ComputerEntry& row = core.computers().add(QString::fromUtf8(name));
        row.startTime = QStringLiteral("09:00:00");
        row.sessionType = QStringLiteral("普通");
        row.setRateSpec(QStringLiteral("0,3,480,3,1200,3"));
        row.setStartStamp(DateTime::formatDayCount(DateTime::toDayCount(clock.now().addSecs(-3600))));
        return row;
    }

    test::TempDir dir;
    test::ReservedPort port;
    // The clock stands still unless a test advances it, so session lengths, backup days and the
    // suffix of a damaged state file's copy are all computed from this one moment.
    TestClock clock{QDateTime(QDate(2026, 12, 13), QTime(10, 0))};
    QString backupProgram = dir.filePath(QStringLiteral("bakmora"));
    QString programPath = QStringLiteral("/opt/brenvik/bin/brenvik-server");
    // Members are built in declaration order, so the folder, clock and backup program path exist
    // before the core that is given them. The program path passed here later shows up as the
    // autostart command.
    ServerCore core{platform(clock), {dir.path(), backupProgram, {}, programPath}};
    // Empty until openNetwork; heardFor dereferences it, so only tests that open the network may
    // call it.
    std::unique_ptr<test::RoomPeer> peer;
};

} // namespace

TEST_F(ServerCoreTest, ARefreshMarksEveryRowCountsThemAndAsksTheRoomAfterAWait)
{
    core.computers().add(QStringLiteral("PC01"));
    running("PC02");
    core.computers().add(QStringLiteral("PC03"));
    QSignalSpy status(&core, &ServerCore::statusText);
    // Refreshing marks all three rows unreachable, the one in session included, and emits
    // statusText once.
    core.refreshComputers();
    EXPECT_EQ(core.computers().count(ComputerState::Unreachable), 3);
    ASSERT_EQ(status.size(), 1);
    // The first argument counts the rows not billing: three rows minus the one from running gives
    // 2, the same number the text reports as remaining.
    EXPECT_EQ(status.at(0).at(0).toInt(), 2);
    EXPECT_EQ(status.at(0).at(1).toString(), QStringLiteral("计算机共 3 台, 其中 1 台正在计费, 剩余 2 台"));
    // The status request is not sent at once; the timer that sends it is left running.
    EXPECT_TRUE(core.statusRequestTimer().isActive());
}

TEST_F(ServerCoreTest, VirtualComputersAreAddedWhereTheirNamesAreMissing)
{
    // vCom2 already exists, so the cases show which names get filled in.
    core.computers().add(QStringLiteral("vCom2"));
    struct Case
    {
        const char* answer;
        const char* error; // empty: accepted
        int rows;          // rows afterwards
    };
    // Traced in order: an empty answer and 0 add nothing. Text that is not a number and a negative
    // count are refused with a message and add nothing. " 3 " is trimmed and fills vCom1 and vCom3
    // around the existing vCom2 to make three rows. Then 2 adds nothing, because vCom1 and vCom2
    // are already there.
    const Case cases[] = {
        {"", "", 1},    {"0", "", 1}, {"abc", "输入计算机数量错误.", 1}, {"-2", "虚拟计算机的数量至少是1台.", 1},
        {" 3 ", "", 3}, {"2", "", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        const Result<> added = core.addVirtualComputers(QString::fromUtf8(c.answer));
        EXPECT_EQ(added.error(), QString::fromUtf8(c.error));
        EXPECT_EQ(core.computers().count(), c.rows);
    }
    EXPECT_NE(core.computers().find(QStringLiteral("vCom1")), nullptr);
    EXPECT_NE(core.computers().find(QStringLiteral("vCom3")), nullptr);
}

TEST_F(ServerCoreTest, AComputerWithASessionIsNeverDeleted)
{
    core.computers().add(QStringLiteral("PC01"));
    running("PC02");
    const QStringList both{QStringLiteral("PC01"), QStringLiteral("PC02")};
    EXPECT_EQ(core.canDeleteComputers(both).error(),
              QStringLiteral("你选择的计算机\"PC02\"已经在计时状态,不能删除,如果要删除,请到他下机以后再删除。"));
    // The whole selection is refused when any member is in session, so PC01 is not deleted
    // alongside PC02 and both rows remain.
    core.deleteComputers(both);
    EXPECT_EQ(core.computers().count(), 2);
    core.deleteComputers({QStringLiteral("PC01")});
    EXPECT_EQ(core.computers().count(), 1);
}

TEST_F(ServerCoreTest, TheNotePadAndTheStatesAtExit)
{
    ASSERT_TRUE(core.saveMemo(QStringLiteral("明天交电费\n找老王")).ok());
    // The memo is stored in the ANSI encoding with CRLF line ends and a final CRLF, while loadMemo
    // returns the text without the trailing line end.
    EXPECT_EQ(dir.read(QStringLiteral("Memo.txt")), AnsiText::encode(QStringLiteral("明天交电费\r\n找老王\r\n")));
    EXPECT_EQ(core.loadMemo(), QStringLiteral("明天交电费\n找老王"));

    // Without a session: the older state file goes and a blank pad deletes Memo.txt.
    dir.write(QStringLiteral("CompStat.VS"), "PC01\r\n");
    core.computers().add(QStringLiteral("PC01"));
    // A pad of only spaces and line ends counts as blank. With no row in session, exit removes the
    // memo and the older CompStat.VS and leaves no CompStat.VSL.
    core.saveStatesForExit(QStringLiteral("  \n "));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Memo.txt"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("CompStat.VS"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("CompStat.VSL"))));

    // With one: the states are kept.
    running("PC02");
    // PC01 is still listed beside PC02, but only the row in session counts in the loaded file.
    core.saveStatesForExit(QString());
    ComputerList saved;
    ASSERT_TRUE(ComputerStateFile::load(saved, dir.path(), clock.now()).ok());
    EXPECT_EQ(saved.sessionCount(), 1);
}

namespace {

// Shorthand for the Chinese literals in the price list tests.
QString u8(const char* text)
{
    return QString::fromUtf8(text);
}

// Bytes in the same encoding as the files on disk, so they can be compared directly.
QByteArray gb(const char* text)
{
    return AnsiText::encode(u8(text));
}

} // namespace

TEST_F(ServerCoreTest, ThePriceListIsEditedInTheCoreAndWrittenOnlyWhenSaved)
{
    EXPECT_TRUE(core.priceList().isEmpty()) << "no Attach.lst";
    const QByteArray file = gb("可乐\r\n2.50\r\n红牛\r\n6\r\n");
    // Attach.lst holds alternating name and price lines, so two pairs give two items.
    dir.write(AttachItems::fileName(), file);
    ASSERT_TRUE(core.reloadPriceList().ok());
    EXPECT_EQ(core.priceList(), (AttachPriceList{{u8("可乐"), u8("2.50")}, {u8("红牛"), u8("6")}}));

    // What the bill windows offer follows every edit at once.
    core.setPriceItemName(1, u8("红牛(罐)"));
    core.setPriceItemPrice(1, u8("6.5"));
    EXPECT_EQ(core.addPriceItem(), 2);
    core.removePriceItem(0);
    core.setPriceItemName(2, u8("不存在"));
    core.removePriceItem(-1);
    EXPECT_EQ(core.priceList(), (AttachPriceList{{u8("红牛(罐)"), u8("6.5")}, {u8("新增收费项目"), u8("0")}}));
    // None of the edits touch the file until savePriceList.
    EXPECT_EQ(dir.read(AttachItems::fileName()), file);

    ASSERT_TRUE(core.savePriceList().ok());
    EXPECT_EQ(dir.read(AttachItems::fileName()), gb("红牛(罐)\r\n6.5\r\n新增收费项目\r\n0\r\n"));
}

TEST_F(ServerCoreTest, APriceListWithANameTheOperatorMayNotGiveIsNotSaved)
{
    const QByteArray file = gb("可乐\r\n2.50\r\n红牛\r\n6\r\n");
    dir.write(AttachItems::fileName(), file);
    ASSERT_TRUE(core.reloadPriceList().ok());
    struct Case
    {
        const char* name;
        const char* text;
    };
    // The refusal index counts from zero while the message counts from one, so item index 1 is
    // reported as the 2nd. A name of only spaces counts as empty.
    const Case cases[] = {
        {"红\n牛", "第 2 个收费项目无法保存：收费项目的名称不能包含换行，请把它写在一行之内。"},
        {"红牛{F}", "第 2 个收费项目无法保存：收费项目的名称不能包含“{F}”，它是从其他计算机转来的上机费的标记。"},
        {" ", "第 2 个收费项目无法保存：收费项目的名称不能为空。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites the name of item 1, so each refusal comes only from the name under
        // test.
        core.setPriceItemName(1, u8(c.name));
        const std::optional<AttachItems::Refusal> refusal = core.priceListRefusal();
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(refusal->index, 1);
        EXPECT_EQ(refusal->text, u8(c.text));
        const Result<> saved = core.savePriceList();
        EXPECT_FALSE(saved.ok());
        EXPECT_EQ(saved.error(), u8(c.text));
        // A refused save leaves the file as it was.
        EXPECT_EQ(dir.read(AttachItems::fileName()), file);
    }
    // The first item to correct is the one named.
    core.setPriceItemName(0, QString());
    ASSERT_TRUE(core.priceListRefusal().has_value());
    EXPECT_EQ(core.priceListRefusal()->index, 0);
}

TEST_F(ServerCoreTest, ReloadingThePriceListDropsWhatWasNotSaved)
{
    dir.write(AttachItems::fileName(), gb("可乐\r\n2.50\r\n"));
    ASSERT_TRUE(core.reloadPriceList().ok());
    core.setPriceItemName(0, u8("雪碧"));
    core.addPriceItem();
    // Reloading replaces the list with the file, dropping the rename and the added item.
    ASSERT_TRUE(core.reloadPriceList().ok());
    EXPECT_EQ(core.priceList(), (AttachPriceList{{u8("可乐"), u8("2.50")}}));

    // A file that cannot be read leaves the list empty and says why.
    ASSERT_TRUE(QFile::remove(dir.filePath(AttachItems::fileName())));
    // A directory in place of Attach.lst makes the read fail while the name still exists.
    ASSERT_TRUE(QDir(dir.path()).mkdir(AttachItems::fileName()));
    const Result<> unreadable = core.reloadPriceList();
    EXPECT_FALSE(unreadable.ok());
    EXPECT_TRUE(unreadable.error().startsWith(u8("无法读取文件"))) << unreadable.error().toStdString();
    EXPECT_TRUE(core.priceList().isEmpty());
}

TEST_F(ServerCoreTest, APasswordFromBeforeMatchesOnceAndIsThenKeptAsAHash)
{
    core.settings().exitPassword = QStringLiteral("old");
    // A wrong password leaves a value stored in the clear untouched.
    EXPECT_FALSE(core.checkPassword(&ServerSettings::exitPassword, QStringLiteral("wrong")));
    EXPECT_EQ(core.settings().exitPassword, QStringLiteral("old"));
    // A clear-text value that matches is replaced by its hash, both in memory and in the registry.
    EXPECT_TRUE(core.checkPassword(&ServerSettings::exitPassword, QStringLiteral("old")));
    EXPECT_TRUE(PasswordHash::isHash(core.settings().exitPassword));
    const ServerSettings stored = ServerSettings::load(core.registry());
    EXPECT_TRUE(PasswordHash::verify(stored.exitPassword, QStringLiteral("old")).matches);
}

TEST_F(ServerCoreTest, APasswordIsCheckedWhileTheCounterGoesOnAndARehashNeverOverwritesANewerPassword)
{
    // The old value matches; its hash is made aside, and meanwhile the
    // settings get a new password, which stays.
    core.settings().exitPassword = QStringLiteral("old");
    const QString newer = PasswordHash::hash(QStringLiteral("new"));
    bool served = false;
    // A zero-delay timer fires only if the event loop runs. Its having fired shows that
    // checkPassword serves events while it hashes or verifies, and the lambda replaces the
    // password during that time.
    QTimer::singleShot(0, [&] {
        served = true;
        core.settings().exitPassword = newer;
    });
    EXPECT_TRUE(core.checkPassword(&ServerSettings::exitPassword, QStringLiteral("old")));
    EXPECT_TRUE(served) << "the events were not served during the check";
    // The hash of "old" made during the check does not overwrite the newer hash set meanwhile.
    EXPECT_EQ(core.settings().exitPassword, newer);

    // A hash is verified aside too.
    served = false;
    QTimer::singleShot(0, [&served] { served = true; });
    // "new" matches the hash the lambda stored.
    EXPECT_TRUE(core.checkPassword(&ServerSettings::exitPassword, QStringLiteral("new")));
    EXPECT_TRUE(served);
}

TEST_F(ServerCoreTest, TheBackupReminderKeepsTheDayThroughTheSettings)
{
    core.settings().backupReminder = 2; // every 5 days
    // lastBackupDay counts days from DateTime::epoch(). Six days back exceeds the five-day
    // interval, so a backup is due.
    core.settings().lastBackupDay = static_cast<qint32>(DateTime::epoch().daysTo(clock.now().date())) - 6;
    EXPECT_TRUE(core.backupDue());
    // Recording sets the day to today both in memory and under LastDate in the server's registry
    // key. It is read back here through a fresh Registry on the same file.
    core.recordBackupDay();
    EXPECT_FALSE(core.backupDue());
    EXPECT_EQ(Registry(core.registry().filePath()).readInteger(RegistryKeys::server(), QStringLiteral("LastDate"), 0),
              static_cast<qint32>(DateTime::epoch().daysTo(clock.now().date())));

    // The backup program does not exist yet in the data folder, so starting it fails.
    EXPECT_EQ(core.startBackup().error(), QStringLiteral("无法打开资源备份功能"));
    QFile program(backupProgram);
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.write("#!/bin/sh\n");
    program.close();
    // Once the file is executable by its owner, the start succeeds. The launcher records one
    // request whose text ends with the quoted data folder after --data-dir.
    program.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_TRUE(core.startBackup().ok());
    ASSERT_EQ(launcher.requests().size(), 1);
    EXPECT_TRUE(launcher.requests().first().text.endsWith(QStringLiteral(" --data-dir \"") + dir.path() + u'"'));
}

TEST_F(ServerCoreTest, AConsoleSessionIsABilledSessionSavedBeforeItsPcHears)
{
    openNetwork();
    core.computers().add(QStringLiteral("PC01"));
    // The three rates pair with the period starts into the spec checked below: 0,3 then 480,3 then
    // 1200,4.
    core.settings().rates.netRates = {Money::fromYuan(3), Money::fromYuan(3), Money::fromYuan(4)};
    core.settings().rates.periodStarts = {0, 480, 1200};
    ASSERT_TRUE(core.startCashSession(QStringLiteral("PC01"), QStringLiteral("上网")).ok());
    const ComputerEntry& row = *core.computers().find(QStringLiteral("PC01"));
    EXPECT_TRUE(row.inSession());
    EXPECT_EQ(row.rateSpec(), QStringLiteral("0,3,480,3,1200,4"));
    // A cash session carries no card.
    EXPECT_TRUE(row.cardId.isEmpty());
    // On disk already when the PC hears of it.
    ComputerList saved;
    // The state file is checked before waiting for the peer, which shows the session is on disk by
    // the time startCashSession returns.
    ASSERT_TRUE(ComputerStateFile::load(saved, dir.path(), clock.now()).ok());
    EXPECT_EQ(saved.sessionCount(), 1);
    ASSERT_TRUE(test::waitUntil([&] { return !heardFor(QStringLiteral("PC01")).isEmpty(); }));
    EXPECT_EQ(heardFor(QStringLiteral("PC01")).last(),
              (QStringList{QStringLiteral("命令：上机了"), QStringLiteral("net")}));

    // Each start is refused: the first because PC01 is already in session, the second because PC09
    // is not in the list.
    EXPECT_FALSE(core.startCashSession(QStringLiteral("PC01"), QStringLiteral("上网")).ok());
    EXPECT_FALSE(core.startCashSession(QStringLiteral("PC09"), QStringLiteral("上网")).ok());
    EXPECT_FALSE(core.startCashSession(QStringLiteral("PC01"), QStringLiteral("通宵")).ok());

    // Checked out at the counter for what it owes: the usage record, the
    // row cleared, the file follows, the PC locks.
    core.openDataSource();
    // The session started at the clock's time, so advancing 100 minutes makes the whole session
    // 100 minutes long.
    clock.advanceMinutes(100);
    const Result<Money> paid = core.checkoutAtCounter(QStringLiteral("PC01"));
    ASSERT_TRUE(paid.ok()) << paid.error().toStdString();
    EXPECT_EQ(*paid, Money::fromYuan(5)); // 100 minutes from 10:00 at 3 an hour
    // The row reference still holds after checkout: the row stays in the list and only its session
    // ends.
    EXPECT_FALSE(row.inSession());
    Query& q = core.database()->query();
    q.setText(QStringLiteral("SELECT shishou,smode FROM uselog WHERE jisuanji='PC01'"));
    q.open();
    EXPECT_EQ(q.asMoney(0), *paid);
    EXPECT_EQ(q.asText(1), QStringLiteral("现金"));
    q.clear();
    ASSERT_TRUE(ComputerStateFile::load(saved, dir.path(), clock.now()).ok());
    EXPECT_EQ(saved.sessionCount(), 0);
    // Three commands in all: the start heard before, then the lock and the immediate log-off.
    ASSERT_TRUE(test::waitUntil([&] { return heardFor(QStringLiteral("PC01")).size() == 3; }));
    EXPECT_EQ(heardFor(QStringLiteral("PC01")).mid(1),
              (QList<QStringList>{{QStringLiteral("命令：将计算机锁定!!")}, {QStringLiteral("命令：立刻下机")}}));
    // A second checkout is refused, since the row is no longer in session.
    EXPECT_FALSE(core.checkoutAtCounter(QStringLiteral("PC01")).ok());
}

TEST_F(ServerCoreTest, ADamagedStateFileIsReportedAndItsSessionsComeBack)
{
    ComputerList before;
    ComputerEntry& row = before.add(QStringLiteral("PC01"));
    row.startTime = QStringLiteral("09:00:00");
    row.sessionType = QStringLiteral("普通");
    row.setStartStamp(QStringLiteral("46369.375"));
    before.add(QStringLiteral("PC02"));
    // The file is saved through ComputerStateFile itself, so its only fault is the line inserted
    // next.
    ASSERT_TRUE(ComputerStateFile::save(before, dir.path()));
    QFile file(dir.filePath(QStringLiteral("CompStat.VSL")));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray text = file.readAll();
    // A stray line goes in just before PC02's row, and the file is rewritten in place.
    text.insert(text.indexOf("PC02"), "garbage\r\n");
    file.resize(0);
    file.write(text);
    file.close();

    QSignalSpy problems(&core, &ServerCore::problem);
    // Both rows and PC01's session come back despite the bad line, and a single problem is
    // reported.
    core.restoreComputerStates();
    EXPECT_EQ(core.computers().count(), 2);
    EXPECT_EQ(core.computers().sessionCount(), 1);
    ASSERT_EQ(problems.size(), 1);
    EXPECT_EQ(problems.at(0).at(0).toString(), QStringLiteral("计算机状态文件已损坏"));
    // The message names the copy of the damaged file, whose suffix is the test clock's time.
    EXPECT_TRUE(problems.at(0).at(1).toString().contains(QStringLiteral("CompStat.VSL.damaged-20261213-100000")));
}

TEST_F(ServerCoreTest, ConfirmedSettingsAreKeptTogetherOrNotAtAll)
{
    QSignalSpy changed(&core, &ServerCore::settingsChanged);
    QSignalSpy commands(&core, &ServerCore::optionalCommandsChanged);

    // The registry first, then memory and everything else.
    const Result<QStringList> kept = core.applySettings(change());
    ASSERT_TRUE(kept.ok()) << kept.error().toStdString();
    EXPECT_TRUE(kept->isEmpty()) << kept->join(u'\n').toStdString();
    const QString file = core.registry().filePath();
    {
        const Registry stored(file);
        // What was stored reads back equal to what is in memory, field by field.
        EXPECT_TRUE(ServerSettings::load(stored) == core.settings());
        const OperatorList operators = OperatorList::load(stored);
        ASSERT_EQ(operators.operators().size(), 1);
        EXPECT_EQ(operators.operators().at(0).name, QStringLiteral("张三"));
        // The stored operator password equals the one in memory, which
        // ConfirmedPasswordsAreStoredAsHashes shows is a hash.
        EXPECT_EQ(operators.operators().at(0).password, core.operators().operators().at(0).password);
    }
    EXPECT_EQ(core.settings().cafeName, QStringLiteral("星空网吧"));
    EXPECT_EQ(core.payOffComputers(), QStringList{QStringLiteral("PC-03")});
    EXPECT_EQ(PayOffList::load(dir.path()), QStringList{QStringLiteral("PC-03")});
    EXPECT_TRUE(core.startsWithSession());
    // The autostart fake records the program path given to the core as the command.
    EXPECT_EQ(autostart.requests().last().command, QStringList{programPath});
    EXPECT_TRUE(core.isSessionProgram());
    // unlock is off after change() turned unlockMenu off.
    EXPECT_FALSE(core.optionalCommands().unlock);
    EXPECT_TRUE(core.optionalCommands().run);
    // Each signal fires once for the accepted change.
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(commands.size(), 1);

    // A registry file that cannot be written: nothing changes, in memory or elsewhere.
    const ServerSettings settingsBefore = core.settings();
    const QList<Operator> operatorsBefore = core.operators().operators();
    const qsizetype autostartRequests = autostart.requests().size();
    const qsizetype sessionRequests = sessionProgram.requests().size();
    ASSERT_TRUE(QFile::remove(file));
    // A directory at the registry file's path makes writing it fail.
    ASSERT_TRUE(QDir().mkpath(file));
    // Every part of this change differs from what is stored, so a partial apply would show in the
    // checks below.
    SettingsChange next = change();
    next.settings.cafeName = QStringLiteral("另一个");
    next.settings.unlockMenu = true;
    next.operators.append({QStringLiteral("李四"), QStringLiteral("ls"), QStringLiteral("0000001")});
    next.payOffComputers = {QStringLiteral("PC-09")};
    next.startWithSession = false;
    next.sessionProgram = false;
    const Result<QStringList> refused = core.applySettings(next);
    ASSERT_FALSE(refused.ok());
    // The refusal starts with a fixed sentence and names the registry file.
    EXPECT_TRUE(refused.error().startsWith(QStringLiteral("设置没有保存。")));
    EXPECT_TRUE(refused.error().contains(file));
    // Memory, PayOffCom.lst, the fakes and the signals all show that nothing of the refused change
    // took place.
    EXPECT_TRUE(core.settings() == settingsBefore);
    ASSERT_EQ(core.operators().operators().size(), operatorsBefore.size());
    EXPECT_EQ(core.operators().operators().at(0).password, operatorsBefore.at(0).password);
    EXPECT_EQ(core.payOffComputers(), QStringList{QStringLiteral("PC-03")});
    EXPECT_EQ(PayOffList::load(dir.path()), QStringList{QStringLiteral("PC-03")});
    EXPECT_EQ(autostart.requests().size(), autostartRequests);
    EXPECT_EQ(sessionProgram.requests().size(), sessionRequests);
    EXPECT_FALSE(core.optionalCommands().unlock);
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(commands.size(), 1);
}

TEST_F(ServerCoreTest, WhatFailsAfterTheRegistryIsReportedAndTheRestIsKept)
{
    struct Case
    {
        const char* name;
        bool payOffBlocked;
        const char* autostartError;
        const char* sessionError;
        QStringList failures;
    };
    // Each case blocks some steps after the registry write, either with a directory at
    // PayOffCom.lst's path or with a failure message given to the autostart or session program
    // fake. Each failure adds one line to the returned list, in the order PayOffCom.lst,
    // autostart, session program.
    const Case cases[] = {
        {"PayOffCom.lst", true, "", "", {QStringLiteral("打折的计算机列表（PayOffCom.lst）没有保存。")}},
        {"autostart", false, "no autostart folder", "", {QStringLiteral("开机时自动运行服务端：no autostart folder")}},
        {"session", false, "", "no session file", {QStringLiteral("不允许操作员使用其它软件：no session file")}},
        {"all",
         true,
         "a",
         "b",
         {QStringLiteral("打折的计算机列表（PayOffCom.lst）没有保存。"), QStringLiteral("开机时自动运行服务端：a"),
          QStringLiteral("不允许操作员使用其它软件：b")}},
    };
    const QString payOffFile = dir.filePath(PayOffList::fileName());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left at the path.
        QFile::remove(payOffFile);
        if (c.payOffBlocked) {
            ASSERT_TRUE(QDir().mkpath(payOffFile));
        }
        autostart.setFailure(QString::fromUtf8(c.autostartError));
        sessionProgram.setFailure(QString::fromUtf8(c.sessionError));
        SettingsChange next = change();
        // The cafe name differs per case, so each registry write can be told apart.
        next.settings.cafeName = QString::fromUtf8(c.name);
        const Result<QStringList> kept = core.applySettings(next);
        // Later failures do not make the result an error; they come back as its list of messages.
        ASSERT_TRUE(kept.ok()) << kept.error().toStdString();
        EXPECT_EQ(*kept, c.failures);
        // Saved all the same, in the registry and in memory.
        EXPECT_EQ(ServerSettings::load(Registry(core.registry().filePath())).cafeName, QString::fromUtf8(c.name));
        EXPECT_EQ(core.settings().cafeName, QString::fromUtf8(c.name));
        // The pay-off list in memory is updated even when its file could not be written.
        EXPECT_EQ(core.payOffComputers(), QStringList{QStringLiteral("PC-03")});
        // Removes the blocking directory before the next case.
        QDir(payOffFile).removeRecursively();
    }
}

TEST_F(ServerCoreTest, ConfirmedPasswordsAreStoredAsHashes)
{
    const QString kept = PasswordHash::hash(QStringLiteral("kept"));
    SettingsChange next = change();
    // Already a hash, so it is kept unchanged.
    next.settings.exitPassword = kept;
    next.settings.settingsPassword = QStringLiteral("from before"); // kept, once stored in the clear
    next.settings.addMoneyPassword = QStringLiteral("typed over");  // replaced by what was typed
    next.settings.dataDeletionPassword.clear();                     // cleared
    // typedPasswords pairs a settings field with the text typed for it. A typed value replaces
    // what the field held, and ownerLoginPassword gets one though nothing else in the change sets
    // it.
    next.typedPasswords = {{&ServerSettings::addMoneyPassword, QStringLiteral("money 2")},
                           {&ServerSettings::ownerLoginPassword, QStringLiteral("boss pw")}};
    const QString operatorHash = PasswordHash::hash(QStringLiteral("ls"));
    // The operator passwords cover three cases: clear text, an existing hash and empty.
    next.operators = {{QStringLiteral("张三"), QStringLiteral("zs"), QStringLiteral("1111111")},
                      {QStringLiteral("李四"), operatorHash, QStringLiteral("0100000")},
                      {QStringLiteral("王五"), QString(), QStringLiteral("0000001")}};
    ASSERT_TRUE(core.applySettings(next).ok());

    const ServerSettings& settings = core.settings();
    EXPECT_EQ(settings.exitPassword, kept);
    EXPECT_TRUE(PasswordHash::isHash(settings.settingsPassword));
    EXPECT_TRUE(PasswordHash::verify(settings.settingsPassword, QStringLiteral("from before")).matches);
    EXPECT_TRUE(PasswordHash::verify(settings.addMoneyPassword, QStringLiteral("money 2")).matches);
    EXPECT_TRUE(PasswordHash::verify(settings.ownerLoginPassword, QStringLiteral("boss pw")).matches);
    EXPECT_TRUE(settings.dataDeletionPassword.isEmpty());
    const QList<Operator>& operators = core.operators().operators();
    ASSERT_EQ(operators.size(), 3);
    EXPECT_TRUE(PasswordHash::isHash(operators.at(0).password));
    EXPECT_TRUE(PasswordHash::verify(operators.at(0).password, QStringLiteral("zs")).matches);
    // A hash is kept as given, and an empty password stays empty rather than being hashed.
    EXPECT_EQ(operators.at(1).password, operatorHash);
    EXPECT_TRUE(operators.at(2).password.isEmpty());

    const Registry stored(core.registry().filePath());
    EXPECT_TRUE(ServerSettings::load(stored) == settings);
    EXPECT_EQ(OperatorList::load(stored).operators().at(0).password, operators.at(0).password);
    // The raw bytes of the registry file contain none of the clear texts, the replaced "typed
    // over" included.
    const QByteArray file = dir.read(QStringLiteral("registry.ini"));
    for (const char* plain : {"from before", "money 2", "boss pw", "typed over"}) {
        EXPECT_FALSE(QString::fromUtf8(file).contains(QString::fromUtf8(plain))) << plain;
    }
}
