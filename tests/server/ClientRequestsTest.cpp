/*
 * Exercises ClientRequests, which answers log-on, rate-change, bill and card-password requests
 * from client PCs. The fixture holds four computers, two member cards, a test clock and a
 * recording room that captures each message sent and each save. Log-ons are asynchronous: askLogOn
 * only starts a password check, and waitForAnswers lets the event loop run until logOnsInFlight
 * reaches zero, so tests can change rows, settings or the card table in between. Rate changes and
 * bill requests answer at once, and password changes are awaited through checksInFlight.
 * Assertions compare exact messages, session rows, save counts and attach bills on disk.
 */
#include "server/room/ClientRequests.h"

#include "common/AnsiText.h"
#include "common/Clock.h"
#include "common/DateTime.h"
#include "common/PasswordHash.h"
#include "server/charges/AttachBill.h"
#include "server/members/MemberCard.h"
#include "server/room/ComputerList.h"
#include "server/settings/ServerSettings.h"
#include "tests/fakes/TestClock.h"
#include "tests/server/CardTable.h"
#include "tests/server/RecordingRoom.h"
#include "tests/support/TempDir.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>
#include <vector>

using namespace brenvik;

namespace {

using test::Sent;

// Dereferences the parse result without checking it, so every literal passed here must be a valid
// amount.
Money yuan(const char* text)
{
    return *Money::parse(QString::fromUtf8(text));
}

class ClientRequestsTest : public ::testing::Test
{
protected:
    ClientRequestsTest()
    {
        settings.rates.periodCount = 3;
        // There are three periods, starting at minutes 0, 480 and 1200 of the day, and each rate
        // list has one price per period. A session's rate spec pairs each start with its price;
        // for example, the member internet rates give "0,3,480,3,1200,4".
        settings.rates.periodStarts = {0, 480, 1200};
        settings.rates.netRates = {yuan("4"), yuan("4"), yuan("5")};
        settings.rates.memberRates = {yuan("3"), yuan("3"), yuan("4")};
        settings.rates.gameRates = {yuan("3.5"), yuan("3.5"), yuan("4.5")};
        settings.rates.memberGameRates = {yuan("2"), yuan("2"), yuan("2.5")};
        // Only these four names exist in the list, so PC99 serves as a computer the server does
        // not know.
        for (const char* name : {"PC01", "PC02", "PC03", "PC04"}) {
            computers.add(QString::fromUtf8(name));
        }
        test::CardRow card;
        card.card = QStringLiteral("M0042");
        card.password = PasswordHash::hash(QStringLiteral("1234"));
        card.vail = QDateTime(QDate(2027, 6, 30), QTime(0, 0));
        // The 125 minutes of jishi appear as "2小时5分钟" in the bill test. remain is not set here,
        // and the tests later read it as 50.
        card.jishi = 125;
        cardTable.add(card);
        // The second card reuses the first row, so it shares the password hash and validity. Only
        // its number and its status differ, and the status is what makes log-ons with it refused
        // as unusable.
        card.card = QStringLiteral("M0050");
        card.status = QStringLiteral("挂失");
        cardTable.add(card);
    }

    // A session as the counter opens it, started at 19:30:05.
    ComputerEntry& running(const char* name, const QString& type, const char* rateSpec, const char* card = "")
    {
        // find is dereferenced unchecked, so name must be one of the four computers.
        ComputerEntry& row = *computers.find(QString::fromUtf8(name));
        row.startTime = QStringLiteral("19:30:05");
        // The start stamp is the clock's current day count, as a log-on writes it. startTime,
        // however, holds only the time of day, while a log-on stores the full date and time (see
        // the first test).
        row.setStartStamp(DateTime::formatDayCount(DateTime::toDayCount(clock.now())));
        row.setRateSpec(QString::fromUtf8(rateSpec));
        // The deposit of 20 differs from the "0" a member log-on writes, which lets tests tell the
        // two kinds of session apart.
        row.setDeposit(QStringLiteral("20"));
        row.setLimitMinutes(QStringLiteral("0"));
        row.cardId = QString::fromUtf8(card);
        row.sessionType = type;
        return row;
    }

