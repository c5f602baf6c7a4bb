// The member accounts without the window: listing, opening, editing and
// deleting cards, the top-ups, the clean-up and the filters, each write with
// its event in one unit.
#include "server/members/MemberAccounts.h"

#include "common/PasswordHash.h"
#include "common/db/EDataSourceError.h"
#include "tests/server/CheckoutRoom.h"

#include <QSqlQuery>

#include <cmath>
#include <gtest/gtest.h>

using namespace brenvik;

namespace {

// One row of eveLog as the tests compare it: the event name, its beizhu remark and its jine
// amount. The defaulted equality lets EXPECT_EQ compare whole lists of rows.
struct Event
{
    QString event;
    QString remark;
    Money amount;
    bool operator==(const Event&) const = default;
};

// Google Test finds this overload by argument-dependent lookup and uses it to print an Event in a
// failure message. A mismatched log then shows the three values instead of raw bytes.
void PrintTo(const Event& e, std::ostream* os)
{
    *os << e.event.toStdString() << " " << e.remark.toStdString() << " " << e.amount.toString().toStdString();
}

class MemberAccountsTest : public ::testing::Test
{
protected:
    // Google Test builds a new fixture for each test. The clock is fixed before any card is
    // opened, so accountDate and the validity given by member() are known in advance; tests that
    // need later days move the clock forward.
    MemberAccountsTest() { room.clock.set(QDateTime(QDate(2026, 12, 13), QTime(10, 0))); }

    // Builds a card with the defaults the tests rely on: 50 yuan, jishi of 600, zhekou of 90 and a
    // vail one month after the fixed clock. Only the card id, balance and jishi vary per call.
    MemberFields member(const char* card, Money remain = Money::fromYuan(50), qint64 minutes = 600) const
    {
        MemberFields fields;
        fields.cardId = QString::fromUtf8(card);
        fields.userName = QStringLiteral("王五");
        fields.password = QStringLiteral("8888");
        fields.remain = remain;
        fields.jishi = minutes;
        fields.memo = QStringLiteral("学生");
        fields.zhekou = 90;
        fields.vail = QDateTime(QDate(2027, 1, 13), QTime(0, 0));
        return fields;
    }

    void open(const MemberFields& fields)
    {
        // Passes the balance and jishi as text, the form add() takes them in. An ASSERT inside a
        // void helper only returns from the helper, so a failed open marks the test failed but the
        // test body goes on.
        ASSERT_TRUE(accounts.add(fields, fields.remain.toString(), QString::number(fields.jishi)));
    }

    // Reads the whole event log in shijian order. Tests compare it with the events their own
    // writes should have produced, so a refused or failed write must leave no row here.
    QList<Event> events()
    {
        QList<Event> found;
        Query& q = room.database->query();
        q.setText(QStringLiteral("SELECT event,beizhu,jine FROM eveLog ORDER BY shijian"));
        q.open();
        while (!q.atEnd()) {
            found.append({q.asText(0), q.asText(1), q.asMoney(2)});
            q.next();
        }
        // The query belongs to the database and is handed out again by later calls, so it is
        // cleared rather than left holding this result.
        q.clear();
        return found;
    }

    // Reduces rows to their card ids, so a test can check both which cards are listed and in what
    // order.
    QStringList cards(const QList<MemberRow>& rows) const
    {
        QStringList ids;
        for (const MemberRow& row : rows) {
            ids << row.cardId;
        }
        return ids;
    }

    test::CheckoutRoom room;
    // The filter test changes operatorName after this point and expects the new card to carry the
    // new name. MemberAccounts therefore has to see later changes to it, not a value taken here.
    MemberAccounts accounts{room.cards, room.clock, room.operatorName};
};

} // namespace

