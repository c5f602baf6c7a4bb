/*
 * Exercises MemberCard, which reads a card row and decides whether the card may be used, either at
 * once through CheckMemberCard or through checkMemberCardLater, which answers through a callback
 * once the password has been verified. The fixture wires one card table's database, a
 * ServerSettings and a TestClock into a single MemberCard. The tests change the settings and move
 * the clock between checks to reach each branch. The cases cover the order of refusals, the
 * replacing of plain stored passwords by hashes and the lockouts after wrong passwords from a
 * client. They also show that a card changed while its password is being verified is judged on its
 * new state.
 */
#include "server/members/MemberCard.h"

#include "common/Clock.h"
#include "common/PasswordHash.h"
#include "common/db/EDataSourceError.h"
#include "server/settings/ServerSettings.h"
#include "tests/fakes/TestClock.h"
#include "tests/server/CardTable.h"
#include "tests/support/Wait.h"

#include <QTimer>

#include <gtest/gtest.h>

using namespace brenvik;

namespace {

class MemberCardTest : public ::testing::Test
{
protected:
    // Runs the immediate check. By default it comes from the counter with computer PC01; the
    // lockout tests override both to act as a client.
    QString check(const char* card, const char* password, bool checkPassword,
                  MemberCard::Origin origin = MemberCard::Origin::Counter, const char* computer = "PC01")
    {
        return cards.CheckMemberCard(QString::fromUtf8(card), QString::fromUtf8(password), checkPassword, origin,
                                     QString::fromUtf8(computer));
    }

    // The same check with the password verified on a worker, waited for.
    QString checkLater(const char* card, const char* password, bool checkPassword,
                       MemberCard::Origin origin = MemberCard::Origin::Counter, const char* computer = "PC01")
    {
        // The callback fills this optional. The helper waits for it and turns a timeout or a
        // failed result into text, so one EXPECT_EQ can compare the later check against the same
        // expected string as check().
        std::optional<Result<QString>> answer;
        cards.checkMemberCardLater(QString::fromUtf8(card), QString::fromUtf8(password), checkPassword, origin,
                                   QString::fromUtf8(computer),
                                   [&answer](const Result<QString>& verdict) { answer = verdict; });
        if (!test::waitUntil([&] { return answer.has_value(); }, 10000)) {
            return QStringLiteral("(no answer)");
        }
        return answer->ok() ? answer->value() : QStringLiteral("(failed) ") + answer->error();
    }

    bool locked(const char* computer, const char* card) const
    {
        return cards.lockedForClient(QString::fromUtf8(computer), QString::fromUtf8(card));
    }

    test::CardTable table;
    ServerSettings settings;
    TestClock clock{QDateTime(QDate(2026, 1, 5), QTime(10, 0))};
    // Declared after table, settings and clock, so C++ constructs it after them and it can take
    // the database pointer and the two references.
    MemberCard cards{&table.database(), settings, clock};
};

} // namespace

TEST_F(MemberCardTest, FindReadsTheCardsRow)
{
    // The fields in order are card id, status, balance, jishi, vail, stored password and zhekou;
    // 125000 counts are 12.5 yuan.
    table.add({QStringLiteral("C001"), QStringLiteral("能透支"), Money::fromCount(125000), 100,
               QDateTime(QDate(2026, 3, 1), QTime(0, 0)), QStringLiteral("pw"), 80});
    const auto card = cards.find(QStringLiteral("C001"));
    ASSERT_TRUE(card.has_value());
    EXPECT_EQ(card->cardId, QStringLiteral("C001"));
    EXPECT_EQ(card->status, QStringLiteral("能透支"));
    EXPECT_EQ(card->remain, Money::fromCount(125000));
    EXPECT_EQ(card->jishi, 100);
    EXPECT_EQ(card->zhekou, 80);
    EXPECT_EQ(card->vail.date(), QDate(2026, 3, 1));
    EXPECT_FALSE(card->unlimited());
    EXPECT_TRUE(card->usableStatus());

    // Card numbers match exactly; a quote in one is only a character.
    EXPECT_FALSE(cards.find(QStringLiteral("c001")).has_value());
    EXPECT_FALSE(cards.find(QStringLiteral("C001 ")).has_value());
    EXPECT_FALSE(cards.find(QStringLiteral("x' or '1'='1")).has_value());
}