    // A log-on as the network hands it over; its answer comes later.
    void askLogOn(const char* pc, const char* mode, const char* card, const char* password)
    {
        // Returns before any answer; the password check finishes later in the event loop.
        requests.memberLogOnRequested(QString::fromUtf8(pc), QString::fromUtf8(mode), QString::fromUtf8(card),
                                      QString::fromUtf8(password));
    }

    // Every log-on asked for has been answered.
    void waitForAnswers()
    {
        // EXPECT rather than ASSERT, so a timeout fails the test but lets its remaining checks
        // still run.
        EXPECT_TRUE(test::waitUntil([&] { return requests.logOnsInFlight() == 0; }, 10000));
    }

    void logOn(const char* pc, const char* mode, const char* card, const char* password)
    {
        askLogOn(pc, mode, card, password);
        waitForAnswers();
    }

    // Notices that are not failures, such as the rate change or password changed text, also go out
    // under the "error" tag, so this helper builds those expectations too.
    static Sent error(const char* pc, const QString& text)
    {
        return {QString::fromUtf8(pc), {QStringLiteral("error"), text}};
    }

    // Reads the items of the PC's attach bill from the temporary directory.
    QList<AttachItem> bill(const char* pc) const { return AttachBill::read(dir.path(), QString::fromUtf8(pc)).items; }

    test::TempDir dir;
    test::CardTable cardTable;
    ComputerList computers;
    ServerSettings settings;
    TestClock clock{QDateTime(QDate(2026, 1, 5), QTime(19, 30, 5))};
    MemberCard cards{&cardTable.database(), settings, clock};
    test::RecordingRoom room;
    // These alias the room's records, so clearing sent or zeroing saves resets what the room has
    // captured.
    std::vector<Sent>& sent = room.sent;
    int& saves = room.saves;
    // Handed to ClientRequests; no test here reads it.
    QStringList payOff;
    // Members are initialised in declaration order. This must stay last because it is built from
    // references to the earlier members, just as cards needs cardTable, settings and clock above
    // it.
    ClientRequests requests{{computers, settings, cards, clock, dir.path(), room, payOff}};
};

} // namespace

TEST_F(ClientRequestsTest, AValidCardStartsAnInternetSessionOnceAndTheOldBillGoes)
{
    // An attach bill left from before; a successful log-on removes it (checked at the end of this
    // block).
    ASSERT_TRUE(AppendAttachItem(dir.path(), QStringLiteral("PC02"), QStringLiteral("可乐"), QStringLiteral("2.50"),
                                 QStringLiteral("2.5"), QStringLiteral("1")));
    logOn("PC02", "1", "M0042", "1234");

    const ComputerEntry& row = *computers.find(QStringLiteral("PC02"));
    ASSERT_TRUE(row.inSession());
    EXPECT_EQ(row.startTime, QStringLiteral("2026-01-05 19:30:05"));
    EXPECT_EQ(row.startStamp(), DateTime::formatDayCount(DateTime::toDayCount(clock.now())));
    // A member session starts with deposit "0", unlike the counter's 20.
    EXPECT_EQ(row.deposit(), QStringLiteral("0"));
    EXPECT_EQ(row.limitMinutes(), QStringLiteral("0"));
    EXPECT_EQ(row.cardId, QStringLiteral("M0042"));
    EXPECT_EQ(row.sessionType, QStringLiteral("上网"));
    // With a member card, mode 1 takes memberRates (3, 3, 4), not netRates (4, 4, 5).
    EXPECT_EQ(row.rateSpec(), QStringLiteral("0,3,480,3,1200,4"));
    EXPECT_EQ(sent,
              (std::vector<Sent>{{QStringLiteral("PC02"), {QStringLiteral("命令：上机了"), QStringLiteral("net")}}}));
    EXPECT_EQ(saves, 1);
    // The session is on disk before the PC is told to unlock.
    EXPECT_EQ(room.log, (QStringList{QStringLiteral("save"), QStringLiteral("send PC02")}));
    EXPECT_FALSE(AttachBill::exists(dir.path(), QStringLiteral("PC02")));

    // The same request on the running row changes nothing and says nothing.
    const ComputerEntry before = row;
    clock.advanceMinutes(5);
    // Another mode and a later time still start nothing, because the row is already in session.
    logOn("PC02", "2", "M0042", "1234");
    EXPECT_EQ(row.startStamp(), before.startStamp());
    EXPECT_EQ(row.sessionType, before.sessionType);
    EXPECT_EQ(row.rateSpec(), before.rateSpec());
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_EQ(saves, 1);
}