TEST_F(MemberAccountsTest, CardsAreOpenedOnceWithTheirPasswordHashedAndAnEvent)
{
    MemberListing empty = accounts.loadAll();
    EXPECT_TRUE(empty.rows.isEmpty());
    EXPECT_FALSE(empty.totalRemain) << "the sum of no cards is empty";

    open(member("C200"));
    open(member("C100", Money::fromCount(125000), 30));
    MemberFields again = member("C100", Money::fromYuan(999));
    // This second open of C100 carries a different balance. It must fail with duplicateText, leave
    // the first card's balance as it was and write no event; the log at the end holds only the two
    // openings.
    const Result<> duplicate = accounts.add(again, QStringLiteral("999"), QStringLiteral("600"));
    ASSERT_FALSE(duplicate);
    EXPECT_EQ(duplicate.error(), MemberAccounts::duplicateText());

    const MemberListing listing = accounts.loadAll();
    // C100 is listed before C200 although it was opened second, so loadAll orders by card id, not
    // by opening.
    EXPECT_EQ(cards(listing.rows), (QStringList{QStringLiteral("C100"), QStringLiteral("C200")}));
    // 625000 counts are 125000 for C100's 12.5 yuan plus 500000 for C200's 50 yuan, so 10000
    // counts make one yuan.
    EXPECT_EQ(listing.totalRemain, Money::fromCount(625000));
    const MemberRow& first = listing.rows.first();
    EXPECT_EQ(first.remain, Money::fromCount(125000)) << "the duplicate left the card alone";
    EXPECT_EQ(first.userName, QStringLiteral("王五"));
    EXPECT_EQ(first.accountDate.date(), QDate(2026, 12, 13));
    EXPECT_EQ(first.vail.date(), QDate(2027, 1, 13));
    // jingban comes from the room's operatorName at the time the card was opened.
    EXPECT_EQ(first.jingban, QStringLiteral("张三"));
    EXPECT_EQ(first.zhekou, 90);
    // The password is read straight from the card table. It must be an argon2id hash that verifies
    // against the typed 8888, not the typed text.
    const QString stored = room.cards.find(QStringLiteral("C100"))->password;
    EXPECT_TRUE(stored.startsWith(QStringLiteral("$argon2id$")));
    EXPECT_TRUE(PasswordHash::verify(stored, QStringLiteral("8888")).matches);
    // Each opening logs one event. Its remark joins the card id, the balance in yuan and the jishi
    // with slashes, and its amount is the opening balance; C200 comes first because it was opened
    // first.
    EXPECT_EQ(events(),
              (QList<Event>{{QStringLiteral("增加会员"), QStringLiteral("C200/50/600"), Money::fromYuan(50)},
                            {QStringLiteral("增加会员"), QStringLiteral("C100/12.5/30"), Money::fromCount(125000)}}));
}

