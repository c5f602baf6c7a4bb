// Ending sessions without the window: the bill, the settlement in the data
// source, the transfer of a bill onto another PC, AutoCheckout and a member
// leaving at the PC, and the guards that keep a session from being settled
// twice.
#include "server/room/Checkout.h"

#include "common/db/EDataSourceError.h"
#include "common/net/Protocol.h"
#include "tests/server/CheckoutRoom.h"
#include "tests/support/Wait.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace brenvik;

namespace {

using test::Sent;

Money money(const char* text)
{
    // The parse result is dereferenced without a check, so it is given only literals that parse.
    return *Money::parse(QString::fromUtf8(text));
}

Sent command(const char* computer, Protocol::Command which)
{
    // The lines the recording room is expected to have sent to that PC for the command.
    return {QString::fromUtf8(computer), Protocol::commandLines(which)};
}

class CheckoutTest : public ::testing::Test
{
protected:
    // 19:30 to 21:10: 100 minutes, 30 at 3 yuan an hour and 70 at 4.
    QDateTime evening() const { return {QDate(2026, 12, 13), QTime(19, 30)}; }

    CheckoutChoice paid(const char* received, bool fromCard = false) const
    {
        CheckoutChoice choice;
        choice.received = money(received);
        choice.fromCard = fromCard;
        // A fixed remark, so the tests can expect it at the head of the usage record's remark.
        choice.remark = QStringLiteral("备注");
        return choice;
    }

    test::CheckoutRoom room;
    Checkout& checkout = room.checkout;
};

} // namespace