TEST_F(ClientRequestsTest, TheModeDigitChoosesTypePricesAndAnswer)
{
    struct Case
    {
        const char* pc;
        const char* mode;
        const char* type;
        const char* rateSpec;
        QStringList answer;
    };
    // Modes 1 and 3 both price with memberRates, while mode 2 uses memberGameRates (2, 2, 2.5).
    // Each mode has its own answer word.
    const Case cases[] = {
        {"PC01", "1", "上网", "0,3,480,3,1200,4", {QStringLiteral("命令：上机了"), QStringLiteral("net")}},
        {"PC02", "2", "普通", "0,2,480,2,1200,2.5", {QStringLiteral("命令：上机了"), QStringLiteral("game")}},
        {"PC03", "3", "无限制", "0,3,480,3,1200,4", {QStringLiteral("命令：上机了"), QStringLiteral("nolim")}},
    };
    for (const Case& c : cases) {
        sent.clear();
        computers.find(QString::fromUtf8(c.pc))->cardId.clear();
        logOn(c.pc, c.mode, "M0042", "1234");
        const ComputerEntry& row = *computers.find(QString::fromUtf8(c.pc));
        EXPECT_TRUE(row.inSession()) << c.mode;
        EXPECT_EQ(row.sessionType, QString::fromUtf8(c.type)) << c.mode;
        EXPECT_EQ(row.rateSpec(), QString::fromUtf8(c.rateSpec)) << c.mode;
        EXPECT_EQ(sent, (std::vector<Sent>{{QString::fromUtf8(c.pc), c.answer}})) << c.mode;
    }
    // Another digit (or none) would unlock the PC without a mode: it is
    // refused, and the card is not even looked at.
    for (const char* mode : {"7", "0", "", "9", "x", "4"}) {
        sent.clear();
        // The password is wrong on purpose: if the card were checked, a failure would be counted.
        // The lockedForClient check after the loop shows none was.
        logOn("PC04", mode, "M0042", "wrong");
        EXPECT_FALSE(computers.find(QStringLiteral("PC04"))->inSession()) << mode;
        EXPECT_EQ(sent, (std::vector<Sent>{
                            {QStringLiteral("PC04"), {QStringLiteral("error"), ClientRequests::unknownModeText()}}}))
            << mode;
    }
    EXPECT_FALSE(cards.lockedForClient(QStringLiteral("PC04"), QStringLiteral("M0042")));
}

TEST_F(ClientRequestsTest, RefusedLogOnsSayWhyAndStartNothing)
{
    settings.oneCardOnce = true;
    // The card is stored in lower case on PC03, yet the first case is still refused, so the in-use
    // match ignores letter case.
    running("PC03", QStringLiteral("上网"), "0,3,480,3,1200,4", "m0042");
    struct Case
    {
        const char* card;
        const char* password;
        QString answer;
    };
    const Case cases[] = {
        // In use elsewhere, whatever the case of its letters.
        {"M0042", "1234", QStringLiteral("这张卡已经在\"PC03\"上使用了。")},
        {"M9999", "1234", MemberCard::notFoundText()},
        {"M0050", "1234", MemberCard::unusableText(QStringLiteral("挂失"))},
    };
    for (const Case& c : cases) {
        sent.clear();
        logOn("PC02", "1", c.card, c.password);
        EXPECT_EQ(sent, (std::vector<Sent>{error("PC02", c.answer)})) << c.card;
        EXPECT_FALSE(computers.find(QStringLiteral("PC02"))->inSession()) << c.card;
    }
    // No refusal saved anything.
    EXPECT_EQ(saves, 0);

    // Without the rule the card may run on two computers; a wrong password
    // is refused either way.
    settings.oneCardOnce = false;
    sent.clear();
    // With oneCardOnce off, a wrong password is the only reason left to refuse.
    logOn("PC02", "1", "M0042", "4321");
    EXPECT_EQ(sent, (std::vector<Sent>{error("PC02", MemberCard::wrongPasswordText())}));
    logOn("PC02", "1", "M0042", "1234");
    EXPECT_TRUE(computers.find(QStringLiteral("PC02"))->inSession());
}