TEST_F(MemberAccountsTest, AnEditKeepsThePasswordUnlessOneIsTypedAndNeverTouchesTheBalance)
{
    open(member("C1"));
    // Kept to show that an edit with an empty password leaves the stored hash unchanged.
    const QString before = room.cards.find(QStringLiteral("C1"))->password;
    // A checkout charged the card while the dialog was open.
    ASSERT_TRUE(accounts.addMoney(QStringLiteral("C1"), Money::fromYuan(-5)));

    // The edit carries the stale balance of 50 from when the dialog opened, yet the row still
    // reads 45 afterwards. update() therefore writes no balance and cannot undo a charge made
    // meanwhile.
    MemberFields edited = member("C1", Money::fromYuan(50), 600);
    // An empty password means keep the stored one, not set an empty one.
    edited.password.clear();
    edited.userName = QStringLiteral("赵六");
    edited.status = QStringLiteral("挂失");
    edited.zhekou = 80;
    ASSERT_TRUE(accounts.update(edited));
    std::optional<MemberRow> row = accounts.find(QStringLiteral("C1"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->userName, QStringLiteral("赵六"));
    EXPECT_EQ(row->status, QStringLiteral("挂失"));
    EXPECT_EQ(row->zhekou, 80);
    EXPECT_EQ(row->remain, Money::fromYuan(45));
    EXPECT_EQ(room.cards.find(QStringLiteral("C1"))->password, before);

    // A new password with a quote and a double dash is stored as its hash, which verifies against
    // the same text.
    edited.password = QStringLiteral("it's -- new");
    ASSERT_TRUE(accounts.update(edited));
    EXPECT_TRUE(PasswordHash::verify(room.cards.find(QStringLiteral("C1"))->password, edited.password).matches);
    // An update for a card id that does not exist fails instead of creating the card.
    edited.cardId = QStringLiteral("NONE");
    EXPECT_FALSE(accounts.update(edited));
}

TEST_F(MemberAccountsTest, ADiscountIsAPercentageFromZeroToAHundred)
{
    struct Case
    {
        const char* typed;
        std::optional<double> read;
    };
    // Read from the cases: empty text means 100, surrounding spaces are trimmed, 0 and 100 are
    // both accepted and fractions such as 87.5 pass. Anything above 100 or below 0 is refused, as
    // are text that is not a number, nan, inf and digits split by an inner space.
    const Case cases[] = {
        {"", 100},
        {" 90 ", 90},
        {"0", 0},
        {"100", 100},
        {"87.5", 87.5},
        {"100.01", std::nullopt},
        {"1500", std::nullopt},
        {"-1", std::nullopt},
        {"九折", std::nullopt},
        {"nan", std::nullopt},
        {"inf", std::nullopt},
        {"9 0", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MemberAccounts::discountFrom(QString::fromUtf8(c.typed)), c.read) << c.typed;
    }

    // Neither a new card nor an edit stores one a checkout could not use.
    MemberFields card = member("C1");
    // 1500 is outside 0 to 100, so add() refuses with discountText before writing anything: no
    // card and no event.
    card.zhekou = 1500;
    const Result<> added = accounts.add(card, QStringLiteral("50"), QStringLiteral("600"));
    ASSERT_FALSE(added);
    EXPECT_EQ(added.error(), MemberAccounts::discountText());
    EXPECT_FALSE(accounts.find(QStringLiteral("C1")));
    EXPECT_TRUE(events().isEmpty());
    open(member("C1"));
    // A NaN discount fails the same check on update, and the stored zhekou stays at the 90 it was
    // opened with.
    card.zhekou = std::nan("");
    const Result<> updated = accounts.update(card);
    ASSERT_FALSE(updated);
    EXPECT_EQ(updated.error(), MemberAccounts::discountText());
    EXPECT_EQ(accounts.find(QStringLiteral("C1"))->zhekou, 90);
}

TEST_F(MemberAccountsTest, TopUpsAndDeletesWriteTheirEventInTheSameUnit)
{
    open(member("C1"));
    // addMoney takes a signed amount: minus 5 yuan takes the 50 down to 45, and the new row comes
    // back.
    std::optional<MemberRow> after = accounts.addMoney(QStringLiteral("C1"), Money::fromYuan(-5));
    ASSERT_TRUE(after);
    EXPECT_EQ(after->remain, Money::fromYuan(45));
    // 600 from member() plus 120 gives a jishi of 720.
    after = accounts.addMinutes(QStringLiteral("C1"), 120);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->jishi, 720);
    // An unknown card, or an amount one past MaxYuan or MaxMinutes, returns no row.
    EXPECT_FALSE(accounts.addMoney(QStringLiteral("NONE"), Money::fromYuan(5)));
    EXPECT_FALSE(accounts.addMoney(QStringLiteral("C1"), Money::fromYuan(MemberAccounts::MaxYuan + 1)));
    EXPECT_FALSE(accounts.addMinutes(QStringLiteral("C1"), MemberAccounts::MaxMinutes + 1));

    // Without the event log the top-up does not stay either.
    ASSERT_TRUE(QSqlQuery(room.database->connection()).exec(QStringLiteral("ALTER TABLE eveLog RENAME TO gone")));
    EXPECT_THROW(accounts.addMoney(QStringLiteral("C1"), Money::fromYuan(100)), EDataSourceError);
    EXPECT_EQ(accounts.find(QStringLiteral("C1"))->remain, Money::fromYuan(45));
    // The table is renamed back because remove() below writes its own event.
    ASSERT_TRUE(QSqlQuery(room.database->connection()).exec(QStringLiteral("ALTER TABLE gone RENAME TO eveLog")));

    EXPECT_TRUE(accounts.remove(QStringLiteral("C1")));
    // A second remove of the same card returns false.
    EXPECT_FALSE(accounts.remove(QStringLiteral("C1")));
    EXPECT_FALSE(accounts.find(QStringLiteral("C1")));
    // mid(1) skips the opening event, and the failed top-up of 100 left none. The minutes are
    // logged in the amount column as 120 whole units, and the delete carries an empty amount.
    EXPECT_EQ(events().mid(1), (QList<Event>{{QStringLiteral("加钱"), QStringLiteral("C1"), Money::fromYuan(-5)},
                                             {QStringLiteral("加机时"), QStringLiteral("C1"), Money::fromYuan(120)},
                                             {QStringLiteral("删除会员"), QStringLiteral("C1"), Money()}}));
}

