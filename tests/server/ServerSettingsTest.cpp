/*
 * Checks how ServerSettings reads and writes a Registry file in a temporary folder. With no file,
 * load gives one set of initial values. With the server key present, each missing value gets its
 * own default. Saved values read back, and passwords are stored as hashes, never as their text. A
 * scrambled password of the older form matches once, asks for a rehash, and is stored as a hash on
 * the next save. RateTable tests build the period layout from the rows the dialog shows, and a
 * zero rounding unit falls back to 0.1.
 */
#include "server/settings/ServerSettings.h"

#include "common/Clock.h"
#include "common/PasswordHash.h"
#include "common/Registry.h"
#include "common/RegistryKeys.h"
#include "common/Scramble.h"
#include "server/settings/RateTable.h"
#include "tests/fakes/TestClock.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using namespace brenvik;

namespace {

// Dereferences the parse result without a check, so it is only for literals that surely parse.
Money yuan(const char* text)
{
    return *Money::parse(QString::fromLatin1(text));
}

// Arguments follow the order of RateTable::Row's fields: net, member, game and member game prices.
RateTable::Row row(const char* net, const char* member, const char* game, const char* memberGame)
{
    return {yuan(net), yuan(member), yuan(game), yuan(memberGame)};
}

} // namespace

TEST(ServerSettings, ANewComputerRunsOnTheInitialValues)
{
    test::TempDir dir;
    // No registry file exists yet, so load finds no server key at all.
    const ServerSettings s = ServerSettings::load(Registry(dir.filePath(QStringLiteral("registry.ini"))));
    EXPECT_TRUE(s.warnBeforeEnd);
    EXPECT_EQ(s.minimumMinutes, 1);
    EXPECT_EQ(s.slideStep, 10);
    EXPECT_EQ(s.fixedFeeMinutes, 60);
    EXPECT_FALSE(s.oneCardOnce);
    EXPECT_EQ(s.roundingUnit.toString(), QStringLiteral("0.5"));
    // The rates equal a default RateTable, and its first net price is zero.
    EXPECT_EQ(s.rates, RateTable());
    EXPECT_EQ(s.rates.netRates[0], Money());
    EXPECT_TRUE(s.programUnlockPassword.isEmpty());
}

TEST(ServerSettings, AnExistingKeyGivesEachMissingValueItsDefault)
{
    test::TempDir dir;
    Registry registry(dir.filePath(QStringLiteral("registry.ini")));
    // The server key exists but holds no values.
    registry.createKey(RegistryKeys::server());
    const ServerSettings s = ServerSettings::load(registry);
    EXPECT_EQ(s.handleColor, 14658722);
    EXPECT_TRUE(s.checkForUpdates);
    EXPECT_EQ(s.graceMinutes, 5);
    EXPECT_EQ(s.listedComputersPercent, 80);
    // With the key present but empty, minimumMinutes reads 10, while the test above gets 1 when no
    // key exists: the two paths give different values.
    EXPECT_EQ(s.minimumMinutes, 10);
    EXPECT_EQ(s.rates.netRates[1], Money::fromYuan(4));
    EXPECT_EQ(s.rates.memberRates[2], Money::fromYuan(3));
    EXPECT_EQ(s.rates.gameRates[0], Money::fromYuan(3));
    EXPECT_EQ(s.rates.memberGameRates[0], Money::fromYuan(2));
    EXPECT_EQ(s.overnightFee, Money::fromYuan(12));
    EXPECT_EQ(s.tokenCount, 20);
    EXPECT_FALSE(s.settleFromCard);
    // The discount's rate and threshold are read only with "是否折扣".
    EXPECT_EQ(s.longSessionPercent, 0);
    EXPECT_EQ(s.freeTime1, QTime(10, 0));
}

TEST(ServerSettings, SavedSettingsReadBackAndPasswordsAreHashes)
{
    test::TempDir dir;
    const QString file = dir.filePath(QStringLiteral("registry.ini"));
    TestClock clock;
    ServerSettings s;
    s.handleColor = 255;
    s.oneCardOnce = true;
    s.afterClientCheckout = 2;
    s.ownerLoginName = QStringLiteral("老板");
    s.ownerLoginPassword = QStringLiteral("boss pw");
    s.computerUnlockPassword = QStringLiteral("q7-unlock-pw");
    s.addMoneyPassword = QStringLiteral("加钱");
    s.forFree = true;
    s.freeTime1 = QTime(22, 0);
    s.freeTime2 = QTime(6, 0);
    s.cafeName = QStringLiteral("星空网吧");
    s.rates =
        RateTable::fromRows({8, 20, {row("3", "2", "2", "1"), row("3", "2.5", "2", "1"), row("4", "3", "3", "2")}});
    s.settleFromCard = true;
    s.minimumMinutes = 15;
    s.roundingUnit = yuan("0.1");
    s.overnightFee = yuan("15.5");
    s.longSessionDiscount = true;
    s.longSessionPercent = 90;
    s.longSessionMinutes = 180;
    {
        Registry registry(file);
        ASSERT_TRUE(s.save(registry, clock));
    }
    const QString text = QString::fromUtf8(dir.read(QStringLiteral("registry.ini")));
    // Neither plain password may appear anywhere in the file's text.
    EXPECT_FALSE(text.contains(QStringLiteral("q7-unlock-pw")));
    EXPECT_FALSE(text.contains(QStringLiteral("boss pw")));

    const ServerSettings loaded = ServerSettings::load(Registry(file));
    EXPECT_EQ(loaded.handleColor, 255);
    EXPECT_TRUE(loaded.oneCardOnce);
    EXPECT_EQ(loaded.afterClientCheckout, 2);
    EXPECT_EQ(loaded.ownerLoginName, QStringLiteral("老板"));
    EXPECT_TRUE(PasswordHash::isHash(loaded.computerUnlockPassword));
    EXPECT_TRUE(PasswordHash::verify(loaded.computerUnlockPassword, QStringLiteral("q7-unlock-pw")).matches);
    EXPECT_TRUE(PasswordHash::verify(loaded.addMoneyPassword, QStringLiteral("加钱")).matches);
    EXPECT_TRUE(PasswordHash::verify(loaded.ownerLoginPassword, QStringLiteral("boss pw")).matches);
    // exitPassword was never set, so it comes back empty rather than as a hash of nothing.
    EXPECT_TRUE(loaded.exitPassword.isEmpty());
    EXPECT_TRUE(loaded.forFree);
    EXPECT_EQ(loaded.freeTime1, QTime(22, 0));
    EXPECT_EQ(loaded.cafeName, QStringLiteral("星空网吧"));
    EXPECT_EQ(loaded.rates, s.rates);
    EXPECT_TRUE(loaded.settleFromCard);
    EXPECT_EQ(loaded.minimumMinutes, 15);
    EXPECT_EQ(loaded.roundingUnit, yuan("0.1"));
    EXPECT_EQ(loaded.overnightFee, yuan("15.5"));
    EXPECT_EQ(loaded.longSessionPercent, 90);
    EXPECT_EQ(loaded.longSessionMinutes, 180);
}