TEST_F(ClientRequestsTest, LogOnsFromClientsAreSlowedDownAfterWrongPasswords)
{
    // Exactly MaxClientFailures wrong passwords from PC02.
    for (int i = 0; i < MemberCard::MaxClientFailures; ++i) {
        logOn("PC02", "1", "M0042", "0000");
    }
    // That PC is told to wait; the member logs on at another one.
    sent.clear();
    // Even the right password is now refused from PC02.
    logOn("PC02", "1", "M0042", "1234");
    EXPECT_EQ(sent, (std::vector<Sent>{error("PC02", MemberCard::tooManyFailuresText())}));
    EXPECT_FALSE(computers.find(QStringLiteral("PC02"))->inSession());
    // The lock belongs to the PC and card pair, so the same card still works from PC03.
    logOn("PC03", "1", "M0042", "1234");
    EXPECT_TRUE(computers.find(QStringLiteral("PC03"))->inSession());

    // A computer the list does not know gets no answer once the card passes.
    clock.advanceMs(MemberCard::LockoutMs + 1000);
    sent.clear();
    logOn("PC99", "1", "M0042", "1234");
    // The card check passes but no row exists, so nothing is sent, not even an error.
    EXPECT_TRUE(sent.empty());
}

TEST_F(ClientRequestsTest, ALogOnIsAnsweredAfterItsPasswordIsVerifiedAndOnlyOnceAtATime)
{
    // Nothing is answered before the event loop runs the verification's end;
    // a PC asking again meanwhile is not verified twice.
    askLogOn("PC01", "1", "M0042", "1234");
    askLogOn("PC01", "1", "M0042", "1234");
    askLogOn("PC01", "2", "M0042", "1234");
    // Three asks from one PC leave one log-on in flight and one password check running.
    EXPECT_EQ(requests.logOnsInFlight(), 1);
    EXPECT_EQ(cards.checksInFlight(), 1);
    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(computers.find(QStringLiteral("PC01"))->inSession());
    waitForAnswers();
    // The answer is "net", so the first ask (mode 1) is the one served; the mode 2 ask was
    // dropped.
    EXPECT_EQ(sent,
              (std::vector<Sent>{{QStringLiteral("PC01"), {QStringLiteral("命令：上机了"), QStringLiteral("net")}}}));
    EXPECT_EQ(saves, 1);

    // Other PCs are verified side by side.
    sent.clear();
    askLogOn("PC02", "1", "M0042", "1234");
    // PC03 sends a wrong password, so of the two answers expected below, PC03's is an error.
    askLogOn("PC03", "1", "M0042", "0000");
    EXPECT_EQ(requests.logOnsInFlight(), 2);
    waitForAnswers();
    EXPECT_EQ(sent.size(), 2u);
    EXPECT_TRUE(computers.find(QStringLiteral("PC02"))->inSession());
    EXPECT_FALSE(computers.find(QStringLiteral("PC03"))->inSession());
}