TEST_F(MemberAccountsTest, TheCleanUpDeletesUsedUpCardsButNoneInASession)
{
    struct Case
    {
        const char* card;
        Money remain;
        qint64 minutes;
        QDate validUntil; // invalid: no end
        bool deleted;
    };
    // Against the clock moved two days on: a jishi of 9 goes while 10 stays, a zero balance goes
    // and a vail already past goes. A card with no vail never expires, and a card in a running
    // session stays even with neither money nor jishi.
    const Case cases[] = {
        {"KEEP10", Money::fromYuan(5), 10, QDate(2027, 1, 13), false},
        {"GONE9", Money::fromYuan(5), 9, QDate(2027, 1, 13), true},
        {"GONE0", Money(), 600, QDate(2027, 1, 13), true},
        {"GONEOLD", Money::fromYuan(5), 600, QDate(2026, 12, 14), true},
        {"KEEPNOEND", Money::fromYuan(5), 600, QDate(), false},
        {"RUNNING", Money(), 0, QDate(2027, 1, 13), false},
    };
    for (const Case& c : cases) {
        MemberFields fields = member(c.card, c.remain, c.minutes);
        // An invalid date becomes a null QDateTime, stored as a card with no end.
        fields.vail = c.validUntil.isValid() ? QDateTime(c.validUntil, QTime(0, 0)) : QDateTime();
        open(fields);
    }
    room.clock.set(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
    const QStringList inSession{QStringLiteral("RUNNING")};

    // The preview counts without deleting: 3 cards whose balances add to 10 yuan, 5 each from
    // GONE9 and GONEOLD and nothing from GONE0. cleanUp must then delete exactly those 3.
    const MemberAccounts::CleanUp preview = accounts.cleanUpPreview(inSession);
    EXPECT_EQ(preview.cards, 3);
    EXPECT_EQ(preview.remain, Money::fromYuan(10));
    EXPECT_EQ(accounts.cleanUp(inSession), 3);
    QStringList kept;
    for (const Case& c : cases) {
        if (!c.deleted) {
            kept << QString::fromUtf8(c.card);
        }
    }
    // Sorted because loadAll lists by card id.
    kept.sort();
    EXPECT_EQ(cards(accounts.loadAll().rows), kept);
}

TEST_F(MemberAccountsTest, FiltersByOperatorDaysAndTotals)
{
    // A1 and A2 are opened by the room's default operator, A2 late on the day after A1. A3 comes
    // two days after that, by another operator.
    open(member("A1"));
    room.clock.set(QDateTime(QDate(2026, 12, 14), QTime(23, 30)));
    open(member("A2"));
    room.operatorName = QStringLiteral("李四");
    room.clock.set(QDateTime(QDate(2026, 12, 16), QTime(9, 0)));
    open(member("A3"));

    EXPECT_EQ(cards(accounts.filter(QStringLiteral("张三"), std::nullopt, std::nullopt)),
              (QStringList{QStringLiteral("A1"), QStringLiteral("A2")}));
    // The date range counts whole days and includes both ends: A2 at 23:30 on its first day and A3
    // at 9:00 on its last.
    EXPECT_EQ(cards(accounts.filter(std::nullopt, QDate(2026, 12, 14), QDate(2026, 12, 16))),
              (QStringList{QStringLiteral("A2"), QStringLiteral("A3")}));
    EXPECT_EQ(cards(accounts.filter(QStringLiteral("张三"), QDate(2026, 12, 14), QDate(2026, 12, 14))),
              (QStringList{QStringLiteral("A2")}));
    // With no operator and no dates the filter returns nothing, not every card.
    EXPECT_TRUE(accounts.filter(std::nullopt, std::nullopt, std::nullopt).isEmpty());

    // Usage: A1 twice (6.5 + 4, 100 + 60 minutes), A2 once (3, 40 minutes).
    for (const auto& [card, fee, minutes] :
         {std::tuple{"A1", 65000, 100}, std::tuple{"A1", 40000, 60}, std::tuple{"A2", 30000, 40}}) {
        Query& q = room.database->query();
        q.setText(QStringLiteral("INSERT INTO ulist(cardid,indate,fee,usetime,incard,shou) "
                                 "VALUES(:a,:b,:c,:d,'刷卡','张三')"));
        // Usage rows go straight into ulist, with the fee in counts and usetime in minutes, all
        // stamped with the current clock.
        q.bindText(QStringLiteral(":a"), QString::fromUtf8(card));
        q.bindDateTime(QStringLiteral(":b"), room.clock.now());
        q.bindMoney(QStringLiteral(":c"), Money::fromCount(fee));
        q.bindInteger(QStringLiteral(":d"), minutes);
        q.execute();
        // The query is cleared after each insert, before the next pass binds its values.
        q.clear();
    }
    // A1's fees are 65000 + 40000 = 105000, so a threshold of exactly that keeps A1. A2's 30000 is
    // exactly 3 yuan and the second threshold keeps both, so the test is at least, not more than.
    EXPECT_EQ(cards(accounts.totalsAtLeast(MemberAccounts::Totals::Fees, Money::fromCount(105000))),
              QStringList{QStringLiteral("A1")});
    EXPECT_EQ(cards(accounts.totalsAtLeast(MemberAccounts::Totals::Fees, Money::fromYuan(3))),
              (QStringList{QStringLiteral("A1"), QStringLiteral("A2")}));
    // The minute threshold is passed as Money as well. A1's 100 + 60 = 160 falls short of 161, and
    // A2's 40 meets 40.
    EXPECT_EQ(cards(accounts.totalsAtLeast(MemberAccounts::Totals::Minutes, Money::fromYuan(161))), QStringList{});
    EXPECT_EQ(cards(accounts.totalsAtLeast(MemberAccounts::Totals::Minutes, Money::fromYuan(40))),
              (QStringList{QStringLiteral("A1"), QStringLiteral("A2")}));
}
