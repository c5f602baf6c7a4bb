// Client's rules without its windows: the lock, the administrator unlock,
// a member's log-on and the requests a user's action makes.
#include "client/ClientCore.h"

#include "client/CommandInterpreter.h"
#include "common/PasswordHash.h"
#include "common/Registry.h"
#include "common/RegistryKeys.h"
#include "common/ShellServices.h"
#include "common/net/Envelope.h"
#include "tests/client/ClientRig.h"
#include "tests/support/RoomPeer.h"
#include "tests/support/Wait.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

using namespace brenvik;

namespace {

// Registry value under the client key that holds PasswordHash::hash of the unlock password; an
// empty value counts as no password set.
const QString UnlockPassword = QStringLiteral("计算机解锁密码");

class ClientCoreTest : public ::testing::Test
{
protected:
    // Every test starts from a rig that is set up and enrolled before any core is made.
    ClientCoreTest()
    {
        rig.setUp(false);
        rig.enrol();
    }
    // A started core; the requests a user's action makes are collected.
    ClientCore& start()
    {
        ClientCore& core = rig.makeCore();
        // Connected before create, so requests made while the core starts are collected as well.
        QObject::connect(&core, &ClientCore::requestMade, [this](const QString& text) { requests << text; });
        // A failed create is reported as a non-fatal failure; the core is returned anyway.
        EXPECT_TRUE(core.create());
        return core;
    }
    // Reads the lock flag stored under the value named "?" in the client key; an absent value
    // gives an empty string.
    QString lockFlag() const { return rig.registry.readText(RegistryKeys::client(), QStringLiteral("?"), QString()); }

    test::ClientRig rig;
    // Every text sent through requestMade, in order; tests clear it when only later requests
    // matter.
    QStringList requests;
};

} // namespace

TEST_F(ClientCoreTest, TheAdministratorUnlockNeedsAnUnlockPasswordAndOnlyThatOne)
{
    // One row per case. stored is nullptr when the value is deleted and "" when an empty value is
    // written; typed is what the user enters.
    struct Case
    {
        const char* stored; // nullptr: none
        const char* typed;
        ClientCore::AdminUnlock result;
    };
    using R = ClientCore::AdminUnlock;
    // No value and an empty value both mean no password, whatever is typed. Matching is
    // case-sensitive: "Admin" fails against "admin". An empty attempt against a set password is
    // wrong, not "none set".
    const Case cases[] = {
        {nullptr, "", R::NoPasswordSet},      {nullptr, "x", R::NoPasswordSet}, {"", "", R::NoPasswordSet},
        {"admin", "Admin", R::WrongPassword}, {"admin", "", R::WrongPassword},  {"admin", "admin", R::Unlocked},
    };
    // Reporting is switched on, so a successful unlock is also sent as a request.
    rig.registry.writeBool(RegistryKeys::client(), QStringLiteral("保存到服务器"), true);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored ? c.stored : "(none)") + '/' + c.typed);
        // Deleted first so that each case starts without a value; one is written only when the
        // case has stored text.
        rig.registry.deleteValue(RegistryKeys::client(), UnlockPassword);
        if (c.stored) {
            rig.registry.writeText(RegistryKeys::client(), UnlockPassword,
                                   *c.stored ? PasswordHash::hash(QString::fromUtf8(c.stored)) : QString());
        }
        // A new core for every case, shut down at its end.
        ClientCore& core = start();
        // Drops requests from start-up and from earlier cases.
        requests.clear();
        core.LockComputer();
        // The lock screen status is non-empty only when no password is set.
        EXPECT_EQ(core.lockScreenStatus().isEmpty(), c.result != R::NoPasswordSet);
        // The log length before the attempt; only a successful unlock adds one line.
        const qsizetype history = core.shell().eventLog().lines().size();
        EXPECT_EQ(core.adminUnlock(QString::fromUtf8(c.typed)), c.result);
        const bool unlocked = c.result == R::Unlocked;
        EXPECT_EQ(core.LockActive(), !unlocked);
        // The flag reads "No" after an unlock and stays "Yes" after any refusal.
        EXPECT_EQ(lockFlag(), unlocked ? QStringLiteral("No") : QStringLiteral("Yes"));
        EXPECT_EQ(core.shell().eventLog().lines().size(), history + (unlocked ? 1 : 0));
        EXPECT_EQ(requests, unlocked ? QStringList{QStringLiteral("上机记录客户端手工解除锁定")} : QStringList{});
        core.shutdown();
    }
}