TEST_F(CheckoutTest, TheEveningSessionIsBilledAndSettledByCardOrCash)
{
    struct Case
    {
        const char* name;
        const char* card;   // "" for a cash customer
        double zhekou;      // the member's percent
        bool fromCard;      // "刷卡" chosen
        const char* due;    // Label4
        const char* remain; // the card's balance afterwards
        qint64 minutes;     // the card's minutes afterwards
    };
    // Cash pays the full 6.50; the 80-percent member pays 5.20, and only by card does the balance
    // fall from 50 to 44.80 and the minutes from 600 to 500.
    const Case cases[] = {
        {"cash", "", 100, false, "6.5", nullptr, 0},
        {"member by card", "C080", 80, true, "5.2", "44.8", 500},
        {"member paying cash", "C080", 80, false, "5.2", "50", 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::CheckoutRoom cafe;
        const QString card = QString::fromUtf8(c.card);
        // The card exists in every case; the cash case just starts its session without one.
        cafe.addCard(QStringLiteral("C080"), Money::fromYuan(50), 600, c.zhekou);
        cafe.settings.settleFromCard = true;
        cafe.running("PC01", evening(), card);

        const Result<CheckoutBill> bill = cafe.checkout.open(QStringLiteral("PC01"));
        ASSERT_TRUE(bill) << bill.error().toStdString();
        EXPECT_EQ(bill->elapsedMinutes, 100);
        // All 100 minutes are billed: 30 at 3 yuan an hour (1.50) and 70 at 4 (4.67) make 6.17,
        // billed as 6.50.
        EXPECT_EQ(bill->billedMinutes, 100);
        EXPECT_EQ(bill->due, money(c.due));
        EXPECT_EQ(bill->fromCardByDefault, !card.isEmpty());
        // Opening the bill locks the PC before anything is settled.
        EXPECT_EQ(cafe.room.sent.back(), command("PC01", Protocol::Command::Lock));

        ASSERT_FALSE(cafe.checkout.confirm(paid(c.due, c.fromCard)));
        const QList<test::UseLogRow> log = cafe.useLog();
        ASSERT_EQ(log.size(), 1);
        EXPECT_EQ(log[0].start, evening());
        EXPECT_EQ(log[0].end, cafe.clock.now());
        EXPECT_EQ(log[0].due, money(c.due));
        EXPECT_EQ(log[0].received, money(c.due));
        EXPECT_EQ(log[0].card, card);
        EXPECT_EQ(log[0].computer, QStringLiteral("PC01"));
        EXPECT_EQ(log[0].mode, c.fromCard ? QStringLiteral("刷卡") : QStringLiteral("现金"));
        EXPECT_EQ(log[0].remark, QStringLiteral("备注"));
        EXPECT_EQ(log[0].operatorName, QStringLiteral("张三"));

        const QList<test::MemberRecord> records = cafe.memberRecords();
        if (card.isEmpty()) {
            EXPECT_TRUE(records.isEmpty());
        } else {
            ASSERT_EQ(records.size(), 1);
            EXPECT_EQ(records[0].card, card);
            EXPECT_EQ(records[0].fee, money(c.due));
            EXPECT_EQ(records[0].minutes, 100);
            EXPECT_EQ(records[0].mode, log[0].mode);
            EXPECT_EQ(cafe.card(card), std::pair(money(c.remain), c.minutes));
        }

        const ComputerEntry& row = *cafe.computers.find(QStringLiteral("PC01"));
        EXPECT_FALSE(row.inSession());
        EXPECT_EQ(row.state, ComputerState::Locked);
        EXPECT_EQ(row.rateSpec(), QStringLiteral("0,3,480,3,1200,4")) << "the rate stays until the next start";
        // The state is saved before the PC is told its session ended.
        EXPECT_EQ(cafe.room.log.mid(cafe.room.log.size() - 2),
                  (QStringList{QStringLiteral("save"), QStringLiteral("send PC01")}));
        EXPECT_EQ(cafe.room.sent.back(), command("PC01", Protocol::Command::EndSession));
        EXPECT_FALSE(cafe.checkout.dialogOpen());
        // A finished checkout leaves no journal file behind.
        EXPECT_FALSE(QFile::exists(QDir(cafe.dataFolder()).filePath(Checkout::journalName())));
    }
}

TEST_F(CheckoutTest, TheOperatorsDiscountIsExactToADime)
{
    struct Case
    {
        const char* due;
        const char* tenths;
        const char* pays;
    };
    // tenths is the discount in tenths (8 means 80 percent); the result goes to a dime: 6.55 × 0.9
    // = 5.895 gives 5.9, a tie such as 0.25 gives 0.2 while 0.35 gives 0.4, and 0 tenths gives 0.
    for (const Case& c : {Case{"6.5", "8", "5.2"}, Case{"6.55", "9", "5.9"}, Case{"10", "8.5", "8.5"},
                          Case{"0.25", "10", "0.2"}, Case{"0.35", "10", "0.4"}, Case{"7", "0", "0"}}) {
        EXPECT_EQ(Checkout::discounted(money(c.due), money(c.tenths)), money(c.pays)) << c.due << " × " << c.tenths;
    }
}

TEST_F(CheckoutTest, GoodsAreSoldAndTheirBillGoes)
{
    room.running("PC01", evening());
    room.addGoods("PC01", "可乐", "2.5", "2", "5");
    const Result<CheckoutBill> bill = checkout.open(QStringLiteral("PC01"));
    ASSERT_TRUE(bill);
    EXPECT_EQ(bill->goods, money("5"));
    // 6.50 for the time plus 5 of goods.
    EXPECT_EQ(bill->due, money("11.5"));
    ASSERT_EQ(bill->items.size(), 1);

    ASSERT_FALSE(checkout.confirm(paid("11.5")));
    const QList<test::SaleRow> sales = room.sales();
    ASSERT_EQ(sales.size(), 1);
    EXPECT_EQ(sales[0].item, QStringLiteral("可乐"));
    EXPECT_EQ(sales[0].price, money("2.5"));
    EXPECT_EQ(sales[0].quantity, 2.0);
    EXPECT_EQ(room.useLog().value(0).goods, money("5"));
    EXPECT_TRUE(room.bill("PC01").isEmpty());
    // The bill file is removed, not just emptied.
    EXPECT_FALSE(AttachBill::exists(room.dataFolder(), QStringLiteral("PC01")));
}

TEST_F(CheckoutTest, ABillMovedOntoAnotherPcIsCountedOnceThere)
{
    room.running("PC01", evening());
    room.running("PC02", evening());
    room.addGoods("PC01", "可乐", "2.5", "2", "5");

    ASSERT_TRUE(checkout.open(QStringLiteral("PC01")));
    CheckoutChoice choice = paid("11.5");
    // The whole 11.50 of PC01 goes onto PC02's bill instead of being paid here.
    choice.transferTo = QStringLiteral("PC02");
    ASSERT_FALSE(checkout.confirm(choice));

    // PC02's bill carries PC01's, the goods of PC01 are sold once.
    const QList<AttachItem> moved = room.bill("PC02");
    ASSERT_EQ(moved.size(), 1);
    // One item named after PC01 and marked {F}, at its total price, quantity 1.
    EXPECT_EQ(moved[0], (AttachItem{QStringLiteral("PC01的上机费{F}"), QStringLiteral("11.5"), QStringLiteral("1"),
                                    QStringLiteral("11.5")}));
    EXPECT_EQ(room.sales().size(), 1);
    EXPECT_EQ(room.useLog().value(0).remark, QStringLiteral("备注;PC01转移给PC02"));
    EXPECT_EQ(room.useLog().value(0).received, money("11.5"));

    // PC02 pays both, but its usage record leaves PC01's out.
    const Result<CheckoutBill> second = checkout.open(QStringLiteral("PC02"));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->moved, money("11.5"));
    // PC02's own 6.50 plus the 11.50 moved from PC01 make 18.
    EXPECT_EQ(second->due, money("18"));
    ASSERT_FALSE(checkout.confirm(paid("18")));
    const QList<test::UseLogRow> log = room.useLog();
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[1].computer, QStringLiteral("PC02"));
    // Only PC02's own 6.50: the moved 11.50 is already in PC01's usage record, so no amount is
    // recorded twice.
    EXPECT_EQ(log[1].due, money("6.5"));
    EXPECT_EQ(log[1].received, money("6.5"));
    EXPECT_EQ(log[1].goods, Money());
    EXPECT_EQ(log[1].remark, QStringLiteral("备注;扣除了其他人加在本机上的上机费"));
    EXPECT_EQ(room.sales().size(), 1) << "a moved fee is not a sale";
}

