/*
 * Exercises OperatorList, the operators with their name, password and rights, and OperatorLogOn,
 * which confirms one of them by name and password. Saving writes to a Registry backed by an ini
 * file in a temporary directory, with a clock passed on to the scrambling, and loading reads the
 * same file back. The log-on tests count tries and show a plain stored password being upgraded to
 * a hash on a match. They also show that the list is consulted again after the password has been
 * checked.
 */
#include "server/shell/OperatorList.h"

#include "common/Clock.h"
#include "common/PasswordHash.h"
#include "common/Registry.h"
#include "common/RegistryKeys.h"
#include "common/Scramble.h"
#include "tests/fakes/TestClock.h"
#include "tests/support/TempDir.h"

#include <QTimer>

#include <functional>
#include <gtest/gtest.h>

using namespace brenvik;

namespace {

// Root key under which each operator is stored as a numbered subkey.
const QString Group = RegistryKeys::operators();

// Each operator is name, password and rights. The second has an empty password and only the second
// right set.
OperatorList twoOperators()
{
    OperatorList list;
    list.operators().append({QStringLiteral("张三"), QStringLiteral("zs-pass"), QStringLiteral("1111111")});
    list.operators().append({QStringLiteral("Li"), QString(), QStringLiteral("0100000")});
    return list;
}

} // namespace

TEST(OperatorList, StoredWithHashedPasswordsAndScrambledNamesAndRights)
{
    test::TempDir dir;
    const QString file = dir.filePath(QStringLiteral("registry.ini"));
    TestClock clock;
    {
        Registry registry(file);
        ASSERT_TRUE(twoOperators().save(registry, clock));
    }
    Registry registry(file);
    // Subkeys are named by position in the list, starting at 0.
    EXPECT_EQ(registry.subkeys(Group), (QStringList{QStringLiteral("用户0"), QStringLiteral("用户1")}));
    const QString first = Group + QStringLiteral("\\用户0");
    // The value called "用户名" holds the password, "密码" the name.
    EXPECT_TRUE(PasswordHash::isHash(registry.readText(first, QStringLiteral("用户名"), QString())));
    EXPECT_EQ(Unscramble(registry.readText(first, QStringLiteral("密码"), QString())), QStringLiteral("张三"));
    EXPECT_EQ(Unscramble(registry.readText(first, QStringLiteral("权力"), QString())), QStringLiteral("1111111"));
    // The raw file is searched for the typed password, to show that only its hash was written.
    EXPECT_FALSE(QString::fromUtf8(dir.read(QStringLiteral("registry.ini"))).contains(QStringLiteral("zs-pass")));

    const OperatorList loaded = OperatorList::load(registry);
    ASSERT_EQ(loaded.operators().size(), 2);
    EXPECT_EQ(loaded.operators().at(0).name, QStringLiteral("张三"));
    EXPECT_EQ(loaded.operators().at(1).rights, QStringLiteral("0100000"));
    // An empty password loads back empty.
    EXPECT_TRUE(loaded.operators().at(1).password.isEmpty());

    // Saving a shorter list leaves no operator behind.
    OperatorList one;
    one.operators().append(loaded.operators().at(1));
    // Saving a list of one removes the second subkey left by the earlier save, so loading finds a
    // single operator.
    ASSERT_TRUE(one.save(registry, clock));
    EXPECT_EQ(OperatorList::load(Registry(file)).operators().size(), 1);
}

TEST(OperatorList, ThreeWrongTriesAndTheFourthConfirmationEndsTheLogOn)
{
    OperatorList list = twoOperators();
    OperatorLogOn logOn(list);
    // An unknown name uses up a try just as a wrong password does, and passwords match
    // case-sensitively. After three tries the fourth confirm is Cancelled even with the right
    // password, and no index is confirmed.
    EXPECT_EQ(logOn.confirm(QStringLiteral("王五"), QStringLiteral("x")), OperatorLogOn::Outcome::UnknownName);
    EXPECT_EQ(logOn.confirm(QStringLiteral("张三"), QStringLiteral("wrong")), OperatorLogOn::Outcome::WrongPassword);
    EXPECT_EQ(logOn.confirm(QStringLiteral("张三"), QStringLiteral("ZS-PASS")), OperatorLogOn::Outcome::WrongPassword);
    EXPECT_EQ(logOn.confirm(QStringLiteral("张三"), QStringLiteral("zs-pass")), OperatorLogOn::Outcome::Cancelled);
    EXPECT_EQ(logOn.confirmedIndex(), -1);

    // At a change of operator two tries remain; names match in any case.
    OperatorLogOn change(list);
    // setAttempts(1) marks one try as used, which leaves two. The first is wrong and the second
    // confirms index 1, with li matching Li.
    change.setAttempts(1);
    EXPECT_EQ(change.confirm(QStringLiteral("li"), QStringLiteral("x")), OperatorLogOn::Outcome::WrongPassword);
    EXPECT_EQ(change.confirm(QStringLiteral("li"), QString()), OperatorLogOn::Outcome::Confirmed);
    EXPECT_EQ(change.confirmedIndex(), 1);
    OperatorLogOn late(list);
    // With three tries already used, even the right password cancels.
    late.setAttempts(3);
    EXPECT_EQ(late.confirm(QStringLiteral("li"), QString()), OperatorLogOn::Outcome::Cancelled);
}

