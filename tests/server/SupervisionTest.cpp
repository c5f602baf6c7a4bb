// The 30-second supervision: the columns of the running rows, cards that run
// out, time limits, and the warnings before either.
#include "server/room/Supervision.h"

#include "common/net/Protocol.h"
#include "tests/server/CheckoutRoom.h"

#include <gtest/gtest.h>

using namespace brenvik;

namespace {

using test::Sent;

class SupervisionTest : public ::testing::Test
{
protected:
    // The clock starts 1 hour 7 minutes and 10 seconds after start, so a row started at start has
    // used 67 minutes; the leftover seconds do not count towards the minutes shown.
    SupervisionTest() { room.clock.set(start.addSecs(60 * 60 + 7 * 60 + 10)); }

    // The NewMessage command one computer would receive for a warning, built so it can be matched
    // against what the room has sent.
    Sent warning(const char* computer, const QString& text) const
    {
        return {QString::fromUtf8(computer), Protocol::commandLines(Protocol::Command::NewMessage, {text})};
    }

    // Counts matches of both the computer and the command lines among everything the room has
    // sent; the warning test relies on these counts adding up over several ticks.
    qsizetype count(const Sent& sent) const { return std::count(room.room.sent.begin(), room.room.sent.end(), sent); }

    // The session start that every time in these tests is measured from.
    const QDateTime start{QDate(2026, 12, 13), QTime(19, 30)};
    test::CheckoutRoom room;
};

} // namespace

TEST_F(SupervisionTest, RunningRowsShowTheirTimeAndWhatTheyOwe)
{
    room.running("PC01", start);
    room.addGoods("PC01", "可乐", "2.5", "1", "2.5");
    room.running("PC02", start.addDays(-1)); // a day and 67 minutes
    // One tick fills in the used time and the fee of every running row.
    room.supervision.tick();

    const ComputerEntry& first = *room.computers.find(QStringLiteral("PC01"));
    EXPECT_EQ(first.usedTime, QStringLiteral("1:7"));
    // 67 minutes from 19:30: 30 at 3 and 37 at 4 = 3.97, rounded to 4; and the cola.
    EXPECT_EQ(first.feeText, QStringLiteral("6.5"));
    // A day earlier adds 24 hours to the hour part, which goes past a day as 25:7 rather than
    // starting again at 0.
    EXPECT_EQ(room.computers.find(QStringLiteral("PC02"))->usedTime, QStringLiteral("25:7"));
    // A row with no session gets no used time at all.
    EXPECT_TRUE(room.computers.find(QStringLiteral("PC03"))->usedTime.isEmpty());
}