TEST_F(MemberCardTest, TheCheckRefusesInItsOrder)
{
    const QDateTime lastYear(QDate(2025, 12, 31), QTime(0, 0));
    // With an empty vail and an empty stored password, OK passes even when a password check is
    // asked for with nothing typed.
    table.add({QStringLiteral("OK"), QStringLiteral("正常"), Money::fromYuan(5), 600, {}, QString()});
    table.add({QStringLiteral("OFF"), QStringLiteral("禁用"), Money::fromYuan(5), 600, {}, QString()});
    table.add({QStringLiteral("LOST"), QStringLiteral("挂失"), Money::fromYuan(5), 600, {}, QString()});
    // 1000 counts are 0.10 yuan, which is refused as short. FEW holds 5 yuan and is refused on its
    // jishi of 4 instead.
    table.add({QStringLiteral("OVER"), QStringLiteral("能透支"), Money::fromCount(1000), 600, {}, QString()});
    table.add({QStringLiteral("FEW"), QStringLiteral("正常"), Money::fromYuan(5), 4, {}, QString()});
    table.add({QStringLiteral("OLD"), QStringLiteral("正常"), Money::fromYuan(5), 600, lastYear, QString()});
    table.add({QStringLiteral("PW"),
               QStringLiteral("正常"),
               Money::fromYuan(5),
               600,
               {},
               PasswordHash::hash(QStringLiteral("s3cret"))});
    // OLDOFF is disabled, short of money and jishi, and expired all at once, to show which refusal
    // wins.
    table.add({QStringLiteral("OLDOFF"), QStringLiteral("禁用"), Money::fromCount(1000), 2, lastYear, QString()});

    struct Case
    {
        const char* card;
        const char* password;
        bool checkPassword;
        bool mustPay;
        bool settleFromCard;
        QString expected;
    };
    // Read from the cases: mustPay true lets the short cards through, and settleFromCard true
    // makes an expired vail refuse the card. With checkPassword false a wrong password is never
    // looked at, and the password comparison is case sensitive, so S3CRET fails.
    const Case cases[] = {
        {"OK", "", true, false, true, MemberCard::ok()},
        {"NONE", "", false, false, false, MemberCard::notFoundText()},
        {"OFF", "", false, false, false, QStringLiteral("这张会员卡正处于禁用状态,不能使用")},
        {"LOST", "", false, false, false, QStringLiteral("这张会员卡正处于挂失状态,不能使用")},
        // 0.10 yuan: refused unless short cards may be used.
        {"OVER", "", false, false, false, MemberCard::shortText()},
        {"OVER", "", false, true, false, MemberCard::ok()},
        {"FEW", "", false, false, false, MemberCard::shortText()},
        {"FEW", "", false, true, false, MemberCard::ok()},
        // Expired: refused under card settlement only.
        {"OLD", "", false, false, true, MemberCard::expiredText()},
        {"OLD", "", false, false, false, MemberCard::ok()},
        {"PW", "wrong", true, false, false, MemberCard::wrongPasswordText()},
        {"PW", "S3CRET", true, false, false, MemberCard::wrongPasswordText()},
        {"PW", "wrong", false, false, false, MemberCard::ok()},
        {"PW", "s3cret", true, false, false, MemberCard::ok()},
        // The state is told before the balance and the date.
        {"OLDOFF", "", false, false, true, QStringLiteral("这张会员卡正处于禁用状态,不能使用")},
    };
    for (const Case& c : cases) {
        // The settings are read at each check, so changing them between calls is enough and no new
        // MemberCard is needed.
        settings.mustPay = c.mustPay;
        settings.settleFromCard = c.settleFromCard;
        EXPECT_EQ(check(c.card, c.password, c.checkPassword), c.expected)
            << c.card << " password " << c.password << " mustPay " << c.mustPay << " card " << c.settleFromCard;
        // The check made later answers the same.
        EXPECT_EQ(checkLater(c.card, c.password, c.checkPassword), c.expected)
            << "later: " << c.card << " password " << c.password << " mustPay " << c.mustPay << " card "
            << c.settleFromCard;
    }
    // Every later check has called back by now, so none is still counted as pending.
    EXPECT_EQ(cards.checksInFlight(), 0);
}

