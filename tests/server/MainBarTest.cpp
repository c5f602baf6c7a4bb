/*
 * Checks the main bar's rules and its start-up services: when the backup reminder is due and how
 * the clock and the address read. It also runs registry start-up entries by the first letter of
 * their names, with a cap on loaded libraries. Finally, the instance lock keeps one server per
 * data folder and takes over a lock left by a server that is gone. Each test builds its registry
 * file or lock folder in its own temporary directory.
 */
#include "common/DateTime.h"
#include "common/Registry.h"
#include "common/RegistryKeys.h"
#include "server/shell/InstanceLock.h"
#include "server/shell/MainBarRules.h"
#include "server/shell/StartupEntries.h"
#include "tests/fakes/FakeLauncher.h"
#include "tests/support/TempDir.h"

#include <QHostInfo>

#include <gtest/gtest.h>

using namespace brenvik;

TEST(MainBarRules, TheBackupReminderComesWhenItsDaysHavePassed)
{
    const QDate today(2026, 6, 20);
    // Turns a number of days before today into a day count from DateTime::epoch, the form in which
    // the last-backup day is passed.
    const auto daysAgo = [&](int days) {
        return static_cast<int>(DateTime::epoch().daysTo(today.addDays(-days)));
    };
    struct Case
    {
        int setting;
        int lastDay;
        bool due;
    };
    // Setting 0 is never due, and 1 is due the same day. Settings 2, 3 and 4 become due after more
    // than 5, 10 and 15 days, so 6, 11 and 16 days ago are the first due cases. A last day of 0
    // means no backup yet, and it is due.
    const Case cases[] = {
        {0, daysAgo(100), false}, {1, daysAgo(0), true},   {2, daysAgo(5), false},
        {2, daysAgo(6), true},    {3, daysAgo(10), false}, {3, daysAgo(11), true},
        {4, daysAgo(15), false},  {4, daysAgo(16), true},  {2, 0, true}, // never backed up
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MainBarRules::backupDue(c.setting, c.lastDay, today), c.due) << c.setting << " " << c.lastDay;
    }
}

TEST(MainBarRules, StatusTexts)
{
    // Hours and minutes are not zero-padded, so 9:05 reads "9:5".
    EXPECT_EQ(MainBarRules::clockText(QTime(9, 5)), QStringLiteral("9:5"));
    EXPECT_EQ(MainBarRules::clockText(QTime(0, 0)), QStringLiteral("0:0"));
    EXPECT_EQ(MainBarRules::clockText(QTime(23, 59)), QStringLiteral("23:59"));
    EXPECT_EQ(MainBarRules::addressText(QString()), QStringLiteral("0.0.0.0"));
    EXPECT_EQ(MainBarRules::addressText(QStringLiteral("192.168.1.10")), QStringLiteral("192.168.1.10"));
}

TEST(StartupEntries, TheFirstLetterOfEachNameSaysWhatToDo)
{
    test::TempDir dir;
    Registry registry(dir.filePath(QStringLiteral("registry.ini")));
    const QString key = RegistryKeys::serverRun();
    // A d name loads a library, E opens a document and r runs a command line. A library that fails
    // to load is reported with ok false and is not counted.
    registry.writeText(key, QStringLiteral("dMath"), QStringLiteral("libm.so.6"));
    registry.writeText(key, QStringLiteral("Eprice"), QStringLiteral("/srv/cafe/prices.html"));
    registry.writeText(key, QStringLiteral("rBackup"), QStringLiteral("bakmora --backup"));
    registry.writeText(key, QStringLiteral("dMissing"), QStringLiteral("/no/such/library.so"));
    FakeLauncher launcher;
    StartupEntries entries(launcher);
    const auto done = entries.run(registry);
    ASSERT_EQ(done.size(), 4);
    EXPECT_EQ(done.at(0).name, QStringLiteral("dMath"));
    EXPECT_TRUE(done.at(0).ok);
    EXPECT_FALSE(done.at(1).ok); // dMissing
    EXPECT_EQ(entries.loadedLibraries(), 1);
    // Only the E and r entries reach the launcher, in that order.
    EXPECT_EQ(launcher.requests(),
              (QList<FakeLauncher::Request>{
                  {FakeLauncher::Request::Kind::OpenDocument, QStringLiteral("/srv/cafe/prices.html"), {}, {}},
                  {FakeLauncher::Request::Kind::RunCommandLine, QStringLiteral("bakmora --backup"), {}, {}},
              }));
    // unloadAll frees every loaded library.
    entries.unloadAll();
    EXPECT_EQ(entries.loadedLibraries(), 0);
}

TEST(StartupEntries, NoMoreThanTwentyOneLibraries)
{
    test::TempDir dir;
    Registry registry(dir.filePath(QStringLiteral("registry.ini")));
    for (int i = 0; i < 23; ++i) {
        registry.writeText(RegistryKeys::serverRun(), QStringLiteral("d%1").arg(i, 2, 10, QLatin1Char('0')),
                           QStringLiteral("libm.so.6"));
    }
    FakeLauncher launcher;
    StartupEntries entries(launcher);
    const auto done = entries.run(registry);
    EXPECT_EQ(done.size(), 23);
    // All 23 entries are reported, but only LibrarySlots libraries stay loaded.
    EXPECT_EQ(entries.loadedLibraries(), StartupEntries::LibrarySlots);
    EXPECT_TRUE(launcher.requests().isEmpty());
}

TEST(InstanceLock, OneServerPerDataFolder)
{
    test::TempDir dir;
    InstanceLock first(dir.path());
    ASSERT_TRUE(first.acquire());
    InstanceLock second(dir.path());
    // A second lock on the same folder fails while the first is held.
    EXPECT_FALSE(second.acquire());

    // A lock left by a Server that is gone is taken over.
    test::TempDir other;
    // The lock file holds a process number, the program name and this host's name, written as if
    // by a server that is no longer running.
    other.write(InstanceLock::fileName(), "2147483000\nbrenvik-server\n" + QHostInfo::localHostName().toUtf8() + "\n");
    InstanceLock afterCrash(other.path());
    EXPECT_TRUE(afterCrash.acquire());
}
