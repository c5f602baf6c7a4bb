// The member statements on every engine the run offers: opening, the
// top-ups, the filters by day and by totals and the clean-up, whose
// conditions compare dates and sums in each engine's own types.
#include "server/members/MemberAccounts.h"
#include "tests/common/db/TestDataSources.h"
#include "tests/server/CheckoutRoom.h"

#include <gtest/gtest.h>

using namespace brenvik;

namespace {

class MemberAccountsEnginesTest : public ::testing::TestWithParam<const char*>
{
protected:
    // A run offers only some engines; a missing one skips the test rather than failing it.
    void SetUp() override
    {
        const std::optional<test::TestDataSource> found = test::testDataSource(dir.path(), GetParam());
        if (!found) {
            GTEST_SKIP() << "this run has no data source " << GetParam() << " (see scripts/with-test-databases)";
        }
        room = std::make_unique<test::CheckoutRoom>(found->settings);
        accounts = std::make_unique<MemberAccounts>(room->cards, room->clock, room->operatorName);
    }

    // Opens a card with the given balance and minutes, valid until midnight of the given date. The
    // ASSERT ends only this helper, so the test goes on after a failed add.
    void open(const char* card, Money remain, qint64 minutes, const QDate& validUntil)
    {
        MemberFields member;
        member.cardId = QString::fromUtf8(card);
        member.userName = QStringLiteral("王五");
        member.password = QStringLiteral("1");
        member.remain = remain;
        member.jishi = minutes;
        member.vail = QDateTime(validUntil, QTime(0, 0));
        ASSERT_TRUE(accounts->add(member, remain.toString(), QString::number(minutes)));
    }

    // Declared first, so the folder outlives the room and the accounts built over it.
    test::TempDir dir;
    std::unique_ptr<test::CheckoutRoom> room;
    std::unique_ptr<MemberAccounts> accounts;
};

} // namespace

TEST_P(MemberAccountsEnginesTest, CardsAreKeptExactlyAndFoundByDaysTotalsAndUse)
{
    room->clock.set(QDateTime(QDate(2026, 12, 13), QTime(22, 0)));
    // 100001 counts is 10.0001; the -1 top-up below leaves exactly 10, so the three balances add
    // to 20.
    open("M1", Money::fromCount(100001), 600, QDate(2027, 1, 1));
    room->clock.set(QDateTime(QDate(2026, 12, 14), QTime(8, 0)));
    open("M2", Money::fromYuan(5), 9, QDate(2027, 1, 1));
    open("M3", Money::fromYuan(5), 600, QDate(2026, 12, 20));

    ASSERT_TRUE(accounts->addMoney(QStringLiteral("M1"), Money::fromCount(-1)));
    EXPECT_EQ(accounts->find(QStringLiteral("M1"))->remain, Money::fromYuan(10));
    const MemberListing all = accounts->loadAll();
    ASSERT_EQ(all.rows.size(), 3);
    EXPECT_EQ(all.totalRemain, Money::fromYuan(20));

    // Filtering by opening day finds M2 and M3, opened on the 14th; M1, opened at 22:00 on the
    // 13th, falls outside.
    const QList<MemberRow> opened = accounts->filter(std::nullopt, QDate(2026, 12, 14), QDate(2026, 12, 14));
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0].cardId, QStringLiteral("M2"));

    Query& q = room->database->query();
    // Inserts a usage row for M3 directly, with a fee of 65000 counts (6.5) and 90 minutes, so the
    // totals have something to add.
    q.setText(
        QStringLiteral("INSERT INTO ulist(cardid,indate,fee,usetime,incard,shou) VALUES('M3',:b,:c,90,'刷卡','张三')"));
    q.bindDateTime(QStringLiteral(":b"), room->clock.now());
    q.bindMoney(QStringLiteral(":c"), Money::fromCount(65000));
    q.execute();
    q.clear();
    // The fee threshold is inclusive: 65000 finds M3, and one count more finds nothing.
    EXPECT_EQ(accounts->totalsAtLeast(MemberAccounts::Totals::Fees, Money::fromCount(65000)).size(), 1);
    EXPECT_EQ(accounts->totalsAtLeast(MemberAccounts::Totals::Fees, Money::fromCount(65001)).size(), 0);
    EXPECT_EQ(accounts->totalsAtLeast(MemberAccounts::Totals::Minutes, Money::fromYuan(90)).size(), 1);

    // A week later M3 has expired and M2 has too few minutes; M1 is in use.
    room->clock.set(QDateTime(QDate(2026, 12, 21), QTime(8, 0)));
    // On the 21st, M3's validity (the 20th) has passed and M2 has only 9 minutes. M1 is passed as
    // in use and kept, so the preview and the clean-up both count 2 cards.
    EXPECT_EQ(accounts->cleanUpPreview({QStringLiteral("M1")}).cards, 2);
    EXPECT_EQ(accounts->cleanUp({QStringLiteral("M1")}), 2);
    EXPECT_EQ(accounts->loadAll().rows.size(), 1);
}

// One instance runs for each data source the helper lists, named by its engine.
INSTANTIATE_TEST_SUITE_P(Engines, MemberAccountsEnginesTest, test::allTestDataSources(), test::testDataSourceName);