TEST_F(MemberCardTest, APasswordStoredBeforeHashesIsReplacedByItsHashOnceItMatched)
{
    table.add({QStringLiteral("C001"), QStringLiteral("正常"), Money::fromYuan(5), 600, {}, QStringLiteral("1234")});
    // A wrong password leaves the plain stored value as it was.
    EXPECT_EQ(check("C001", "12345", true), MemberCard::wrongPasswordText());
    EXPECT_EQ(table.storedPassword(QStringLiteral("C001")), QStringLiteral("1234"));

    // The first match with the plain value stores a hash in its place. Later checks verify against
    // that hash and still accept 1234, and a later wrong password changes nothing.
    EXPECT_EQ(check("C001", "1234", true), MemberCard::ok());
    const QString stored = table.storedPassword(QStringLiteral("C001"));
    EXPECT_TRUE(PasswordHash::isHash(stored)) << stored.toStdString();
    EXPECT_EQ(check("C001", "1234", true), MemberCard::ok());
    EXPECT_EQ(check("C001", "12345", true), MemberCard::wrongPasswordText());
    EXPECT_EQ(table.storedPassword(QStringLiteral("C001")), stored);
}

TEST_F(MemberCardTest, RepeatedWrongPasswordsLockTheCardOnlyAtThatClient)
{
    table.add({QStringLiteral("C001"),
               QStringLiteral("正常"),
               Money::fromYuan(5),
               600,
               {},
               PasswordHash::hash(QStringLiteral("right"))});
    table.add({QStringLiteral("C002"),
               QStringLiteral("正常"),
               Money::fromYuan(5),
               600,
               {},
               PasswordHash::hash(QStringLiteral("right"))});
    const auto client = MemberCard::Origin::Client;

    // Wrong passwords at the counter never count.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(check("C001", "wrong", true), MemberCard::wrongPasswordText());
    }
    EXPECT_EQ(check("C001", "right", true, client, "PC01"), MemberCard::ok());

    // Each failure comes two minutes after the last, so they fall at minutes 0, 2, 4, 6 and 8 of
    // the clock. The card is unlocked before each one and locked after the last.
    for (int i = 0; i < MemberCard::MaxClientFailures; ++i) {
        EXPECT_FALSE(locked("PC01", "C001"));
        EXPECT_EQ(check("C001", "wrong", true, client, "PC01"), MemberCard::wrongPasswordText());
        clock.advanceMinutes(2);
    }
    // Locked at PC01: the right password is told to wait, from PC01 only;
    // the counter, the other PCs and the other cards are not affected.
    EXPECT_TRUE(locked("PC01", "C001"));
    EXPECT_EQ(check("C001", "right", true, client, "PC01"), MemberCard::tooManyFailuresText());
    EXPECT_EQ(checkLater("C001", "right", true, client, "PC01"), MemberCard::tooManyFailuresText());
    // The lock has its own text, so a client can tell a locked card from a wrong password.
    EXPECT_NE(MemberCard::tooManyFailuresText(), MemberCard::wrongPasswordText());
    EXPECT_EQ(check("C001", "right", true), MemberCard::ok());
    EXPECT_EQ(check("C002", "right", true, client, "PC01"), MemberCard::ok());
    EXPECT_FALSE(locked("PC02", "C001"));
    EXPECT_EQ(check("C001", "right", true, client, "PC02"), MemberCard::ok());

    // The lock began with the fifth failure, two minutes ago.
    clock.advanceMinutes(12);
    // The last failure was at minute 8 and the clock now reads 22, 14 minutes later, so the card
    // is still locked. At 24, 16 minutes after it, the right password is accepted again, so the
    // refused tries in between did not extend the lock.
    EXPECT_EQ(check("C001", "right", true, client, "PC01"), MemberCard::tooManyFailuresText());
    clock.advanceMinutes(2);
    EXPECT_EQ(check("C001", "right", true, client, "PC01"), MemberCard::ok());
}

