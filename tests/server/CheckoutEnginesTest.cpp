// A checkout on every engine the run offers (SQLite, and the PostgreSQL and
// ODBC data sources of scripts/with-test-databases): the amounts written
// exactly, and an interrupted checkout found again by its usage record.
#include "server/room/Checkout.h"
#include "tests/common/db/TestDataSources.h"
#include "tests/server/CheckoutRoom.h"

#include <gtest/gtest.h>

using namespace brenvik;

namespace {

// What a test throws to stop a checkout right after its commit.
struct Stopped
{};

class CheckoutEnginesTest : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        // testDataSource looks up the engine named by the test parameter among those this run
        // offers; with no such engine the test is skipped before room is built, so the test bodies
        // never see a null room.
        const std::optional<test::TestDataSource> found = test::testDataSource(dir.path(), GetParam());
        if (!found) {
            GTEST_SKIP() << "this run has no data source " << GetParam() << " (see scripts/with-test-databases)";
        }
        room = std::make_unique<test::CheckoutRoom>(found->settings);
    }

    const QDateTime evening{QDate(2026, 12, 13), QTime(19, 30)};
    test::TempDir dir;
    std::unique_ptr<test::CheckoutRoom> room;
};

} // namespace

TEST_P(CheckoutEnginesTest, AMembersCheckoutIsWrittenExactly)
{
    // 80 is the member's percent, so the 6.50 evening comes to 5.20; with 7.50 of colas the
    // checkout takes 127000 counts (12.70), and the balance must then read 373001, whose last
    // count only an exact write keeps.
    room->addCard(QStringLiteral("C080"), Money::fromCount(500001), 600, 80);
    room->running("PC01", evening, QStringLiteral("C080"));
    room->addGoods("PC01", "可乐", "2.5", "3", "7.5");
    ASSERT_TRUE(room->checkout.open(QStringLiteral("PC01")));
    CheckoutChoice choice;
    choice.received = Money::fromCount(127000); // 5.20 and the colas
    choice.fromCard = true;
    ASSERT_FALSE(room->checkout.confirm(choice));

    const QList<test::UseLogRow> log = room->useLog();
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0].start, evening);
    EXPECT_EQ(log[0].due, Money::fromCount(127000));
    EXPECT_EQ(log[0].goods, Money::fromCount(75000));
    EXPECT_EQ(log[0].mode, QStringLiteral("刷卡"));
    // The card had 600 minutes and the session used 100, which leaves 500.
    EXPECT_EQ(room->card(QStringLiteral("C080")), std::pair(Money::fromCount(500001 - 127000), qint64(500)));
    ASSERT_EQ(room->memberRecords().size(), 1);
    EXPECT_EQ(room->memberRecords()[0].fee, Money::fromCount(127000));
    ASSERT_EQ(room->sales().size(), 1);
    EXPECT_EQ(room->sales()[0].quantity, 3.0);
}

TEST_P(CheckoutEnginesTest, ACheckoutStoppedAfterItsCommitIsClosedNotBilledAgain)
{
    room->addCard(QStringLiteral("C1"), Money::fromYuan(50), 600);
    room->running("PC01", evening, QStringLiteral("C1"));
    // Throwing at Committed leaves the checkout's rows written in the data source while the PC is
    // not yet closed, which is what recover must finish.
    room->checkout.setStepObserver([](Checkout::Step step) {
        if (step == Checkout::Step::Committed) {
            throw Stopped{};
        }
    });
    EXPECT_THROW(room->checkout.AutoCheckout(QStringLiteral("PC01")), Stopped);
    // Cleared before recover so that recover's own Committed step is not stopped as well.
    room->checkout.setStepObserver({});
    ASSERT_TRUE(room->checkout.pending());
    EXPECT_TRUE(room->computers.find(QStringLiteral("PC01"))->inSession());

    EXPECT_EQ(room->checkout.recover(), QStringLiteral("PC01"));
    EXPECT_FALSE(room->computers.find(QStringLiteral("PC01"))->inSession());
    EXPECT_FALSE(room->checkout.pending());
    EXPECT_EQ(room->useLog().size(), 1);
    // 435000 counts is 43.50: the 50 yuan less the 6.50 evening, billed once although the checkout
    // ran twice.
    EXPECT_EQ(room->card(QStringLiteral("C1")), std::pair(Money::fromCount(435000), qint64(500)));
}

// The parameter runs over every engine from test::allTestDataSources(), and
// test::testDataSourceName gives each instance its name.
INSTANTIATE_TEST_SUITE_P(Engines, CheckoutEnginesTest, test::allTestDataSources(), test::testDataSourceName);