TEST_F(CheckoutTest, ATransferNeedsATargetThatStillRunsTheSameSession)
{
    room.running("PC01", evening());
    room.running("PC02", evening());
    ASSERT_TRUE(checkout.open(QStringLiteral("PC01")));

    CheckoutChoice choice = paid("6.5");
    // PC03 has no session, so it cannot take the bill; the refusal leaves the dialog open for
    // another choice.
    choice.transferTo = QStringLiteral("PC03"); // idle
    std::optional<Checkout::Refusal> refused = checkout.confirm(choice);
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->closes);

    // PC02 was checked out and started again while the dialog was open.
    room.running("PC02", evening().addSecs(600));
    choice.transferTo = QStringLiteral("PC02");
    refused = checkout.confirm(choice);
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->closes);
    // The refusal rebuilds the target list, in which only PC02 is listed.
    EXPECT_TRUE(checkout.transferTargets().size() == 1 && checkout.transferTargets()[0].computer == u"PC02");

    EXPECT_TRUE(room.useLog().isEmpty());
    EXPECT_TRUE(room.bill("PC02").isEmpty());
    EXPECT_TRUE(room.computers.find(QStringLiteral("PC01"))->inSession());
    EXPECT_TRUE(checkout.dialogOpen());
}

TEST_F(CheckoutTest, CancelUnlocksThePcAndChangesNothing)
{
    room.running("PC01", evening());
    room.addGoods("PC01", "可乐", "2.5", "1", "2.5");
    ASSERT_TRUE(checkout.open(QStringLiteral("PC01")));
    checkout.cancel();

    // Lock when the bill opened and Unlock on cancel, nothing more; no save either.
    EXPECT_EQ(room.room.sent, (std::vector<Sent>{command("PC01", Protocol::Command::Lock),
                                                 command("PC01", Protocol::Command::Unlock)}));
    EXPECT_TRUE(room.computers.find(QStringLiteral("PC01"))->inSession());
    EXPECT_EQ(room.bill("PC01").size(), 1);
    EXPECT_TRUE(room.useLog().isEmpty());
    EXPECT_EQ(room.room.saves, 0);
    EXPECT_FALSE(checkout.dialogOpen());
}

TEST_F(CheckoutTest, TheRowOfAnOpenDialogIsSettledOnlyThere)
{
    room.addCard(QStringLiteral("C1"), Money::fromYuan(50), 600);
    room.running("PC01", evening(), QStringLiteral("C1"));
    ASSERT_TRUE(checkout.open(QStringLiteral("PC01")));

    // Neither a second dialog, nor AutoCheckout, nor the member leaving.
    EXPECT_FALSE(checkout.open(QStringLiteral("PC01")));
    EXPECT_FALSE(checkout.AutoCheckout(QStringLiteral("PC01")));
    checkout.memberLeaves(QStringLiteral("PC01"));
    // Ten hours would use up the card's 600 minutes, which a supervision tick would otherwise
    // settle on its own.
    room.clock.advanceMinutes(600); // the card has run out
    room.supervision.tick();
    EXPECT_TRUE(room.useLog().isEmpty());
    EXPECT_EQ(room.card(QStringLiteral("C1")), std::pair(Money::fromYuan(50), qint64(600)));

    ASSERT_FALSE(checkout.confirm(paid("6.5", true)));
    EXPECT_EQ(room.useLog().size(), 1);
    // The amount fixed when the bill opened: 50 less 6.50, however far the clock has moved since.
    EXPECT_EQ(room.card(QStringLiteral("C1")).first, money("43.5"));
}