TEST_F(SupervisionTest, ACardThatRunsOutEndsTheSessionUnlessItMayOverdraw)
{
    // One member card per case, each in its own room with the clock at exactly 67 minutes, so no
    // case sees another's charges.
    struct Case
    {
        const char* name;
        // A count is a ten-thousandth of a yuan: 40500 is 4.05, which leaves 0.05 after the 4 yuan
        // charge, and 41000 leaves exactly a dime.
        Money remain;
        qint64 minutes; // left on the card before this session
        const char* status;
        bool ends;
    };
    // The session has used 67 minutes and owes 4 yuan.
    const Case cases[] = {
        {"plenty", Money::fromYuan(50), 600, "正常", false},
        {"4 minutes left", Money::fromYuan(50), 67 + 4, "正常", true},
        {"6 minutes left", Money::fromYuan(50), 67 + 6, "正常", false},
        {"money short of a dime", Money::fromCount(40500), 600, "正常", true},
        {"a dime left", Money::fromCount(41000), 600, "正常", false},
        {"overdraft", Money(), 67, "能透支", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::CheckoutRoom cafe;
        cafe.clock.set(start.addSecs(67 * 60));
        cafe.addCard(QStringLiteral("C1"), c.remain, c.minutes, 100, QString::fromUtf8(c.status));
        cafe.running("PC01", start, QStringLiteral("C1"));
        cafe.supervision.tick();
        // Ending a session takes the row out of its session and writes one use-log row; a session
        // that goes on writes none.
        EXPECT_EQ(cafe.computers.find(QStringLiteral("PC01"))->inSession(), !c.ends);
        EXPECT_EQ(cafe.useLog().size(), c.ends ? 1 : 0);
        if (c.ends) {
            // The charge comes off the balance: 50 becomes 46 in the minute cases and 4.05 becomes
            // 0.05 in the money case.
            EXPECT_EQ(cafe.card(QStringLiteral("C1")).first, c.remain - Money::fromYuan(4));
        }
    }
}

TEST_F(SupervisionTest, DaysCountForTheCardAndTheLimit)
{
    // 24 hours 57 minutes on a card of 1,500 minutes: 3 are left.
    room.clock.set(start.addSecs((24 * 60 + 57) * 60));
    // 1,500 minutes on the card against 1,497 used by this tick, which leaves fewer than the card
    // may run on.
    room.addCard(QStringLiteral("C1"), Money::fromYuan(500), 1500);
    room.running("PC01", start, QStringLiteral("C1"));
    // A limit of 25 hours, reached.
    room.running("PC02", start.addSecs(-3 * 60), QString(), QStringLiteral("1500"));
    room.supervision.tick();

    EXPECT_FALSE(room.computers.find(QStringLiteral("PC01"))->inSession());
    // Days are counted in the charge as well: 24 hours 57 minutes is 1,497 minutes taken from
    // 1,500.
    EXPECT_EQ(room.card(QStringLiteral("C1")).second, 1500 - 1497);
    // PC02 started 3 minutes earlier and so has used 25 hours, 1,500 minutes, which meets its
    // limit of 1500; as a cash session it waits at the counter rather than ending.
    EXPECT_EQ(room.checkout.takeWanted(), QStringLiteral("PC02")) << "a cash session ends at the counter";
}

TEST_F(SupervisionTest, TheLimitEndsAMembersSessionOrAsksForTheDialog)
{
    room.addCard(QStringLiteral("C1"), Money::fromYuan(50), 600);
    // A limit of 60 minutes, passed at minute 67.
    room.running("PC01", start, QStringLiteral("C1"), QStringLiteral("60"));
    room.running("PC02", start, QString(), QStringLiteral("60"));
    room.supervision.tick();
    // The member's session is ended and charged without the dialog.
    EXPECT_FALSE(room.computers.find(QStringLiteral("PC01"))->inSession());
    // The cash session stays open and is handed to the checkout instead.
    EXPECT_TRUE(room.computers.find(QStringLiteral("PC02"))->inSession());
    EXPECT_EQ(room.checkout.takeWanted(), QStringLiteral("PC02"));

    // With the dialog setting on, the member's too.
    test::CheckoutRoom dialog;
    dialog.settings.checkoutDialog = true;
    // The same moment as the first room, so the two parts differ only in the dialog setting.
    dialog.clock.set(room.clock.now());
    dialog.addCard(QStringLiteral("C1"), Money::fromYuan(50), 600);
    dialog.running("PC01", start, QStringLiteral("C1"), QStringLiteral("60"));
    dialog.supervision.tick();
    EXPECT_TRUE(dialog.computers.find(QStringLiteral("PC01"))->inSession());
    EXPECT_EQ(dialog.checkout.takeWanted(), QStringLiteral("PC01"));
}

TEST_F(SupervisionTest, WarningsGoOutOnceInEachFifthMinute)
{
    // 70 minutes used, 12 left on the card: low. A limit of 73 minutes: near.
    room.clock.set(start.addSecs(70 * 60));
    // 82 minutes on the card with 70 used leaves 12, which is low but does not end the session.
    room.addCard(QStringLiteral("C1"), Money::fromYuan(50), 82);
    room.running("PC01", start, QStringLiteral("C1"), QStringLiteral("73"));
    // Both texts come from Supervision itself, so only their sending is checked here and not their
    // wording.
    const Sent low = warning("PC01", Supervision::lowBalanceText());
    const Sent limit = warning("PC01", Supervision::limitWarningText());

    room.settings.warnBeforeEnd = false; // "拦截所有消息" off: silent
    room.supervision.tick();
    EXPECT_EQ(count(low) + count(limit), 0);

    room.settings.warnBeforeEnd = true;
    // 70:10 is still minute 70, and 70 is a multiple of 5, so this tick warns.
    room.clock.advanceSecs(10);
    room.supervision.tick();
    room.clock.advanceSecs(30); // the same minute
    // A second tick in minute 70 must not send the same warnings again.
    room.supervision.tick();
    EXPECT_EQ(count(low), 1);
    EXPECT_EQ(count(limit), 1);

    // 70:40 plus a minute is 71:40, minute 71.
    room.clock.advanceSecs(60); // minute 71: not a fifth minute
    room.supervision.tick();
    EXPECT_EQ(count(low), 1);
    EXPECT_EQ(count(limit), 1);
    // Nothing ended: 12 minutes remain on the card and the 73-minute limit is not yet reached.
    EXPECT_TRUE(room.useLog().isEmpty());
}

TEST_F(SupervisionTest, ACancelledCheckoutComesBackOnTheNextTick)
{
    room.running("PC01", start, QString(), QStringLiteral("60"));
    // A cash session past its 60-minute limit asks the checkout for its dialog.
    room.supervision.tick();
    const QString wanted = room.checkout.takeWanted();
    ASSERT_EQ(wanted, QStringLiteral("PC01"));
    ASSERT_TRUE(room.checkout.open(wanted));
    // While that checkout is open, a tick asks for nothing more.
    room.supervision.tick(); // while it is open: nothing
    EXPECT_FALSE(room.checkout.hasWanted());
    // Cancelling does not bring the request back by itself; the next tick does.
    room.checkout.cancel();
    EXPECT_FALSE(room.checkout.hasWanted());

    room.supervision.tick();
    EXPECT_EQ(room.checkout.takeWanted(), QStringLiteral("PC01"));
}

TEST_F(SupervisionTest, ACardThatCannotBeReadEndsNothing)
{
    room.addCard(QStringLiteral("C1"), Money(), 0);
    room.running("PC01", start, QStringLiteral("C1"));
    // With the database closed, the card cannot be read during the tick.
    room.database->close();
    room.supervision.tick();
    EXPECT_TRUE(room.computers.find(QStringLiteral("PC01"))->inSession());
    EXPECT_FALSE(room.checkout.hasWanted());
    // The used time is still updated even though no charge could be worked out.
    EXPECT_EQ(room.computers.find(QStringLiteral("PC01"))->usedTime, QStringLiteral("1:7"));
}

TEST_F(SupervisionTest, ASessionWhoseCardIsGoneIsLeftToTheCounter)
{
    // Its card was deleted during the session: nothing can be charged to it.
    room.running("PC01", start, QStringLiteral("GONE"));
    room.supervision.tick();
    EXPECT_TRUE(room.computers.find(QStringLiteral("PC01"))->inSession());
    EXPECT_TRUE(room.useLog().isEmpty());
    EXPECT_EQ(room.checkout.takeWanted(), QStringLiteral("PC01"));
    // With no card to charge, the session cannot be ended automatically and waits for the counter.
    EXPECT_FALSE(room.checkout.AutoCheckout(QStringLiteral("PC01")));

    // At the counter it is paid in cash.
    const Result<CheckoutBill> bill = room.checkout.open(QStringLiteral("PC01"));
    ASSERT_TRUE(bill);
    // The bill carries no card and does not suggest paying from one.
    EXPECT_FALSE(bill->card.has_value());
    EXPECT_FALSE(bill->fromCardByDefault);
}