TEST(OperatorList, APasswordFromBeforeMatchesOnceAndIsThenHashed)
{
    test::TempDir dir;
    const QString file = dir.filePath(QStringLiteral("registry.ini"));
    TestClock clock;
    {
        Registry registry(file);
        const QString key = Group + QStringLiteral("\\用户0");
        // These entries are scrambled rather than hashed, under the same swapped value names.
        registry.writeText(key, QStringLiteral("用户名"), Scramble(QStringLiteral("old"), clock));
        registry.writeText(key, QStringLiteral("密码"), Scramble(QStringLiteral("老王"), clock));
        registry.writeText(key, QStringLiteral("权力"), Scramble(QStringLiteral("1010101"), clock));
    }
    OperatorList list = OperatorList::load(Registry(file));
    OperatorLogOn logOn(list);
    ASSERT_EQ(logOn.confirm(QStringLiteral("老王"), QStringLiteral("old")), OperatorLogOn::Outcome::Confirmed);
    // The match replaces the password held in the list by its hash; it reaches the registry only
    // with the save that follows.
    EXPECT_TRUE(logOn.passwordUpgraded());
    EXPECT_TRUE(PasswordHash::isHash(list.operators().at(0).password));
    Registry registry(file);
    ASSERT_TRUE(list.save(registry, clock));
    const OperatorList again = OperatorList::load(Registry(file));
    EXPECT_TRUE(PasswordHash::verify(again.operators().at(0).password, QStringLiteral("old")).matches);
    EXPECT_EQ(again.operators().at(0).rights, QStringLiteral("1010101"));
}

TEST(OperatorList, TheListIsLookedAtAgainWhenThePasswordHasBeenChecked)
{
    // The check runs while the counter serves its events; what they change
    // meanwhile decides the outcome.
    struct Case
    {
        const char* name;
        // Runs from a zero timer, so only while confirm lets the event loop run, between the start
        // of the check and its outcome.
        std::function<void(OperatorList&)> meanwhile;
        OperatorLogOn::Outcome outcome;
    };
    const Case cases[] = {
        {"nothing changes", [](OperatorList&) {}, OperatorLogOn::Outcome::Confirmed},
        {"the password is changed",
         [](OperatorList& list) { list.operators()[0].password = PasswordHash::hash(QStringLiteral("new")); },
         OperatorLogOn::Outcome::WrongPassword},
        {"the operator is removed", [](OperatorList& list) { list.operators().removeFirst(); },
         OperatorLogOn::Outcome::UnknownName},
    };
    const QString hashed = PasswordHash::hash(QStringLiteral("zs-pass"));
    for (const Case& c : cases) {
        OperatorList list = twoOperators();
        list.operators()[0].password = hashed;
        OperatorLogOn logOn(list);
        bool served = false;
        QTimer::singleShot(0, [&] {
            served = true;
            c.meanwhile(list);
        });
        // A changed password gives WrongPassword and a removed operator gives UnknownName. The
        // operator is therefore looked up again after the password has been checked, rather than
        // taken from before the check.
        EXPECT_EQ(logOn.confirm(QStringLiteral("张三"), QStringLiteral("zs-pass")), c.outcome) << c.name;
        EXPECT_TRUE(served) << c.name << ": the events were not served during the check";
    }
}

TEST(OperatorList, RightsAreReadByPosition)
{
    using Right = OperatorList::Right;
    // Rights are digit positions: the first grants Execute, the second Settings and the seventh
    // Statistics.
    EXPECT_TRUE(OperatorList::hasRight(QStringLiteral("1000000"), Right::Execute));
    EXPECT_FALSE(OperatorList::hasRight(QStringLiteral("1000000"), Right::Settings));
    EXPECT_TRUE(OperatorList::hasRight(QStringLiteral("0100000"), Right::Settings));
    EXPECT_TRUE(OperatorList::hasRight(QStringLiteral("0000001"), Right::Statistics));
    // A short or damaged string grants nothing it does not spell out.
    EXPECT_FALSE(OperatorList::hasRight(QStringLiteral("11"), Right::Members));
    EXPECT_FALSE(OperatorList::hasRight(QString(), Right::Execute));
}