TEST_F(ClientRequestsTest, WhatHappenedWhileThePasswordWasVerifiedIsLookedAtAgain)
{
    // The counter starts a session on the row meanwhile: the log-on starts
    // nothing and says nothing.
    askLogOn("PC01", "1", "M0042", "1234");
    // Changes the row while the check is still running; the answer must look at the row again.
    running("PC01", QStringLiteral("普通"), "0,3.5,480,3.5,1200,4.5");
    waitForAnswers();
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(computers.find(QStringLiteral("PC01"))->sessionType, QStringLiteral("普通"));
    EXPECT_EQ(saves, 0);

    // The card goes into use on another PC meanwhile, where one card may run
    // on one PC only.
    settings.oneCardOnce = true;
    askLogOn("PC02", "1", "M0042", "1234");
    // Takes the card with its exact letters, after the log-on was asked for.
    running("PC03", QStringLiteral("上网"), "0,3,480,3,1200,4", "M0042");
    waitForAnswers();
    EXPECT_EQ(sent, (std::vector<Sent>{error("PC02", ClientRequests::cardInUseText(QStringLiteral("PC03")))}));
    EXPECT_FALSE(computers.find(QStringLiteral("PC02"))->inSession());

    // The operator reports the card lost meanwhile.
    settings.oneCardOnce = false;
    sent.clear();
    askLogOn("PC04", "1", "M0042", "1234");
    // The status changes in the table during the check, and the refusal shows the card was read
    // again afterwards.
    cardTable.setStatus(QStringLiteral("M0042"), QStringLiteral("挂失"));
    waitForAnswers();
    EXPECT_EQ(sent, (std::vector<Sent>{error("PC04", MemberCard::unusableText(QStringLiteral("挂失")))}));
    EXPECT_FALSE(computers.find(QStringLiteral("PC04"))->inSession());
}

TEST_F(ClientRequestsTest, ChangingToTheInternetRateBillsTheGameTimeOnlyAfterTenMinutes)
{
    struct Case
    {
        int minutes;
        const char* card;
        const char* rateSpec; // after the change
        bool billed;
    };
    // Game time is billed only when more than ten minutes have run: 9 and 10 are not billed, 11
    // is. A member row switches to memberRates, a row without a card to netRates.
    const Case cases[] = {
        {9, "", "0,4,480,4,1200,5", false},
        {10, "M0042", "0,3,480,3,1200,4", false},
        {11, "", "0,4,480,4,1200,5", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minutes);
        // Each case restarts at 19:30:05 with no bill and zero saves, so earlier cases leave
        // nothing behind.
        clock.set(QDateTime(QDate(2026, 1, 5), QTime(19, 30, 5)));
        AttachBill::remove(dir.path(), QStringLiteral("PC01"));
        ComputerEntry& row = running("PC01", QStringLiteral("普通"), "0,3.5,480,3.5,1200,4.5", c.card);
        const ComputerEntry before = row;
        sent.clear();
        saves = 0;
        clock.advanceMinutes(c.minutes);
        requests.changeToInternetRequested(QStringLiteral("PC01"));

        // After the change the row has the type "无限制", whatever the elapsed time.
        EXPECT_EQ(row.sessionType, QStringLiteral("无限制"));
        EXPECT_EQ(row.rateSpec(), QString::fromUtf8(c.rateSpec));
        EXPECT_EQ(sent,
                  (std::vector<Sent>{error("PC01", QStringLiteral("您已经从普通上机改为上网，上机费率也改变了."))}));
        EXPECT_EQ(saves, 1);
        if (c.billed) {
            // 11 minutes at 3.50 an hour is 0.6417, which the 0.50 unit makes 1.
            EXPECT_EQ(bill("PC01"), (QList<AttachItem>{{QStringLiteral("19:41:05以前普通上机"), QStringLiteral("1"),
                                                        QStringLiteral("1"), QStringLiteral("1")}}));
            // The billed game time is closed off, and the start moves to now, 19:41:05, so the new
            // rate counts from there.
            EXPECT_EQ(row.startTime, QStringLiteral("19:41:05"));
            EXPECT_EQ(row.startStamp(), DateTime::formatDayCount(DateTime::toDayCount(clock.now())));
        } else {
            EXPECT_FALSE(AttachBill::exists(dir.path(), QStringLiteral("PC01")));
            EXPECT_EQ(row.startTime, before.startTime);
            EXPECT_EQ(row.startStamp(), before.startStamp());
        }
    }
}