TEST_F(ClientCoreTest, TheUnlockPasswordIsCheckedWhileThePCGoesOnAndTheOneInForceAtTheEndDecides)
{
    // While the password typed on the lock screen is checked, the PC keeps
    // serving Server: here Server sends new passwords meanwhile. The old
    // password no longer opens the PC; the new one does.
    rig.registry.writeText(RegistryKeys::client(), UnlockPassword, PasswordHash::hash(QStringLiteral("old")));
    ClientCore& core = start();
    core.LockComputer();
    const QString newer = PasswordHash::hash(QStringLiteral("new"));
    bool served = false;
    // A zero-delay timer runs only when the event loop turns. served becomes true only if that
    // happens inside adminUnlock, that is, while the typed password is being checked.
    QTimer::singleShot(0, [&] {
        served = true;
        // An eight-field command from the named sender; the fifth field carries the new hash.
        core.interpreter().execute(QStringLiteral("Counter"),
                                   {Envelope::commandTag(), QStringLiteral("cpass"), QString(), QString(), newer,
                                    QString(), QString(), QString()});
    });
    // The change arrives before the check ends, so "old" is judged against the hash now in force
    // and fails.
    EXPECT_EQ(core.adminUnlock(QStringLiteral("old")), ClientCore::AdminUnlock::WrongPassword);
    EXPECT_TRUE(served) << "the events were not served during the check";
    EXPECT_TRUE(core.LockActive());
    EXPECT_EQ(core.adminUnlock(QStringLiteral("new")), ClientCore::AdminUnlock::Unlocked);
    EXPECT_FALSE(core.LockActive());

    // A session that opens the PC during the check: the PC is open, and it
    // is not recorded as unlocked by hand.
    core.LockComputer();
    requests.clear();
    const qsizetype history = core.shell().eventLog().lines().size();
    // The session unlocks during the check. adminUnlock still reports Unlocked, but it adds no log
    // line and sends no request, since the PC was not opened by hand.
    QTimer::singleShot(0, [&core] { core.UnlockComputer(); });
    EXPECT_EQ(core.adminUnlock(QStringLiteral("new")), ClientCore::AdminUnlock::Unlocked);
    EXPECT_FALSE(core.LockActive());
    EXPECT_EQ(core.shell().eventLog().lines().size(), history);
    EXPECT_TRUE(requests.isEmpty()) << requests.join(u'|').toStdString();
    core.shutdown();
}

