/*
 * Tests ShellServices, which carries the client's shell requests to injected power, registry,
 * dialog, autostart and clock services. The fixture builds it on a temporary folder holding a
 * registry file, fakes for the other services, a test clock fixed at one moment, and an executable
 * path with its arguments for autostart. The fakes record what ShellServices asks of them and can
 * be set to answer or fail, so each test drives a call and then inspects the fake. The cases cover
 * the persisted lock flag, exit requests, message and input boxes, the event log, run-once
 * registration and the exit-password check. They also cover the replacement of a scrambled exit
 * password by its hash, and the local IPv4 address.
 */
#include "common/ShellServices.h"

#include "common/Clock.h"
#include "common/PasswordHash.h"
#include "common/Registry.h"
#include "common/RegistryKeys.h"
#include "common/Scramble.h"
#include "tests/fakes/FakeAutostart.h"
#include "tests/fakes/FakeDialogs.h"
#include "tests/fakes/FakePower.h"
#include "tests/fakes/TestClock.h"
#include "tests/support/TempDir.h"

#include <QHostAddress>

#include <gtest/gtest.h>

using namespace brenvik;
using brenvik::test::TempDir;

namespace {

// The value Client's settings keep the exit password in.
const QString ExitPassword = QStringLiteral("退出密码");

class ShellServicesTest : public ::testing::Test
{
protected:
    // Members are built in declaration order, so m_dir, the clock and the fakes all exist before
    // m_registry and m_shell take paths and references from them.
    ShellServicesTest()
        : m_registry(m_dir.filePath(QStringLiteral("registry.ini")))
        , m_shell({m_power, m_registry, m_dialogs, m_autostart, m_clock}, m_dir.path(),
                  QStringLiteral("/opt/brenvik/brenvik-client"),
                  {QStringLiteral("--data-dir"), QStringLiteral("/var/lib/brenvik client")})
    {}

    // Writes the registry value named "?" under the client key. The NeedLock cases below show this
    // is the value that decides the lock state.
    void setLockFlag(const QString& value) { m_registry.writeText(RegistryKeys::client(), QStringLiteral("?"), value); }