TEST_F(ClientRequestsTest, WithoutASessionTheClientIsToldSoAndAnUnknownComputerNothing)
{
    requests.changeToInternetRequested(QStringLiteral("PC01"));
    requests.billRequested(QStringLiteral("PC02"));
    // Unknown computers get no reply, so only PC01 and PC02 appear below.
    requests.changeToInternetRequested(QStringLiteral("PC99"));
    requests.billRequested(QStringLiteral("PC99"));
    const QString text = QStringLiteral("您使用的计算机没有在上机状态.");
    EXPECT_EQ(sent, (std::vector<Sent>{error("PC01", text), error("PC02", text)}));
    EXPECT_EQ(saves, 0);
}

TEST_F(ClientRequestsTest, TheBillSoFarNamesTimeChargesAndTheMembersCard)
{
    // PC01 has no card, so its answer ends after the blank line; PC02's adds the card block.
    running("PC01", QStringLiteral("上网"), "0,4,480,4,1200,5");
    running("PC02", QStringLiteral("上网"), "0,3,480,3,1200,4", "M0042");
    ASSERT_TRUE(AppendAttachItem(dir.path(), QStringLiteral("PC02"), QStringLiteral("可乐"), QStringLiteral("2.50"),
                                 QStringLiteral("7.5"), QStringLiteral("3")));
    // 100 minutes: 30 at 3 and 70 at 4 make 6.1667, which the unit makes 6.50.
    clock.advanceMinutes(100);

    requests.billRequested(QStringLiteral("PC01"));
    requests.billRequested(QStringLiteral("PC02"));
    // showMinutes swaps the card's balance line for the remaining time, 125 minutes shown as 2
    // hours 5 minutes.
    settings.showMinutes = true;
    requests.billRequested(QStringLiteral("PC02"));

    // 1小时40分钟 is the 100 minutes elapsed. The total of 14 is the 6.50 for time plus the 7.5 attach
    // total.
    const QString memberTime =
        QStringLiteral("您从19:30:05开始上机, 到目前为止已经上了1小时40分钟. 附加费:7.5元，共需要14元");
    const QStringList cardHead{QStringLiteral("以下是您的会员卡信息(没扣除本次上机费):"),
                               QStringLiteral("  会员卡号:M0042"), QStringLiteral("  有效期到:2027-06-30")};
    const QString status = QStringLiteral("  状    态:正常");
    const std::vector<Sent> expected{
        // 30 minutes at 4 and 70 at 5: 7.8333, made 8.
        {QStringLiteral("PC01"),
         {QStringLiteral("error"),
          QStringLiteral("您从19:30:05开始上机, 到目前为止已经上了1小时40分钟. 附加费:0元，共需要8元"), QString()}},
        {QStringLiteral("PC02"), QStringList{QStringLiteral("error"), memberTime, QString()} + cardHead +
                                     QStringList{QStringLiteral("  卡上余额:50"), status}},
        {QStringLiteral("PC02"), QStringList{QStringLiteral("error"), memberTime, QString()} + cardHead +
                                     QStringList{QStringLiteral("  剩余机时:2小时5分钟"), status}},
    };
    EXPECT_EQ(sent, expected);
}

