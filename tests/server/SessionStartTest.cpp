/*
 * Checks SessionStart, which starts, changes and resends sessions on the rows of a ComputerList.
 * The fixture adds four idle computers, PC01 to PC04, and gives the settings three periods with a
 * different price for each kind. It fixes the clock at 19:30:05 and records what the room is sent
 * and saved, in order, in a RecordingRoom. A start must find every named row idle before it
 * changes any of them. It then writes the times, the prices of the type and customer, and the
 * fields into each row, saves once, and only then tells each computer to unlock. A change keeps
 * the session's start and recomputes its prices. A resend only repeats the mode command.
 */
#include "server/room/SessionStart.h"

#include "common/Clock.h"
#include "common/DateTime.h"
#include "server/room/ComputerList.h"
#include "server/settings/ServerSettings.h"
#include "tests/fakes/TestClock.h"
#include "tests/server/RecordingRoom.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace brenvik;

namespace {

using test::Sent;

// Dereferences the parse result unchecked; only for literals that surely parse.
Money yuan(const char* text)
{
    return *Money::parse(QString::fromUtf8(text));
}

// Three periods (0:00, 8:00, 20:00) with a different price for each kind,
// so that a rateSpec tells which prices it took.
RateTable threePeriods()
{
    RateTable rates;
    rates.periodCount = 3;
    // The first two periods share a price and the third is higher, so a spec shows both which kind
    // it took and that all three periods were copied.
    rates.periodStarts = {0, 480, 1200};
    rates.netRates = {yuan("4"), yuan("4"), yuan("5")};
    rates.memberRates = {yuan("3"), yuan("3"), yuan("4")};
    rates.gameRates = {yuan("3.5"), yuan("3.5"), yuan("4.5")};
    rates.memberGameRates = {yuan("2"), yuan("2"), yuan("2.5")};
    return rates;
}

class SessionStartTest : public ::testing::Test
{
protected:
    SessionStartTest()
    {
        settings.rates = threePeriods();
        for (const char* name : {"PC01", "PC02", "PC03", "PC04"}) {
            computers.add(QString::fromUtf8(name));
        }
    }

    // The fields are deposit, limit, card, type and memo, in the order the start assertions read
    // them back; an empty card means cash prices.
    static SessionFields fields(const char* card, const QString& type)
    {
        return {QStringLiteral("20"), QStringLiteral("90"), QString::fromUtf8(card), type, QStringLiteral("靠窗")};
    }

    // A running session as the state file would hold it.
    ComputerEntry& running(const char* name, const QString& type, const char* card = "")
    {
        // Dereferenced without a check, so this helper only takes the four names added in the
        // constructor.
        ComputerEntry& row = *computers.find(QString::fromUtf8(name));
        row.startTime = QStringLiteral("08:15:00");
        row.setStartStamp(QStringLiteral("46027.34375000"));
        // All-one prices, so any later spec shows whether it was recomputed.
        row.setRateSpec(QStringLiteral("0,1,480,1,1200,1"));
        row.setDeposit(QStringLiteral("10"));
        row.setLimitMinutes(QStringLiteral("0"));
        row.cardId = QString::fromUtf8(card);
        row.sessionType = type;
        row.memo = QStringLiteral("老客人");
        return row;
    }

    ComputerList computers;
    ServerSettings settings;
    TestClock clock{QDateTime(QDate(2026, 1, 5), QTime(19, 30, 5))};
    test::RecordingRoom room;
    // These refer into room, so tests read the sends and the save count directly.
    std::vector<Sent>& sent = room.sent;
    int& saves = room.saves;
    // Declared last, so computers, settings, clock and room are all built before SessionStart
    // receives them.
    SessionStart sessions{computers, settings, clock, room};
};

} // namespace

TEST(SessionStartRules, RateSpecTakesThePricesOfTheTypeAndTheCustomer)
{
    const RateTable rates = threePeriods();
    struct Case
    {
        QString type;
        bool member;
        const char* expected;
    };
    // A member's net session takes memberRates and a cash one takes netRates; game takes
    // memberGameRates or gameRates. noLimitType prices match the net ones for both customers.
    const Case cases[] = {
        {SessionStart::netType(), true, "0,3,480,3,1200,4"},
        {SessionStart::netType(), false, "0,4,480,4,1200,5"},
        {SessionStart::gameType(), true, "0,2,480,2,1200,2.5"},
        {SessionStart::gameType(), false, "0,3.5,480,3.5,1200,4.5"},
        {SessionStart::noLimitType(), true, "0,3,480,3,1200,4"},
        {SessionStart::noLimitType(), false, "0,4,480,4,1200,5"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SessionStart::rateSpec(rates, c.type, c.member), QString::fromUtf8(c.expected))
            << c.type.toStdString() << (c.member ? " member" : " cash");
    }

    // One period: the layout the settings store, three equal prices.
    const RateTable one = RateTable::fromRows({0, 0, {RateTable::Row{yuan("4"), yuan("3"), yuan("3"), yuan("2")}}});
    // A one-period table has every start at 0 and the same net price in all three periods.
    EXPECT_EQ(SessionStart::rateSpec(one, SessionStart::netType(), false), QStringLiteral("0,4,0,4,0,4"));
}

