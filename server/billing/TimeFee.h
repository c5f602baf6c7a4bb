// The time fee of a billed session: what a session costs at a given moment,
// from the rate captured when it started, the billing settings and the time
// passed in. Everything here is pure: no widgets, no
// clock reads, no files; the caller hands in "now" and the PayOffCom.lst names.
//
// Amounts are exact. Prices per hour are Money counts (ten-thousandths of a
// yuan) and minutes are whole numbers, so a period's charge is kept as
// count × minutes and divided by 60 once, at the end, rounding to the nearest
// ten-thousandth with halves to even. The percentages round the same way; the
// fee unit and the member discount truncate as described at each function.
// No binary floating point touches an amount.
//
// The steps of TimeFee, each available on its own for the other windows:
//   1. parseRateSpec            the six items of rateSpec
//   2. elapsedSessionMinutes    E, whole minutes since startStamp
//   3. raisedToMinimum          E raised to "最小计费单位"
//   4. billedMinutes            and minutes just past a full hour dropped ("xishu")
//   5–6. PeriodCharge           each minute at the price of its period of day
//   7–8. discountPercent        long sessions, computers in PayOffCom.lst
//   9. roundToFeeUnit           Int(fee / U + 0.85) × U
//  10. a "通宵" session costs the fixed fee whatever the steps gave.
// The member discount (memberDiscount) is applied by checkout only.
#pragma once

#include "common/Money.h"
#include "common/Result.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace brenvik {

struct ServerSettings;

// What the fee needs from the settings. The defaults are those the settings
// take when their values are absent from an existing key.
struct FeeInputs
{
    qint32 minimumMinutes = 10;                  // "最小计费单位"; negative: no minimum
    qint32 graceMinutes = 5;                     // "xishu"; negative: every minute counts
    Money roundingUnit = Money::fromCount(5000); // "最小收费单位" as used (0 counts as 0.10)
    bool longSessionDiscount = false;            // "是否折扣"
    qint32 longSessionPercent = 80;              // "折扣": percent charged past the threshold
    qint32 longSessionMinutes = 120;             // "超时间": billed minutes above which it applies
    qint32 listedComputersPercent = 80;          // "计算机打折": percent charged on PayOffCom.lst computers
    Money overnightFee = Money::fromYuan(12);    // "通宵": the fixed fee

    // Takes the values in memory; the rounding unit through
    // ServerSettings::effectiveRoundingUnit().
    static FeeInputs from(const ServerSettings& settings);

    bool operator==(const FeeInputs&) const = default;
};

// rateSpec: "start1,price1,start2,price2,start3,price3" — period starts in
// whole minutes after midnight, prices in yuan per hour as money text.
struct RateSpec
{
    std::array<int, 3> starts{};
    std::array<Money, 3> prices{};

    // The period boundaries of the day: 0, start2 and start3 each cut to the
    // whole hour (div 60, toward zero). Nothing when they are not in
    // non-decreasing order between 0 and 1440 — such a rate charges nothing.
    // start1 is never a boundary: the first period always begins at midnight.
    std::optional<std::array<int, 3>> boundaries() const;

    bool operator==(const RateSpec&) const = default;
};

// Reads rateSpec item by item: three times a start up to the next comma, then a
// price up to the next comma (the last price: to the next comma or the end).
// Text after the sixth item is ignored. Blanks around an item are allowed.
// Nothing when an item is missing, a start is not a whole number or a price is
// not money text.
std::optional<RateSpec> parseRateSpec(const QString& text);

// What the fee needs of a running session: the computer (for PayOffCom.lst),
// its type, and its rate and start as read from the row.
struct BilledSession
{
    QString computer;
    QString sessionType;
    std::optional<RateSpec> rate;   // nothing: the stored rate could not be read
    std::optional<double> startDay; // nothing: the stored start could not be read
};

// E: whole days × 1440 + hours × 60 + minutes between the session's start and
// now; seconds are dropped. A start after now (the clock was set back) counts
// as 0 minutes. Nothing when the start could not be read.
std::optional<qint64> elapsedSessionMinutes(const BilledSession& session, const QDateTime& now);

// E raised to "最小计费单位" when that is 0 or more and E is below it. This is
// the "billed minutes" that checkout shows and takes off a member card's
// prepaid minutes.
qint64 raisedToMinimum(qint64 elapsedMinutes, const FeeInputs& settings);

// B, the minutes the fee charges: raisedToMinimum, then, when "xishu" is 0 or
// more and B mod 60 is below it, B cut back to the full hour. Negative
// elapsed minutes count as 0.
qint64 billedMinutes(qint64 elapsedMinutes, const FeeInputs& settings);

// The charge of `minutes` minutes starting at minute `startMinute` of the day
// (taken modulo 1440), each minute at 1/60 of the hourly price of the period in
// which it falls. `boundaries` are the starts of the three periods (taken
// modulo 1440, then sorted with their prices; equal boundaries keep their
// order, so a period of length zero is passed over); the last period runs on
// over midnight to the first boundary. Whole days cost the day cost each.
// Exact: Σ minutes × price count, divided by 60 once, rounded to the
// ten-thousandth with halves to even. Zero for minutes ≤ 0; nothing when the
// charge does not fit in Money.
std::optional<Money> PeriodCharge(int startMinute, qint64 minutes, std::array<int, 3> boundaries,
                                  std::array<Money, 3> prices);

// fee × percent / 100, rounded to the ten-thousandth with halves to even.
// Nothing when the result does not fit in Money.
std::optional<Money> discountPercent(Money fee, qint64 percent);

// Int(fee / unit + 0.85) × unit, computed exactly: the fee goes up to the next
// whole unit unless it lies less than 0.15 of a unit above a whole unit, when
// it goes down to it (0.15 units above goes up). Int truncates toward zero. A
// unit of 0 counts as 0.10. Nothing when the result does not fit in Money.
std::optional<Money> roundToFeeUnit(Money fee, Money unit);

// Why the session's fee cannot be computed ("计算机“PC01”的上机费用无法计算：
// 费率无法读取。"); empty when it can. A "通宵" session always can.
QString billingProblem(const BilledSession& session);

// The time fee of the session at `now`, undiscounted for members. A "通宵"
// session costs "通宵" in every case. Period starts out of order charge 0.
// A session whose rate or start could not be read, or whose fee does not fit
// in Money, has no fee: the error says which computer and why, so that it is
// never billed 0 by mistake. The computer is looked up in `payOffComputers`
// without regard to case.
Result<Money> TimeFee(const BilledSession& session, const FeeInputs& settings, const QStringList& payOffComputers,
                      const QDateTime& now);

// A member's price: Int(zhekou × fee / 10) / 10 yuan, that is the fee times
// zhekou percent truncated (toward zero) to a multiple of 0.10 yuan; zhekou 100
// only truncates. zhekou comes from the member's record as a floating number
// and is taken to four decimals. A percentage that is not a number from 0 to
// 100 cannot be used: the error says so (it is never taken as 100).
Result<Money> memberDiscount(Money fee, double zhekou);

} // namespace brenvik
