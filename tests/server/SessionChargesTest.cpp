/*
 * Checks SessionCharges::of, which for one running computer row gives the minutes used, the time
 * fee and the goods read from that computer's .att file in the given folder, and sums them in
 * total() and detailText(). A start stamp or goods file that cannot be read gives an error rather
 * than a zero, and that error carries into total() and the text. The last test covers
 * ComputerEntry, which parses its rate spec, start stamp, deposit and limit as soon as each text
 * is set.
 */
#include "server/room/SessionCharges.h"

#include "common/AnsiText.h"
#include "common/DateTime.h"
#include "server/billing/TimeFee.h"
#include "server/room/ComputerEntry.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using namespace brenvik;

namespace {

QDateTime at(int hour, int minute)
{
    // A fixed date keeps the day counts the same on every run.
    return {QDate(2026, 1, 5), QTime(hour, minute)};
}

ComputerEntry running(const QString& stamp)
{
    // startTime is always the text 19:30:00; only the stamp given here decides the minutes
    // counted.
    ComputerEntry row;
    row.name = QStringLiteral("PC01");
    row.startTime = QStringLiteral("19:30:00");
    row.sessionType = QStringLiteral("普通");
    row.setRateSpec(QStringLiteral("0,3,480,3,1200,4"));
    row.setStartStamp(stamp);
    return row;
}

TEST(SessionCharges, MinutesFeeAndGoodsOfARunningSession)
{
    test::TempDir dir;
    dir.write(QStringLiteral("PC01.att"), AnsiText::encode(QStringLiteral("可乐\r\n2.5\r\n1\r\n2.5\r\n")));
    // The stamp is made from 19:30 on the same day as the 21:10 "now", so 100 minutes pass.
    const ComputerEntry row = running(DateTime::formatDayCount(DateTime::toDayCount(at(19, 30))));
    const SessionCharges charges = SessionCharges::of(row, FeeInputs(), {}, dir.path(), at(21, 10));
    EXPECT_EQ(charges.minutes, 100);
    ASSERT_TRUE(charges.fee.ok());
    EXPECT_EQ(charges.fee->toString(), QStringLiteral("6.5"));
    ASSERT_TRUE(charges.total().ok());
    // Total 9 is the 6.5 fee plus the 2.5 from the single goods line in PC01.att.
    EXPECT_EQ(charges.total()->toString(), QStringLiteral("9"));
    EXPECT_EQ(charges.detailText(), QStringLiteral("总共1小时40分钟, \n上机费用:6.5元\n附加费2.5元\n\n共9元"));
}

TEST(SessionCharges, WhatCannotBeReadIsNamedNeverCountedAsZero)
{
    test::TempDir dir;
    const ComputerEntry unreadable = running(QStringLiteral("garbage"));
    const SessionCharges noFee = SessionCharges::of(unreadable, FeeInputs(), {}, dir.path(), at(21, 10));
    EXPECT_FALSE(noFee.fee.ok());
    EXPECT_FALSE(noFee.total().ok());
    // With the stamp unreadable, minutes show as 0 and the fee and total read 无法计算, followed by
    // the reason, instead of a 0 yuan fee.
    EXPECT_EQ(noFee.detailText(), QStringLiteral("总共0小时0分钟, \n上机费用:无法计算\n附加费0元\n\n共无法计算\n"
                                                 "计算机“PC01”的上机费用无法计算：开始时间无法读取。"));

    // The last line of the goods file is not a number, so the goods cannot be read, while the fee
    // still can.
    dir.write(QStringLiteral("PC01.att"), AnsiText::encode(QStringLiteral("可乐\r\n2\r\n1\r\n两元\r\n")));
    const ComputerEntry row = running(DateTime::formatDayCount(DateTime::toDayCount(at(19, 30))));
    const SessionCharges noGoods = SessionCharges::of(row, FeeInputs(), {}, dir.path(), at(21, 10));
    ASSERT_TRUE(noGoods.fee.ok());
    EXPECT_FALSE(noGoods.goods.ok());
    EXPECT_TRUE(noGoods.goods.error().startsWith(QStringLiteral("计算机“PC01”的附加费用无法读取：")))
        << noGoods.goods.error().toStdString();
    // When only the goods fail, total() carries the goods' error as it is.
    EXPECT_EQ(noGoods.total().error(), noGoods.goods.error());
}

TEST(ComputerEntry, NumbersAreReadWhenTheirTextIsSet)
{
    ComputerEntry row;
    row.setRateSpec(QStringLiteral("0,3,480,3,1200,4"));
    row.setStartStamp(QStringLiteral("46027.81250000"));
    row.setDeposit(QStringLiteral(" 20.5 "));
    row.setLimitMinutes(QStringLiteral("90"));
    ASSERT_TRUE(row.rate());
    EXPECT_EQ(row.rate()->starts[2], 1200);
    EXPECT_EQ(row.startDay(), 46027.8125);
    // 20.5 yuan equals a count of 205000, so here one yuan is 10000 counts; the spaces around the
    // text do not stop the parse.
    EXPECT_EQ(row.depositAmount(), Money::fromCount(205000));
    EXPECT_EQ(row.limit(), 90);
    // The texts stay as they were given, for the state file and the list.
    EXPECT_EQ(row.deposit(), QStringLiteral(" 20.5 "));

    // A spec with three numbers instead of six gives no rate, just as the non-numeric stamp,
    // deposit and empty limit give no value.
    row.setRateSpec(QStringLiteral("0,3,480"));
    row.setStartStamp(QStringLiteral("today"));
    row.setDeposit(QStringLiteral("----"));
    row.setLimitMinutes(QString());
    EXPECT_FALSE(row.rate());
    EXPECT_FALSE(row.startDay());
    EXPECT_FALSE(row.depositAmount());
    EXPECT_FALSE(row.limit());
    EXPECT_EQ(row.rateSpec(), QStringLiteral("0,3,480"));

    row.startTime = QStringLiteral("19:30:00");
    // clearSession ends the session and empties the rate spec as well, so no stale rate remains.
    row.clearSession();
    EXPECT_FALSE(row.inSession());
    EXPECT_TRUE(row.rateSpec().isEmpty());
    EXPECT_FALSE(row.rate());
}

} // namespace