TEST(SessionStartRules, ChangeableTypes)
{
    for (const char* type : {"普通", "上网", "无限制"}) {
        EXPECT_TRUE(SessionStart::changeableType(QString::fromUtf8(type))) << type;
    }
    // 通宵, an empty type and 包月 cannot be changed.
    for (const char* type : {"通宵", "", "包月"}) {
        EXPECT_FALSE(SessionStart::changeableType(QString::fromUtf8(type))) << type;
    }
}

TEST_F(SessionStartTest, ThreeIdleRowsWithOneCardGetOneSessionAtMemberPrices)
{
    QSignalSpy changed(&computers, &ComputerList::changed);
    // The selection's order does not matter: rows start in list order.
    const auto outcome = sessions.start({QStringLiteral("PC04"), QStringLiteral("PC01"), QStringLiteral("PC02")},
                                        fields("C001", SessionStart::netType()));
    // All three selected rows start, and PC03, which was not selected, stays idle.
    EXPECT_EQ(outcome.started, 3);
    EXPECT_TRUE(outcome.busy.isEmpty());

    const QString stamp = DateTime::formatDayCount(DateTime::toDayCount(clock.now()));
    for (const char* name : {"PC01", "PC02", "PC04"}) {
        const ComputerEntry& row = *computers.find(QString::fromUtf8(name));
        SCOPED_TRACE(name);
        EXPECT_EQ(row.startTime, QStringLiteral("19:30:05"));
        EXPECT_EQ(row.startStamp(), stamp);
        // The card C001 makes this a member net session, so memberRates 3, 3, 4 are used.
        EXPECT_EQ(row.rateSpec(), QStringLiteral("0,3,480,3,1200,4"));
        EXPECT_EQ(row.deposit(), QStringLiteral("20"));
        EXPECT_EQ(row.limitMinutes(), QStringLiteral("90"));
        EXPECT_EQ(row.cardId, QStringLiteral("C001"));
        EXPECT_EQ(row.sessionType, QStringLiteral("上网"));
        EXPECT_EQ(row.memo, QStringLiteral("靠窗"));
    }
    EXPECT_FALSE(computers.find(QStringLiteral("PC03"))->inSession());

    // Each started computer gets the unlock line and the mode word for the net type.
    const QStringList command{QStringLiteral("命令：上机了"), QStringLiteral("net")};
    EXPECT_EQ(sent, (std::vector<Sent>{{QStringLiteral("PC01"), command},
                                       {QStringLiteral("PC02"), command},
                                       {QStringLiteral("PC04"), command}}));
    EXPECT_EQ(saves, 1);
    // Saved before any PC is told to unlock.
    EXPECT_EQ(room.log, (QStringList{QStringLiteral("save"), QStringLiteral("send PC01"), QStringLiteral("send PC02"),
                                     QStringLiteral("send PC04")}));
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(SessionStartTest, ACashSessionTakesTheCashPricesOfItsType)
{
    sessions.start({QStringLiteral("PC03")}, fields("", SessionStart::gameType()));
    const ComputerEntry& row = *computers.find(QStringLiteral("PC03"));
    // Without a card, the game type takes gameRates, and the mode word sent is game.
    EXPECT_EQ(row.rateSpec(), QStringLiteral("0,3.5,480,3.5,1200,4.5"));
    EXPECT_TRUE(row.cardId.isEmpty());
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(sent.front().lines, (QStringList{QStringLiteral("命令：上机了"), QStringLiteral("game")}));

    // The prices were captured: new settings leave the running session alone.
    settings.rates.gameRates = {yuan("9"), yuan("9"), yuan("9")};
    // The spec is text copied into the row at start, so changing settings.rates afterwards leaves
    // it as it was.
    EXPECT_EQ(row.rateSpec(), QStringLiteral("0,3.5,480,3.5,1200,4.5"));
}

TEST_F(SessionStartTest, ARowWithASessionStopsTheWholeStart)
{
    running("PC03", SessionStart::gameType());
    const ComputerEntry before = *computers.find(QStringLiteral("PC03"));
    for (const QStringList& rows : {QStringList{QStringLiteral("PC04"), QStringLiteral("PC03"), QStringLiteral("PC01")},
                                    QStringList{QStringLiteral("PC03")}}) {
        // PC01 comes before PC03 in list order yet still does not start: every row is checked
        // before any is touched, and the busy one is named.
        const auto outcome = sessions.start(rows, fields("C001", SessionStart::netType()));
        EXPECT_EQ(outcome.busy, QStringLiteral("PC03"));
        EXPECT_EQ(outcome.started, 0);
    }
    EXPECT_FALSE(computers.find(QStringLiteral("PC01"))->inSession());
    EXPECT_FALSE(computers.find(QStringLiteral("PC04"))->inSession());
    EXPECT_EQ(computers.find(QStringLiteral("PC03"))->rateSpec(), before.rateSpec());
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(saves, 0);

    // Names without a row start nothing and save nothing.
    EXPECT_EQ(sessions.start({QStringLiteral("PC99")}, fields("", SessionStart::netType())).started, 0);
    EXPECT_EQ(saves, 0);
}

TEST_F(SessionStartTest, ChangingAGameSessionToTheInternetBillsItFromItsStartAtInternetPrices)
{
    running("PC02", SessionStart::gameType());
    // No card is given, so the row takes the cash net prices 4, 4, 5. The start time and stamp
    // stay, and the fee is still counted from the original start.
    ASSERT_TRUE(sessions.change(QStringLiteral("PC02"), {QStringLiteral("30"), QStringLiteral("120"), QString(),
                                                         SessionStart::netType(), QStringLiteral("换成上网")}));
    const ComputerEntry& row = *computers.find(QStringLiteral("PC02"));
    EXPECT_EQ(row.startTime, QStringLiteral("08:15:00"));
    EXPECT_EQ(row.startStamp(), QStringLiteral("46027.34375000"));
    EXPECT_EQ(row.sessionType, QStringLiteral("上网"));
    EXPECT_EQ(row.rateSpec(), QStringLiteral("0,4,480,4,1200,5"));
    EXPECT_EQ(row.deposit(), QStringLiteral("30"));
    EXPECT_EQ(row.limitMinutes(), QStringLiteral("120"));
    EXPECT_EQ(row.memo, QStringLiteral("换成上网"));
    EXPECT_EQ(sent,
              (std::vector<Sent>{{QStringLiteral("PC02"), {QStringLiteral("命令：上机了"), QStringLiteral("net")}}}));
    EXPECT_EQ(saves, 1);

    // A card given in the change brings the member prices.
    sessions.change(QStringLiteral("PC02"), fields("C001", SessionStart::gameType()));
    // The card brings memberGameRates into the spec, and the stamp is still the first one.
    EXPECT_EQ(row.rateSpec(), QStringLiteral("0,2,480,2,1200,2.5"));
    EXPECT_EQ(row.startStamp(), QStringLiteral("46027.34375000"));

    // Nothing to change on an idle row or an unknown one.
    EXPECT_FALSE(sessions.change(QStringLiteral("PC01"), fields("", SessionStart::netType())));
    EXPECT_FALSE(sessions.change(QStringLiteral("PC99"), fields("", SessionStart::netType())));
    EXPECT_FALSE(computers.find(QStringLiteral("PC01"))->inSession());
    // The two failed changes added no save; only the two successful changes saved.
    EXPECT_EQ(saves, 2);
}

TEST_F(SessionStartTest, ResendingTellsTheComputerItsModeAndLeavesTheRowAlone)
{
    running("PC01", SessionStart::gameType(), "C001");
    running("PC02", QStringLiteral("通宵"));
    const ComputerEntry before = *computers.find(QStringLiteral("PC01"));

    EXPECT_TRUE(sessions.resend(QStringLiteral("PC01")));
    // A 通宵 row is resent with the mode word nolim.
    EXPECT_TRUE(sessions.resend(QStringLiteral("PC02")));
    EXPECT_FALSE(sessions.resend(QStringLiteral("PC03"))); // idle
    EXPECT_EQ(sent,
              (std::vector<Sent>{{QStringLiteral("PC01"), {QStringLiteral("命令：上机了"), QStringLiteral("game")}},
                                 {QStringLiteral("PC02"), {QStringLiteral("命令：上机了"), QStringLiteral("nolim")}}}));
    const ComputerEntry& after = *computers.find(QStringLiteral("PC01"));
    EXPECT_EQ(after.rateSpec(), before.rateSpec());
    EXPECT_EQ(after.startTime, before.startTime);
    // Resending neither rewrites the row nor saves.
    EXPECT_EQ(saves, 0);

    // The same from the row itself, through any room.
    test::RecordingRoom other;
    // This overload takes the row and any room, so it needs neither the list nor the settings.
    SessionStart::resend(after, other);
    EXPECT_EQ(other.sent,
              (std::vector<Sent>{{QStringLiteral("PC01"), {QStringLiteral("命令：上机了"), QStringLiteral("game")}}}));
    // A row whose type cannot be read is told nothing: it stays locked
    // rather than run without restriction.
    ComputerEntry unknown = after;
    unknown.sessionType = QStringLiteral("包月");
    SessionStart::resend(unknown, other);
    // 包月 maps to no mode word, so nothing more was sent.
    EXPECT_EQ(other.sent.size(), 1U);
}