    TempDir m_dir;
    TestClock m_clock{QDateTime(QDate(2026, 12, 12), QTime(14, 0))};
    Registry m_registry;
    FakePower m_power;
    FakeDialogs m_dialogs;
    FakeAutostart m_autostart;
    ShellServices m_shell;
};

TEST_F(ShellServicesTest, NeedLockFollowsThePersistedFlagExactly)
{
    // With no flag ever written, the machine counts as unlocked.
    EXPECT_FALSE(m_shell.NeedLock()); // never locked before
    // Only the exact text "Yes" means locked. A lower-case spelling and empty text both read as
    // unlocked.
    const std::pair<const char*, bool> cases[] = {{"Yes", true}, {"No", false}, {"yes", false}, {"", false}};
    for (const auto& [flag, locked] : cases) {
        setLockFlag(QString::fromLatin1(flag));
        EXPECT_EQ(m_shell.NeedLock(), locked) << flag;
        // A restarted client reads the same flag.
        EXPECT_EQ(ShellServices::lockFlagSet(Registry(m_registry.filePath())), locked) << flag;
    }
}

TEST_F(ShellServicesTest, WinExitPassesTheFlagsToThePowerService)
{
    // Each flag value reaches the power service unchanged, and the fake records them in call
    // order.
    for (const int flags : {13, 6, 4, 2}) {
        EXPECT_TRUE(m_shell.WinExit(flags));
    }
    EXPECT_EQ(m_power.exits(), (QList<int>{13, 6, 4, 2}));

    // Once the power service refuses, WinExit returns false and takes the service's message as
    // lastError.
    m_power.setFailure(QStringLiteral("not allowed"));
    EXPECT_FALSE(m_shell.WinExit(13));
    EXPECT_EQ(m_shell.lastError(), QStringLiteral("not allowed"));
}

TEST_F(ShellServicesTest, MessageAndInputBoxesAnswerAsCallersExpect)
{
    // A type-1 box shows only an OK button and answers 1.
    EXPECT_EQ(m_shell.MsgBoxEx(QStringLiteral("没有计算机在同一个网上，不能发送。"), QString(), 1), 1);
    m_dialogs.answerMessage(Dialogs::Button::No);
    // A type-3 box asks Yes or No. A No answer gives 2, and a Yes answer gives something other
    // than 2.
    EXPECT_EQ(m_shell.MsgBoxEx(QStringLiteral("是否真要清空所有的消息？"), QStringLiteral("客户端"), 3), 2);
    m_dialogs.answerMessage(Dialogs::Button::Yes);
    EXPECT_NE(m_shell.MsgBoxEx(QStringLiteral("是否真要清空所有的消息？"), QStringLiteral("客户端"), 3), 2);

    m_dialogs.answerText(QStringLiteral("abc"));
    // The second argument chooses the field: true shows a password field, false a plain text
    // field.
    EXPECT_EQ(m_shell.InputBoxEx(QStringLiteral("请输入密码"), true), QStringLiteral("abc"));
    // The earlier text answer is already used up. This input is cancelled and yields this fixed
    // string rather than an empty one.
    EXPECT_EQ(m_shell.InputBoxEx(QStringLiteral("请输入密码"), false), QStringLiteral("放弃")); // cancelled

    const auto& shown = m_dialogs.shown();
    // There are five dialogs: three message boxes, then the two input boxes at indexes 3 and 4.
    ASSERT_EQ(shown.size(), 5);
    EXPECT_EQ(shown[0].buttons, Dialogs::Buttons::Ok);
    EXPECT_EQ(shown[1].buttons, Dialogs::Buttons::YesNo);
    EXPECT_EQ(shown[1].title, QStringLiteral("客户端"));
    EXPECT_EQ(shown[3].inputMode, Dialogs::InputMode::Password);
    EXPECT_EQ(shown[4].inputMode, Dialogs::InputMode::Text);

    // About opens its own kind of dialog and uses the given text as its title.
    m_shell.About(QStringLiteral("Quorlix专业版客户端"));
    EXPECT_EQ(m_dialogs.lastShown()->kind, FakeDialogs::Kind::About);
    EXPECT_EQ(m_dialogs.lastShown()->title, QStringLiteral("Quorlix专业版客户端"));
}

TEST_F(ShellServicesTest, SaveEventLogAppendsToTheClientsHistory)
{
    EXPECT_TRUE(m_shell.SaveEventLog(QStringLiteral("客户端锁定计算机")));
    // The line is the clock's time as yyyy-MM-dd HH:mm:ss, then five spaces, then the event text.
    EXPECT_EQ(m_shell.eventLog().lines(), QStringList{QStringLiteral("2026-12-12 14:00:00     客户端锁定计算机")});
}

TEST_F(ShellServicesTest, SetToRunOnceRegistersTheClientWithItsArguments)
{
    // The command is the executable followed by each argument as its own list item, so an argument
    // that contains a space stays one item.
    EXPECT_TRUE(m_shell.SetToRunOnce());
    EXPECT_TRUE(m_autostart.isRunOnceSet(ShellServices::autostartId()));
    EXPECT_EQ(m_autostart.runOnceCommand(ShellServices::autostartId()),
              (QStringList{QStringLiteral("/opt/brenvik/brenvik-client"), QStringLiteral("--data-dir"),
                           QStringLiteral("/var/lib/brenvik client")}));
    // When the autostart service fails, SetToRunOnce returns false and takes the service's message
    // as lastError.
    m_autostart.setFailure(QStringLiteral("read-only"));
    EXPECT_FALSE(m_shell.SetToRunOnce());
    EXPECT_EQ(m_shell.lastError(), QStringLiteral("read-only"));
}

TEST_F(ShellServicesTest, CanExitNeverFreesALockedPc)
{
    // With no lock flag and no exit password stored, exit is allowed without any dialog.
    EXPECT_TRUE(m_shell.CanExit()); // unlocked, no exit password
    setLockFlag(QStringLiteral("Yes"));
    EXPECT_FALSE(m_shell.CanExit());
    // A locked machine refuses exit before any password prompt is shown.
    EXPECT_TRUE(m_dialogs.shown().isEmpty()); // not even asked
}

TEST_F(ShellServicesTest, CanExitAsksForTheExitPassword)
{
    const QString key = RegistryKeys::client();
    // The exit password is stored as a hash under the ExitPassword value name, the form CanExit
    // compares against.
    m_registry.writeText(key, ExitPassword, PasswordHash::hash(QStringLiteral("8888")));

    struct Case
    {
        std::optional<QString> answer; // nothing: cancelled
        bool allowed;
    };
    // The cases are the right password, a wrong one, and a cancelled prompt. Only the first allows
    // exit.
    const Case cases[] = {{QStringLiteral("8888"), true}, {QStringLiteral("8889"), false}, {std::nullopt, false}};
    for (const auto& c : cases) {
        if (c.answer) {
            m_dialogs.answerText(*c.answer);
        } else {
            m_dialogs.cancelNextInput();
        }
        EXPECT_EQ(m_shell.CanExit(), c.allowed) << c.answer.value_or(QStringLiteral("<cancel>")).toStdString();
        // Every attempt prompts with a password field.
        EXPECT_EQ(m_dialogs.lastShown()->inputMode, Dialogs::InputMode::Password);
    }
    // The fake collects problems it notices while answering, and none are expected here.
    EXPECT_TRUE(m_dialogs.problems().isEmpty()) << m_dialogs.problems().join(u'\n').toStdString();
}

TEST_F(ShellServicesTest, OldScrambledExitPasswordIsAcceptedOnceAndReplacedByItsHash)
{
    const QString key = RegistryKeys::client();
    // A scrambled value stands in for a password stored before hashing. It is scrambled with the
    // fixture's clock.
    m_registry.writeText(key, ExitPassword, Scramble(QStringLiteral("1234"), m_clock));
    m_dialogs.answerText(QStringLiteral("1234"));
    EXPECT_TRUE(m_shell.CanExit());
    // After the right answer, the stored value is rewritten as a hash that still verifies against
    // the same password.
    const QString stored = m_registry.readText(key, ExitPassword, QString());
    EXPECT_TRUE(PasswordHash::isHash(stored));
    EXPECT_TRUE(PasswordHash::verify(stored, QStringLiteral("1234")).matches);
}

TEST(ShellServicesLocalIP, IsADottedIPv4AddressThatIsNotLoopbackUnlessThereIsNoOther)
{
    // The result comes from the host's real interfaces, so only its form is checked.
    const QString address = ShellServices::LocalIP();
    QHostAddress parsed;
    ASSERT_TRUE(parsed.setAddress(address)) << address.toStdString();
    EXPECT_EQ(parsed.protocol(), QAbstractSocket::IPv4Protocol);
    // Loopback is allowed only as exactly 127.0.0.1.
    if (parsed.isLoopback()) {
        EXPECT_EQ(address, QStringLiteral("127.0.0.1"));
    }
}

} // namespace