TEST_F(MemberCardTest, AComputerTryingManyCardsIsLockedForAllOfThem)
{
    // All six cards share one hash, so a single right password opens any of them.
    const QString hash = PasswordHash::hash(QStringLiteral("right"));
    for (int i = 1; i <= 6; ++i) {
        table.add({QStringLiteral("C%1").arg(i), QStringLiteral("正常"), Money::fromYuan(5), 600, {}, hash});
    }
    const auto client = MemberCard::Origin::Client;
    // Four wrong passwords for each card: never five for one pair, and a
    // right one now and then does not hide the search.
    int failures = 0;
    // Both loops stop as soon as MaxComputerFailures wrong passwords have been made. The ASSERT
    // below checks that four rounds were enough to reach that count.
    for (int round = 0; round < 4 && failures < MemberCard::MaxComputerFailures; ++round) {
        for (int i = 1; i <= 6 && failures < MemberCard::MaxComputerFailures; ++i) {
            const QByteArray card = QStringLiteral("C%1").arg(i).toUtf8();
            EXPECT_FALSE(locked("PC07", card.constData())) << failures;
            EXPECT_EQ(check(card.constData(), "guess", true, client, "PC07"), MemberCard::wrongPasswordText());
            ++failures;
        }
        if (failures < MemberCard::MaxComputerFailures) {
            // The count of failures for the computer keeps rising across these successes, as the
            // lock checked below shows.
            EXPECT_EQ(check("C6", "right", true, client, "PC07"), MemberCard::ok());
        }
    }
    ASSERT_EQ(failures, MemberCard::MaxComputerFailures);
    // C6 logged on successfully between rounds, yet it is locked at PC07 too: the lock covers the
    // computer for every card. PC08 and the counter are untouched.
    for (const char* card : {"C1", "C5", "C6"}) {
        EXPECT_TRUE(locked("PC07", card)) << card;
        EXPECT_EQ(check(card, "right", true, client, "PC07"), MemberCard::tooManyFailuresText()) << card;
        // Its members log on elsewhere and at the counter.
        EXPECT_EQ(check(card, "right", true, client, "PC08"), MemberCard::ok()) << card;
        EXPECT_EQ(check(card, "right", true), MemberCard::ok()) << card;
    }
    // No time passed during the failures, so moving the clock by exactly LockoutMs ends the lock.
    clock.advanceMs(MemberCard::LockoutMs);
    EXPECT_EQ(check("C1", "right", true, client, "PC07"), MemberCard::ok());
}

TEST_F(MemberCardTest, OnlyFailuresWithinFifteenMinutesAddUp)
{
    table.add({QStringLiteral("C001"),
               QStringLiteral("正常"),
               Money::fromYuan(5),
               600,
               {},
               PasswordHash::hash(QStringLiteral("right"))});
    const auto client = MemberCard::Origin::Client;
    // The failures come at minutes 0, 4, 8 and so on. The one at 16 arrives after the one at 0 has
    // left the fifteen-minute window, so at most four ever count together.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(check("C001", "wrong", true, client), MemberCard::wrongPasswordText());
        clock.advanceMinutes(4); // never five within fifteen minutes
    }
    EXPECT_FALSE(locked("PC01", "C001"));

    // A right password forgets the failures before it.
    clock.advanceMinutes(15);
    // After 15 more minutes the earlier failures are out of the window. One failure short of the
    // limit, then a right password, then one more wrong would reach the limit only if the right
    // one had not cleared the count.
    for (int i = 0; i < MemberCard::MaxClientFailures - 1; ++i) {
        check("C001", "wrong", true, client);
    }
    EXPECT_EQ(check("C001", "right", true, client), MemberCard::ok());
    check("C001", "wrong", true, client);
    EXPECT_FALSE(locked("PC01", "C001"));
}