TEST_F(ClientCoreTest, TheFilesNamedAsChangeableAreTheOnesTheCustomersAccountCouldChange)
{
    // An empty Programs.lst in the rig folder; only its permissions change below.
    const QString programs = QDir(rig.path).filePath(QStringLiteral("Programs.lst"));
    {
        QFile file(programs);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // An ASSERT inside the lambda returns only from the lambda.
    const auto mode = [&](QFile::Permissions permissions) {
        ASSERT_TRUE(QFile::setPermissions(programs, permissions));
    };
    // Owner may read and write; group and others may only read.
    mode(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // The customer is the Client's own account: what it may write, they may.
    ClientCore& own = start();
    // With the customer on the Client's own account, the owner-writable file is named.
    EXPECT_EQ(own.writableShellFiles(), QStringList{programs});
    own.shutdown();

    // Under an account of its own the Client owns them, and only what the
    // customer's account owns or anybody may write is named.
    rig.customerAccount = QStringLiteral("customer");
    // customerAccount is set before start, so this core treats the file's owner as a different
    // account and names nothing.
    ClientCore& separate = start();
    EXPECT_TRUE(separate.writableShellFiles().isEmpty());
    // Once anybody may write the file, the same core names it without a restart, so the
    // permissions are read on each call.
    mode(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther);
    EXPECT_EQ(separate.writableShellFiles(), QStringList{programs});
    separate.shutdown();
}

TEST_F(ClientCoreTest, PasswordsFromServerOpenTheAdministratorUnlockAtOnce)
{
    ClientCore& core = start();
    core.LockComputer();
    // With no password stored, the status says why the PC cannot be unlocked here.
    EXPECT_EQ(core.lockScreenStatus(), QStringLiteral("尚未设置计算机解锁密码，不能在本机解除锁定。"));
    QSignalSpy status(&core, &ClientCore::lockScreenStatusChanged);
    // The sender is written in capitals here and in mixed case in the earlier test; both are
    // expected to take effect.
    core.interpreter().execute(QStringLiteral("COUNTER"),
                               {Envelope::commandTag(), QStringLiteral("cpass"), QString(), QString(),
                                PasswordHash::hash(QStringLiteral("new")), QString(), QString(), QString()});
    // Exactly one status change: the warning clears as soon as the hash arrives, and unlocking
    // works at once.
    EXPECT_EQ(status.size(), 1);
    EXPECT_TRUE(core.lockScreenStatus().isEmpty());
    EXPECT_EQ(core.adminUnlock(QStringLiteral("new")), ClientCore::AdminUnlock::Unlocked);
    core.shutdown();
}

TEST_F(ClientCoreTest, LockingTwiceIsOneLockAndTheFlagFollows)
{
    ClientCore& core = start();
    QSignalSpy changes(&core, &ClientCore::lockChanged);
    core.LockComputer();
    // The second lock changes nothing: one lockChanged, and the flag reads "Yes".
    core.LockComputer();
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(lockFlag(), QStringLiteral("Yes"));
    EXPECT_TRUE(core.shell().NeedLock());
    core.UnlockComputer();
    // The flag is overwritten between two unlocks; the second unlock changes nothing, so neither
    // the flag nor the signal count moves.
    rig.registry.writeText(RegistryKeys::client(), QStringLiteral("?"), QStringLiteral("untouched"));
    core.UnlockComputer();
    EXPECT_EQ(changes.size(), 2);
    EXPECT_EQ(lockFlag(), QStringLiteral("untouched"));

    // The user's own lock is recorded and reported when so set.
    rig.registry.writeBool(RegistryKeys::client(), QStringLiteral("保存到服务器"), true);
    ClientCore& reporting = start();
    reporting.lockByUser();
    EXPECT_TRUE(reporting.LockActive());
    // With reporting on, the user's lock adds a log line and sends the same text with a prefix as
    // a request.
    EXPECT_TRUE(reporting.shell().eventLog().lines().last().endsWith(QStringLiteral("客户端锁定计算机")));
    EXPECT_EQ(requests.last(), QStringLiteral("上机记录客户端锁定计算机"));
    reporting.shutdown();
}

TEST_F(ClientCoreTest, AMemberLogOnNeedsACardAndSendsTheChosenType)
{
    ClientCore& core = start();
    // Empty and whitespace-only card numbers are refused before anything is sent.
    for (const QString& card : {QString(), QStringLiteral("   ")}) {
        EXPECT_EQ(core.memberLogOn(Protocol::SessionType::Net, card, QStringLiteral("pw")),
                  ClientCore::LogOn::EmptyCard);
    }
    EXPECT_TRUE(requests.isEmpty());
    // The card is trimmed. A request is "up", a digit for the session type (1 for Net, 3 for
    // NoLimit), the card, "~" and the password; an empty password leaves the "~" at the end.
    EXPECT_EQ(core.memberLogOn(Protocol::SessionType::Net, QStringLiteral(" A1001 "), QStringLiteral("pw~1")),
              ClientCore::LogOn::Sent);
    EXPECT_EQ(core.memberLogOn(Protocol::SessionType::NoLimit, QStringLiteral("A1001"), QString()),
              ClientCore::LogOn::Sent);
    core.requestCheckout();
    core.requestBill();
    core.changeToInternet();
    EXPECT_EQ(requests, (QStringList{QStringLiteral("up1A1001~pw~1"), QStringLiteral("up3A1001~"),
                                     QStringLiteral("down"), QStringLiteral("??"), QStringLiteral("cton")}));
    // The session mode follows the last log-on's type.
    EXPECT_EQ(core.sessionMode(), QStringLiteral("nolim"));
    core.shutdown();
}

TEST_F(ClientCoreTest, ShowingTheGamesIsKeptWithTheDiskProtectionPaused)
{
    ClientCore& core = start();
    // Drops earlier device controls so that only those made by setGamesShown are recorded.
    rig.devices.clear();
    QSignalSpy shown(&core, &ClientCore::gamesShownChanged);
    core.setGamesShown(false);
    // The choice is stored as HideGame false.
    EXPECT_EQ(rig.registry.readBool(RegistryKeys::client(), QStringLiteral("HideGame")), std::optional<bool>(false));
    const QString disk = QStringLiteral("Quelvar.vxd");
    // Four controls to the disk device, compared as a whole list so that their order is pinned as
    // well.
    EXPECT_EQ(rig.devices.recorded(), (QList<DeviceChannel::Control>{{disk, 5}, {disk, 8}, {disk, 6}, {disk, 7}}));
    ASSERT_EQ(shown.size(), 1);
    core.shutdown();
}

TEST_F(ClientCoreTest, AVisitedAddressGoesOutSealedWithThePcsOwnKey)
{
    rig.registry.writeBool(RegistryKeys::client(), QStringLiteral("保存到服务器"), true);
    // What listens to the URL reports with this PC's key, and somebody with
    // only the room key.
    constexpr quint16 UrlReports = 11014;
    // urlog holds every PC's key; roomOnly holds only the room-level enrolment from the server
    // keys. Both listen on the URL report port.
    test::RoomPeer urlog(rig.room->allPcs(), rig.clock, UrlReports);
    test::RoomPeer roomOnly(rig.serverKeys.enrolment({}), rig.clock, UrlReports);
    ClientCore& core = start();
    core.sendUrlReport(QStringLiteral("http://example.test/"));
    ASSERT_TRUE(test::waitUntil([&] { return !urlog.heardFrom(QStringLiteral("PC07")).isEmpty(); }));
    const test::RoomPeer::Heard heard = urlog.heardFrom(QStringLiteral("PC07")).first();
    // Lines: the sender, "B", then sender and URL joined by "|".
    EXPECT_EQ(heard.lines,
              (QStringList{QStringLiteral("PC07"), QStringLiteral("B"), QStringLiteral("PC07|http://example.test/")}));
    EXPECT_TRUE(heard.computerKey);
    // A short pump lets any late delivery reach roomOnly; it must hear nothing, because the report
    // is sealed with PC07's own key.
    test::pump(50);
    EXPECT_TRUE(roomOnly.heard().isEmpty());
}