TEST_F(CheckoutTest, ABillWhoseSessionChangedMeanwhileIsNotSettled)
{
    room.running("PC01", evening());
    ASSERT_TRUE(checkout.open(QStringLiteral("PC01")));
    // The PC changed to the internet rate: its clock started again.
    room.computers.find(QStringLiteral("PC01"))->setStartStamp(DateTime::formatDayCount(45000.5));

    const std::optional<Checkout::Refusal> refused = checkout.confirm(paid("6.5"));
    ASSERT_TRUE(refused);
    // closes means the dialog is closed as well: the PC is unlocked and nothing is written.
    EXPECT_TRUE(refused->closes);
    EXPECT_TRUE(room.useLog().isEmpty());
    EXPECT_FALSE(checkout.dialogOpen());
    EXPECT_EQ(room.room.sent.back(), command("PC01", Protocol::Command::Unlock));
}

TEST_F(CheckoutTest, ANegativeAmountIsRefused)
{
    room.running("PC01", evening());
    ASSERT_TRUE(checkout.open(QStringLiteral("PC01")));
    const std::optional<Checkout::Refusal> refused = checkout.confirm(paid("-1"));
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->closes);
    EXPECT_TRUE(room.useLog().isEmpty());
}

TEST_F(CheckoutTest, AFailingDataSourceWritesNothingAndTheSessionRunsOn)
{
    room.addCard(QStringLiteral("C1"), Money::fromYuan(50), 600);
    room.running("PC01", evening(), QStringLiteral("C1"));
    room.addGoods("PC01", "可乐", "2.5", "1", "2.5");
    ASSERT_TRUE(checkout.open(QStringLiteral("PC01")));
    // The member record cannot be written: the usage record and the card
    // written before it in the same checkout must not stay.
    ASSERT_TRUE(QSqlQuery(room.database->connection()).exec(QStringLiteral("DROP TABLE ulist")));

    // 9 is the 6.50 of time plus 2.50 of goods.
    EXPECT_THROW(checkout.confirm(paid("9", true)), EDataSourceError);
    EXPECT_TRUE(room.useLog().isEmpty());
    EXPECT_TRUE(room.sales().isEmpty());
    EXPECT_EQ(room.card(QStringLiteral("C1")), std::pair(Money::fromYuan(50), qint64(600)));
    EXPECT_TRUE(room.computers.find(QStringLiteral("PC01"))->inSession());
    EXPECT_EQ(room.bill("PC01").size(), 1);
    // The PC is not unlocked after the failure, so the operator can try again.
    EXPECT_EQ(room.room.sent.back(), command("PC01", Protocol::Command::Lock)) << "the PC stays locked";
    EXPECT_TRUE(checkout.dialogOpen());
    // Nothing half-finished is left for recover.
    EXPECT_FALSE(checkout.pending());
}

TEST_F(CheckoutTest, TheChosenFollowUpComesAMomentAfterTheEnd)
{
    room.running("PC01", evening());
    ASSERT_TRUE(checkout.open(QStringLiteral("PC01")));
    CheckoutChoice choice = paid("6.5");
    choice.then = AfterCheckout::Restart;
    ASSERT_FALSE(checkout.confirm(choice));
    EXPECT_EQ(room.room.sent.back(), command("PC01", Protocol::Command::EndSession));
    // waitUntil polls, since the Restart is sent a moment after EndSession rather than at once.
    EXPECT_TRUE(test::waitUntil([&] { return room.room.sent.back() == command("PC01", Protocol::Command::Restart); }));
}

