#include "server/members/MemberCard.h"

#include "common/Clock.h"
#include "common/PasswordHash.h"
#include "common/db/EDataSourceError.h"
#include "server/settings/ServerSettings.h"
#include "tests/server/CardTable.h"

#include <gtest/gtest.h>

using namespace brenvik;

namespace {

class MemberCardTest : public ::testing::Test
{
protected:
    QString check(const char* card, const char* password, bool checkPassword,
                  MemberCard::Origin origin = MemberCard::Origin::Counter)
    {
        return cards.CheckMemberCard(QString::fromUtf8(card), QString::fromUtf8(password), checkPassword, origin);
    }

    test::CardTable table;
    ServerSettings settings;
    TestClock clock{QDateTime(QDate(2026, 1, 5), QTime(10, 0))};
    MemberCard cards{&table.database(), settings, clock};
};

} // namespace

TEST_F(MemberCardTest, FindReadsTheCardsRow)
{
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
    table.add({QStringLiteral("OK"), QStringLiteral("正常"), Money::fromYuan(5), 600, {}, QString()});
    table.add({QStringLiteral("OFF"), QStringLiteral("禁用"), Money::fromYuan(5), 600, {}, QString()});
    table.add({QStringLiteral("LOST"), QStringLiteral("挂失"), Money::fromYuan(5), 600, {}, QString()});
    table.add({QStringLiteral("OVER"), QStringLiteral("能透支"), Money::fromCount(1000), 600, {}, QString()});
    table.add({QStringLiteral("FEW"), QStringLiteral("正常"), Money::fromYuan(5), 4, {}, QString()});
    table.add({QStringLiteral("OLD"), QStringLiteral("正常"), Money::fromYuan(5), 600, lastYear, QString()});
    table.add({QStringLiteral("PW"),
               QStringLiteral("正常"),
               Money::fromYuan(5),
               600,
               {},
               PasswordHash::hash(QStringLiteral("s3cret"))});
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
        settings.mustPay = c.mustPay;
        settings.settleFromCard = c.settleFromCard;
        EXPECT_EQ(check(c.card, c.password, c.checkPassword), c.expected)
            << c.card << " password " << c.password << " mustPay " << c.mustPay << " card " << c.settleFromCard;
    }
}

TEST_F(MemberCardTest, APasswordStoredBeforeHashesIsReplacedByItsHashOnceItMatched)
{
    table.add({QStringLiteral("C001"), QStringLiteral("正常"), Money::fromYuan(5), 600, {}, QStringLiteral("1234")});
    EXPECT_EQ(check("C001", "12345", true), MemberCard::wrongPasswordText());
    EXPECT_EQ(table.storedPassword(QStringLiteral("C001")), QStringLiteral("1234"));

    EXPECT_EQ(check("C001", "1234", true), MemberCard::ok());
    const QString stored = table.storedPassword(QStringLiteral("C001"));
    EXPECT_TRUE(PasswordHash::isHash(stored)) << stored.toStdString();
    EXPECT_EQ(check("C001", "1234", true), MemberCard::ok());
    EXPECT_EQ(check("C001", "12345", true), MemberCard::wrongPasswordText());
    EXPECT_EQ(table.storedPassword(QStringLiteral("C001")), stored);
}

TEST_F(MemberCardTest, RepeatedWrongPasswordsFromClientsLockTheCardForClientsOnly)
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
    EXPECT_EQ(check("C001", "right", true, client), MemberCard::ok());

    for (int i = 0; i < MemberCard::MaxClientFailures; ++i) {
        EXPECT_FALSE(cards.lockedForClients(QStringLiteral("C001")));
        EXPECT_EQ(check("C001", "wrong", true, client), MemberCard::wrongPasswordText());
        clock.advanceMinutes(2);
    }
    // Locked: the right password gets the wrong-password answer, from a
    // client; the counter and the other cards are not affected.
    EXPECT_TRUE(cards.lockedForClients(QStringLiteral("C001")));
    EXPECT_EQ(check("C001", "right", true, client), MemberCard::wrongPasswordText());
    EXPECT_EQ(check("C001", "right", true), MemberCard::ok());
    EXPECT_EQ(check("C002", "right", true, client), MemberCard::ok());

    // The lock began with the fifth failure, two minutes ago.
    clock.advanceMinutes(12);
    EXPECT_EQ(check("C001", "right", true, client), MemberCard::wrongPasswordText());
    clock.advanceMinutes(2);
    EXPECT_EQ(check("C001", "right", true, client), MemberCard::ok());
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
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(check("C001", "wrong", true, client), MemberCard::wrongPasswordText());
        clock.advanceMinutes(4); // never five within fifteen minutes
    }
    EXPECT_FALSE(cards.lockedForClients(QStringLiteral("C001")));

    // A right password forgets the failures before it.
    clock.advanceMinutes(15);
    for (int i = 0; i < MemberCard::MaxClientFailures - 1; ++i) {
        check("C001", "wrong", true, client);
    }
    EXPECT_EQ(check("C001", "right", true, client), MemberCard::ok());
    check("C001", "wrong", true, client);
    EXPECT_FALSE(cards.lockedForClients(QStringLiteral("C001")));
}

TEST_F(MemberCardTest, WithoutADataSourceEveryReadFailsAsTheDataSource)
{
    MemberCard none(nullptr, settings, clock);
    EXPECT_THROW(none.find(QStringLiteral("C001")), EDataSourceError);
    EXPECT_THROW(none.CheckMemberCard(QStringLiteral("C001"), QString(), false, MemberCard::Origin::Counter),
                 EDataSourceError);
}