TEST_F(MemberCardTest, ACheckMadeLaterLooksAtTheCardAgainWhenThePasswordIsVerified)
{
    table.add({QStringLiteral("C001"),
               QStringLiteral("正常"),
               Money::fromYuan(5),
               600,
               {},
               PasswordHash::hash(QStringLiteral("right"))});
    const auto client = MemberCard::Origin::Client;
    // The answer lives in a shared_ptr captured by value, so the optional outlives this lambda and
    // stays valid until the callback writes it, however late that is.
    const auto later = [&](const char* password) {
        auto answer = std::make_shared<std::optional<Result<QString>>>();
        cards.checkMemberCardLater(QStringLiteral("C001"), QString::fromUtf8(password), true, client,
                                   QStringLiteral("PC01"),
                                   [answer](const Result<QString>& verdict) { *answer = verdict; });
        return answer;
    };
    // Waits for the callback and returns its value, or an empty string on a timeout or a failure,
    // so a missing answer fails the comparison.
    const auto wait = [&](const auto& answer) {
        EXPECT_TRUE(test::waitUntil([&] { return answer->has_value(); }, 10000));
        return answer->has_value() && (*answer)->ok() ? (*answer)->value() : QString();
    };

    // Nothing is answered before the event loop runs: the verification is
    // still going on while the operator blocks the card.
    auto answer = later("right");
    // The callback is not called from within checkMemberCardLater: the check counts as in flight
    // and no answer exists until the event loop runs.
    EXPECT_EQ(cards.checksInFlight(), 1);
    EXPECT_FALSE(answer->has_value());
    table.setStatus(QStringLiteral("C001"), QStringLiteral("挂失"));
    // The status changed after the request, yet the answer is the lost-card refusal, so the card
    // is read again once the password has been verified.
    EXPECT_EQ(wait(answer), MemberCard::unusableText(QStringLiteral("挂失")));
    table.setStatus(QStringLiteral("C001"), QStringLiteral("正常"));

    // A password changed meanwhile is verified anew: the old one no longer
    // opens the card, the new one does.
    answer = later("right");
    // The hash is replaced after the request was made, and the answer follows the password stored
    // at verification time.
    table.setPassword(QStringLiteral("C001"), PasswordHash::hash(QStringLiteral("new")));
    EXPECT_EQ(wait(answer), MemberCard::wrongPasswordText());
    answer = later("new");
    EXPECT_EQ(wait(answer), MemberCard::ok());

    // A password stored before hashes is replaced by its hash, made off the
    // GUI thread.
    table.setPassword(QStringLiteral("C001"), QStringLiteral("1234"));
    EXPECT_EQ(wait(later("1234")), MemberCard::ok());
    EXPECT_TRUE(PasswordHash::isHash(table.storedPassword(QStringLiteral("C001"))));
    EXPECT_EQ(wait(later("1234")), MemberCard::ok());

    // Without a data source the answer is the data source's failure.
    MemberCard none(nullptr, settings, clock);
    std::optional<Result<QString>> failed;
    // Without a data source the callback is called at once with a failure instead of a throw,
    // which is why no wait comes before the ASSERT.
    none.checkMemberCardLater(QStringLiteral("C001"), QStringLiteral("right"), true, client, QStringLiteral("PC01"),
                              [&failed](const Result<QString>& verdict) { failed = verdict; });
    ASSERT_TRUE(failed.has_value());
    EXPECT_FALSE(failed->ok());
    EXPECT_FALSE(failed->error().isEmpty());
}

TEST_F(MemberCardTest, TheCountersCheckServesThePCsMeanwhileAndLooksAtTheCardAgain)
{
    table.add({QStringLiteral("C001"),
               QStringLiteral("正常"),
               Money::fromYuan(5),
               600,
               {},
               PasswordHash::hash(QStringLiteral("right"))});
    // The operator's dialog waits for the password; meanwhile the card is
    // reported lost (a request from a PC, a timer: anything the counter
    // serves).
    bool served = false;
    // A zero timer fires only when an event loop runs. Served being true after the call shows
    // CheckMemberCard runs the event loop while it verifies, and the status set there decides the
    // answer.
    QTimer::singleShot(0, [&] {
        served = true;
        table.setStatus(QStringLiteral("C001"), QStringLiteral("挂失"));
    });
    EXPECT_EQ(check("C001", "right", true), MemberCard::unusableText(QStringLiteral("挂失")));
    EXPECT_TRUE(served);
    table.setStatus(QStringLiteral("C001"), QStringLiteral("正常"));
    EXPECT_EQ(check("C001", "right", true), MemberCard::ok());
    // Both immediate checks have returned, so none is left in flight.
    EXPECT_EQ(cards.checksInFlight(), 0);
}

TEST_F(MemberCardTest, WithoutADataSourceEveryReadFailsAsTheDataSource)
{
    MemberCard none(nullptr, settings, clock);
    // Unlike the later check, which reports the failure through its callback, find and
    // CheckMemberCard throw EDataSourceError when built with a null database.
    EXPECT_THROW(none.find(QStringLiteral("C001")), EDataSourceError);
    EXPECT_THROW(none.CheckMemberCard(QStringLiteral("C001"), QString(), false, MemberCard::Origin::Counter),
                 EDataSourceError);
}