TEST_F(CheckoutTest, AutoCheckoutChargesTheWholeBillToTheCard)
{
    room.addCard(QStringLiteral("C080"), Money::fromYuan(50), 600, 80);
    room.running("PC01", evening(), QStringLiteral("C080"));
    room.addGoods("PC01", "可乐", "2.5", "1", "2.5");
    // An item marked {F} is a fee moved here from another PC.
    room.addGoods("PC01", "PC03的上机费{F}", "4", "1", "4");

    ASSERT_TRUE(checkout.AutoCheckout(QStringLiteral("PC01")));
    const QList<test::UseLogRow> log = room.useLog();
    ASSERT_EQ(log.size(), 1);
    // 5.20 for the time, 2.50 of goods, 4 moved here from PC03.
    EXPECT_EQ(log[0].due, money("7.7"));
    EXPECT_EQ(log[0].received, money("7.7"));
    EXPECT_EQ(log[0].goods, money("2.5"));
    EXPECT_EQ(log[0].mode, QStringLiteral("刷卡"));
    EXPECT_EQ(log[0].remark, QStringLiteral("靠窗;扣除了其他人加在本机上的上机费"));
    // The card pays all 11.70 (50 to 38.30, as the member record shows), while the usage record
    // leaves out the 4 moved in: 7.70.
    EXPECT_EQ(room.card(QStringLiteral("C080")), std::pair(money("38.3"), qint64(500)));
    ASSERT_EQ(room.memberRecords().size(), 1);
    EXPECT_EQ(room.memberRecords()[0].fee, money("11.7"));
    EXPECT_EQ(room.memberRecords()[0].mode, QStringLiteral("刷卡"));
    EXPECT_EQ(room.sales().size(), 1);
    EXPECT_FALSE(room.computers.find(QStringLiteral("PC01"))->inSession());
    EXPECT_EQ(room.room.sent.back(), command("PC01", Protocol::Command::EndSession));

    room.running("PC02", evening());
    // Without a card AutoCheckout refuses and writes nothing.
    EXPECT_FALSE(checkout.AutoCheckout(QStringLiteral("PC02"))) << "a cash session is settled at the counter";
}

TEST_F(CheckoutTest, AMemberLeavingAtThePc)
{
    struct Case
    {
        const char* name;
        bool dialog;  // "显示下机对话框"
        int smodes;   // after the checkout: 0 lock, 1 restart, 2 shut down
        bool settled; // AutoCheckout ran
        std::optional<Protocol::Command> then;
    };
    // Without the dialog AutoCheckout settles at once and smodes picks the command after
    // EndSession; with it nothing is settled and the PC waits in the wanted list.
    const Case cases[] = {
        {"lock", false, 0, true, std::nullopt},
        {"restart", false, 1, true, Protocol::Command::Restart},
        {"shut down", false, 2, true, Protocol::Command::ShutDown},
        {"dialog", true, 1, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::CheckoutRoom cafe;
        cafe.settings.checkoutDialog = c.dialog;
        cafe.settings.afterClientCheckout = c.smodes;
        cafe.addCard(QStringLiteral("C1"), Money::fromYuan(50), 600);
        cafe.running("PC01", evening(), QStringLiteral("C1"));

        cafe.checkout.memberLeaves(QStringLiteral("PC01"));
        EXPECT_EQ(cafe.useLog().size(), c.settled ? 1 : 0);
        EXPECT_EQ(cafe.checkout.hasWanted(), !c.settled);
        if (c.settled) {
            // EndSession alone for lock; a restart or shutdown comes after it.
            std::vector<Sent> expected{command("PC01", Protocol::Command::EndSession)};
            if (c.then) {
                expected.push_back(command("PC01", *c.then));
            }
            EXPECT_EQ(cafe.room.sent, expected);
        } else {
            EXPECT_EQ(cafe.checkout.takeWanted(), QStringLiteral("PC01"));
        }
    }
}

TEST_F(CheckoutTest, WantedDialogsComeOnceEachWhileTheirSessionsRun)
{
    room.running("PC01", evening());
    room.running("PC02", evening());
    checkout.wantDialog(QStringLiteral("PC01"));
    checkout.wantDialog(QStringLiteral("PC02"));
    // A second request for PC01 adds nothing, PC03 has no session and PC02's session is cleared
    // before taking, so only PC01 comes out, and once.
    checkout.wantDialog(QStringLiteral("PC01"));
    checkout.wantDialog(QStringLiteral("PC03")); // no session
    room.computers.find(QStringLiteral("PC02"))->clearSession();

    EXPECT_EQ(checkout.takeWanted(), QStringLiteral("PC01"));
    EXPECT_EQ(checkout.takeWanted(), QString());
}