TEST_F(ClientRequestsTest, ASessionThatCannotBeBilledIsNeverBilledZero)
{
    // A start that cannot be read, prices that cannot be read, a bill of
    // goods with a broken total: each one is answered by a pointer to the
    // counter, and a change to the internet rate gives no time away.
    running("PC01", QStringLiteral("普通"), "0,3,480,3,1200,4").setStartStamp(QStringLiteral("46027,8125"));
    // This spec has two periods while the settings define three.
    running("PC02", QStringLiteral("普通"), "0,3,480,3");
    running("PC03", QStringLiteral("普通"), "0,3,480,3,1200,4");
    // Writes the attach file directly as encoded CRLF lines, with a last field that is not a
    // number.
    dir.write(QStringLiteral("PC03.att"), AnsiText::encode(QStringLiteral("可乐\r\n2\r\n1\r\n两元\r\n")));
    clock.advanceMinutes(30);

    for (const char* pc : {"PC01", "PC02", "PC03"}) {
        requests.billRequested(QString::fromUtf8(pc));
    }
    EXPECT_EQ(sent, (std::vector<Sent>{error("PC01", ClientRequests::feeUnknownText()),
                                       error("PC02", ClientRequests::feeUnknownText()),
                                       error("PC03", ClientRequests::feeUnknownText())}));

    sent.clear();
    // The change is tried only on the rows whose time cannot be priced.
    requests.changeToInternetRequested(QStringLiteral("PC01"));
    requests.changeToInternetRequested(QStringLiteral("PC02"));
    EXPECT_EQ(sent, (std::vector<Sent>{error("PC01", ClientRequests::feeUnknownText()),
                                       error("PC02", ClientRequests::feeUnknownText())}));
    for (const char* pc : {"PC01", "PC02"}) {
        EXPECT_EQ(computers.find(QString::fromUtf8(pc))->sessionType, QStringLiteral("普通")) << pc;
        EXPECT_TRUE(bill(pc).isEmpty()) << pc;
    }
    // No refusal changed the row type, wrote a bill or saved.
    EXPECT_EQ(saves, 0);
}

TEST_F(ClientRequestsTest, AMemberChangesTheCardPasswordAtThePc)
{
    // PC01 runs on the member card and PC02 has none, so PC02 is refused as not a member.
    running("PC01", QStringLiteral("上网"), "0,3,480,3,1200,4", "M0042");
    running("PC02", QStringLiteral("上网"), "0,3,480,3,1200,4");
    const auto change = [&](const char* pc, const QString& oldPassword, const QString& newPassword) {
        requests.cardPasswordChangeRequested(QString::fromUtf8(pc), oldPassword, newPassword);
        // Each change waits for its password check to finish before the next one starts.
        EXPECT_TRUE(test::waitUntil([&] { return cards.checksInFlight() == 0; }, 10000));
    };
    // Quotes, a tilde, a double dash and a semicolon, so the stored value must be exactly this
    // text.
    const QString tricky = QStringLiteral("a'b\"c~d -- e;");

    change("PC02", QStringLiteral("1234"), tricky);
    change("PC01", QStringLiteral("9999"), tricky);
    change("PC01", QStringLiteral("1234"), QStringLiteral("ab\ncd"));
    // " 1234 " is accepted as the old password, so the spaces around it do not count.
    change("PC01", QStringLiteral(" 1234 "), tricky);
    EXPECT_EQ(sent, (std::vector<Sent>{error("PC02", MemberCard::notMemberText()),
                                       error("PC01", MemberCard::wrongOldPasswordText()),
                                       error("PC01", MemberCard::unusableNewPasswordText()),
                                       error("PC01", MemberCard::passwordChangedText())}));

    // Only the password changed, to the hash of exactly what was sent.
    const std::optional<MemberCard::Info> card = cards.find(QStringLiteral("M0042"));
    ASSERT_TRUE(card);
    EXPECT_TRUE(PasswordHash::verify(card->password, tricky).matches);
    // The stored value is a hash, not the text itself.
    EXPECT_FALSE(card->password.contains(tricky));
    // Balance and jishi stay at 50 and 125, so the change touched nothing else.
    EXPECT_EQ(card->remain, Money::fromYuan(50));
    EXPECT_EQ(card->jishi, 125);

    // The old password is a password oracle too: wrong guesses lock it.
    for (int i = 0; i < MemberCard::MaxClientFailures; ++i) {
        change("PC01", QStringLiteral("guess%1").arg(i), QStringLiteral("x"));
    }
    // The current password, now the tricky text, is refused once the wrong guesses reach the
    // limit.
    change("PC01", tricky, QStringLiteral("x"));
    EXPECT_EQ(sent.back(), error("PC01", MemberCard::tooManyFailuresText()));
    // The locked change left the password as it was.
    EXPECT_TRUE(PasswordHash::verify(cards.find(QStringLiteral("M0042"))->password, tricky).matches);
}