TEST(ServerSettings, AScrambledPasswordFromBeforeMatchesOnceAndIsThenHashed)
{
    test::TempDir dir;
    const QString file = dir.filePath(QStringLiteral("registry.ini"));
    TestClock clock;
    {
        Registry registry(file);
        // Writes the password in the scrambled form under 设置密码, as older data holds it.
        registry.writeText(RegistryKeys::server(), QStringLiteral("设置密码"), Scramble(QStringLiteral("old"), clock));
    }
    ServerSettings loaded = ServerSettings::load(Registry(file));
    const PasswordHash::Check check = PasswordHash::verify(loaded.settingsPassword, QStringLiteral("old"));
    EXPECT_TRUE(check.matches);
    // needsRehash marks the stored value as not yet a hash, so the next save must replace it.
    EXPECT_TRUE(check.needsRehash);
    {
        Registry registry(file);
        // Saving the loaded settings writes the password back, now hashed.
        ASSERT_TRUE(loaded.save(registry, clock));
    }
    const ServerSettings again = ServerSettings::load(Registry(file));
    EXPECT_TRUE(PasswordHash::isHash(again.settingsPassword));
    EXPECT_TRUE(PasswordHash::verify(again.settingsPassword, QStringLiteral("old")).matches);
}

TEST(RateTable, TheVisibleRowsChooseTheLayout)
{
    struct Case
    {
        RateTable::Rows rows;
        int count;
        std::array<int, 3> starts;
        std::array<const char*, 3> net;
    };
    const RateTable::Row a = row("3", "2", "2", "1");
    const RateTable::Row b = row("3", "2.5", "2", "1");
    const RateTable::Row c = row("4", "3", "3", "2");
    // hour1 and hour2 choose the layout. With both set, there are three periods starting at 0,
    // 8×60=480 and 20×60=1200, taking rows a, b, c. With only hour1 (8), there are two periods:
    // slot 0 is zero, and a and b fill slots 1 and 2, starting at 480. With hour1 at 0, there is
    // one period whatever hour2 is, and the first row's price repeats in all three slots.
    const Case cases[] = {
        {{8, 20, {a, b, c}}, 3, {0, 480, 1200}, {"3", "3", "4"}},
        {{8, 0, {a, b, c}}, 2, {0, 0, 480}, {"0", "3", "3"}},
        {{0, 20, {a, b, c}}, 1, {0, 0, 0}, {"3", "3", "3"}},
        {{0, 0, {c, a, b}}, 1, {0, 0, 0}, {"4", "4", "4"}},
    };
    for (const Case& test : cases) {
        const RateTable table = RateTable::fromRows(test.rows);
        EXPECT_EQ(table.periodCount, test.count);
        EXPECT_EQ(table.periodStarts, test.starts);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(table.netRates[i], yuan(test.net[i])) << test.count << " value " << i + 1;
        }
        // Shown again, the dialog has the rows it stored.
        const RateTable::Rows shown = table.toRows();
        // toRows followed by fromRows must give back an equal table for every layout.
        EXPECT_EQ(RateTable::fromRows(shown), table);
    }
    const RateTable two = RateTable::fromRows({8, 0, {a, b, c}});
    // In the two-period layout, slot 0 of every price kind stays zero.
    EXPECT_EQ(two.memberRates[0], Money());
    EXPECT_EQ(two.memberRates[1], a.member);
    EXPECT_EQ(two.memberRates[2], b.member);
    EXPECT_EQ(two.toRows().hour1, 8);
    // toRows puts row b back at index 1, where it was given, and keeps hour1 at 8.
    EXPECT_EQ(two.toRows().rows[1], b);
}

TEST(ServerSettings, AZeroRoundingUnitCountsAsTenFen)
{
    ServerSettings s;
    s.roundingUnit = Money();
    // A zero unit is replaced by 0.1; any other unit is used as it is.
    EXPECT_EQ(s.effectiveRoundingUnit().toString(), QStringLiteral("0.1"));
    s.roundingUnit = yuan("0.5");
    EXPECT_EQ(s.effectiveRoundingUnit().toString(), QStringLiteral("0.5"));
}
