// Client's start-up as its main window runs it, with every service faked.
#include "client/ui/TbutForm.h"

#include "client/ui/TfrmLockedOnMeLea.h"
#include "client/ui/TfrmReceive.h"
#include "common/Clock.h"
#include "common/Registry.h"
#include "common/RegistryKeys.h"
#include "tests/fakes/FakeDialogs.h"
#include "common/platform/DeviceChannel.h"
#include "tests/fakes/FakeAutostart.h"
#include "tests/fakes/FakeHostName.h"
#include "tests/fakes/FakeLauncher.h"
#include "tests/fakes/FakePower.h"
#include "tests/fakes/FakeProcessList.h"
#include "tests/fakes/FakeSoundPlayer.h"
#include "tests/fakes/FakeSystemFigures.h"
#include "tests/fakes/FakeSystemTime.h"
#include "tests/fakes/FakeVolume.h"
#include "tests/support/TempDir.h"

#include <QLabel>

#include <gtest/gtest.h>
#include <memory>

using namespace brenvik;

namespace {

class TbutFormTest : public ::testing::Test
{
protected:
    TbutFormTest() { processes.addProcess({100, QStringLiteral("/usr/bin/Xorg"), QStringLiteral("Xorg"), 1}); }

    void setUp(bool lockAtStart)
    {
        registry.writeText(RegistryKeys::client(), QStringLiteral("启动设置程序?"), QStringLiteral("Yes"));
        registry.writeBool(RegistryKeys::client(), QStringLiteral("开机就锁定"), lockAtStart);
    }

    std::unique_ptr<TbutForm> makeForm()
    {
        return std::make_unique<TbutForm>(TbutForm::Services{clock, dialogs, sound, power, hostName, systemTime, volume,
                                                             processes, launcher, devices, autostart, figures},
                                          registry,
                                          TbutForm::Options{dir.path(),
                                                            QStringLiteral("/opt/brenvik/brenvik-client"),
                                                            {},
                                                            QStringLiteral("/opt/brenvik/upswap"),
                                                            QString()});
    }

    test::TempDir dir;
    Registry registry{dir.filePath(QStringLiteral("registry.ini"))};
    TestClock clock;
    FakeDialogs dialogs;
    FakeSoundPlayer sound;
    FakePower power;
    FakeHostName hostName{QStringLiteral("PC07")};
    FakeSystemTime systemTime;
    FakeVolume volume;
    FakeProcessList processes;
    FakeLauncher launcher;
    DeviceChannel devices;
    FakeAutostart autostart;
    FakeSystemFigures figures;
};

} // namespace

TEST_F(TbutFormTest, WithoutTheSetUpClientRefusesToRun)
{
    auto form = makeForm();
    EXPECT_FALSE(form->create());
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown().at(0).text, QStringLiteral("请先运行\"Brenvik网管软件设置程序\"(Setwell.exe)."));
    EXPECT_EQ(dialogs.shown().at(0).icon, Dialogs::Icon::Information);
    EXPECT_FALSE(form->lockWindow().LockActive());
}

TEST_F(TbutFormTest, APcSetToLockAtStartIsLockedWithNoSessionBeforeItAnnouncesItself)
{
    setUp(true);
    auto form = makeForm();
    ASSERT_TRUE(form->create());
    EXPECT_TRUE(form->lockWindow().LockActive());
    EXPECT_EQ(form->sessionMode(), QStringLiteral("没开始"));
    EXPECT_EQ(registry.readText(RegistryKeys::client(), QStringLiteral("?"), QString()), QStringLiteral("Yes"));
    // Not enrolled: the network says so and Client goes on without it.
    ASSERT_FALSE(dialogs.shown().isEmpty());
    EXPECT_EQ(dialogs.shown().last().title, QStringLiteral("网络协议出错"));
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("lblComputerName"))->text(), QStringLiteral("本机名称:PC07"));
    EXPECT_EQ(form->StartupProcesses(), QStringList{QStringLiteral("/USR/BIN/XORG")});
    EXPECT_TRUE(autostart.isRunOnceSet(QStringLiteral("brenvik-client")));
}

TEST_F(TbutFormTest, APcThatWentDownLockedStaysLockedAfterARestart)
{
    setUp(false);
    registry.writeText(RegistryKeys::client(), QStringLiteral("?"), QStringLiteral("Yes"));
    auto form = makeForm();
    ASSERT_TRUE(form->create());
    EXPECT_TRUE(form->lockWindow().LockActive());

    // Without the lock flag and without locking at start, the PC is free.
    form->UnlockComputer();
    form.reset();
    auto again = makeForm();
    ASSERT_TRUE(again->create());
    EXPECT_FALSE(again->lockWindow().LockActive());
    EXPECT_EQ(again->sessionMode(), QStringLiteral("nolim"));
}

TEST_F(TbutFormTest, NewMessagesGoOnTopOfTheInboxAndNoticesIntoTheLockPanel)
{
    setUp(true);
    auto form = makeForm();
    ASSERT_TRUE(form->create());
    form->showNewMessage(QStringLiteral("first"));
    form->showNewMessage(QStringLiteral("second\r\nline"));
    EXPECT_EQ(form->inbox().text(), QStringLiteral("second\nline\nfirst"));
    EXPECT_TRUE(form->inbox().isVisible());
    EXPECT_TRUE(form->lockScreenShowing());
}
