/*
 * Computes the time fee of a session with exact integer arithmetic. Hourly price counts times
 * minutes are held in Int128 and divided by 60 once. computedFee chains billedMinutes,
 * PeriodCharge, the two percentage discounts and roundToFeeUnit. A step that yields nothing turns
 * into an error naming the computer, so a fee is never silently zero. TimeFee bypasses all steps
 * for overnight sessions. parseRateSpec and RateSpec::boundaries turn the stored rate text into
 * period starts, and memberDiscount is a separate truncating step.
 */
#include "server/billing/TimeFee.h"

#include "common/DateTime.h"
#include "common/Int128.h"
#include "common/net/Protocol.h"
#include "server/settings/ServerSettings.h"

#include <QStringView>

#include <algorithm>
#include <cmath>
#include <limits>

namespace brenvik {

namespace {

// Int128: a price count times the minutes of a long session does not fit in
// 64 bits.
constexpr int MinutesPerDay = 1440;
// The range of Money's qint64 count; moneyFromCount returns nothing for any Int128 outside it.
constexpr Int128 MaxCount = std::numeric_limits<qint64>::max();
constexpr Int128 MinCount = std::numeric_limits<qint64>::min();

std::optional<Money> moneyFromCount(Int128 count)
{
    if (count > MaxCount || count < MinCount) {
        return std::nullopt;
    }
    return Money::fromCount(static_cast<qint64>(count));
}

Int128 absolute(Int128 value)
{
    return value < 0 ? -value : value;
}

int timeOfDayMinutes(int minute)
{
    // C++ % keeps the dividend's sign, so -30 gives -30, and adding 1440 maps it to 1410.
    const int m = minute % MinutesPerDay;
    return m < 0 ? m + MinutesPerDay : m;
}

// Takes the next item up to a comma off `rest`; nothing when no comma is left.
std::optional<QStringView> takeUpToComma(QStringView& rest)
{
    // No comma means the item is missing; the caller decides whether the remainder still counts.
    const qsizetype comma = rest.indexOf(u',');
    if (comma < 0) {
        return std::nullopt;
    }
    const QStringView item = rest.left(comma);
    rest = rest.mid(comma + 1);
    return item;
}

std::optional<int> wholeNumber(QStringView text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

qint64 elapsedSince(double startDayCount, const QDateTime& now)
{
    // A start later than now (the clock was set back) yields 0 minutes rather than a negative
    // count.
    return std::max<qint64>(0, DateTime::elapsedMinutes(startDayCount, DateTime::toDayCount(now)));
}

bool listed(const QStringList& names, const QString& name)
{
    // The match ignores case, so "pc01" in the list matches computer "PC01".
    return std::any_of(names.cbegin(), names.cend(),
                       [&name](const QString& n) { return n.compare(name, Qt::CaseInsensitive) == 0; });
}

QString cannotBill(const BilledSession& session, const QString& why)
{
    return QStringLiteral("计算机“%1”的上机费用无法计算：%2。").arg(session.computer, why);
}

// Steps 1 to 9 of the fee.
Result<Money> computedFee(const BilledSession& session, const FeeInputs& settings, const QStringList& payOffComputers,
                          const QDateTime& now)
{
    // billingProblem has already returned for an overnight session, and otherwise guarantees rate
    // and startDay hold values, so the dereferences below are backed.
    if (const QString problem = billingProblem(session); !problem.isEmpty()) {
        return Result<Money>::failure(problem);
    }
    const qint64 billed = billedMinutes(elapsedSince(*session.startDay, now), settings);
    const QTime start = DateTime::timeOfDay(*session.startDay);
    // Seconds of the start time are ignored.
    const int startMinute = start.hour() * 60 + start.minute();

    // Period starts out of order charge nothing.
    std::optional<Money> fee = Money();
    // Without valid boundaries the fee stays zero; the discounts and rounding keep it at zero,
    // because (0 + 85u) / 100u truncates to 0.
    if (const std::optional<std::array<int, 3>> boundaries = session.rate->boundaries()) {
        fee = PeriodCharge(startMinute, billed, *boundaries, session.rate->prices);
    }
    // The comparison is strict: with a threshold of 120, 120 billed minutes pay full price and 121
    // are discounted.
    if (fee && settings.longSessionDiscount && settings.longSessionMinutes < billed) {
        fee = discountPercent(*fee, settings.longSessionPercent);
    }
    if (fee && listed(payOffComputers, session.computer)) {
        fee = discountPercent(*fee, settings.listedComputersPercent);
    }
    if (fee) {
        fee = roundToFeeUnit(*fee, settings.roundingUnit);
    }
    if (!fee) {
        return Result<Money>::failure(cannotBill(session, QStringLiteral("金额超出范围")));
    }
    return *fee;
}

} // namespace

// Copies each value as it is in memory. Only the rounding unit is passed through
// effectiveRoundingUnit().
FeeInputs FeeInputs::from(const ServerSettings& settings)
{
    FeeInputs inputs;
    inputs.minimumMinutes = settings.minimumMinutes;
    inputs.graceMinutes = settings.graceMinutes;
    inputs.roundingUnit = settings.effectiveRoundingUnit();
    inputs.longSessionDiscount = settings.longSessionDiscount;
    inputs.longSessionPercent = settings.longSessionPercent;
    inputs.longSessionMinutes = settings.longSessionMinutes;
    inputs.listedComputersPercent = settings.listedComputersPercent;
    inputs.overnightFee = settings.overnightFee;
    return inputs;
}

std::optional<std::array<int, 3>> RateSpec::boundaries() const
{
    // starts[0] is ignored. For example, starts {480, 1230, 1410} give {0, 1200, 1380}; a start3
    // of 1500 gives 1500 > 1440 and nothing.
    const std::array<int, 3> b{0, starts[1] / 60 * 60, starts[2] / 60 * 60};
    if (b[1] < b[0] || b[2] < b[1] || b[2] > MinutesPerDay) {
        return std::nullopt;
    }
    return b;
}

std::optional<RateSpec> parseRateSpec(const QString& text)
{
    RateSpec spec;
    QStringView rest(text);
    for (size_t i = 0; i < 3; ++i) {
        const std::optional<QStringView> startText = takeUpToComma(rest);
        if (!startText) {
            return std::nullopt;
        }
        // The last price has no comma after it, so by default it takes the whole remainder and the
        // remainder is then emptied.
        QStringView priceText = rest;
        if (const std::optional<QStringView> item = takeUpToComma(rest)) {
            priceText = *item;
        } else {
            rest = QStringView();
        }
        const std::optional<int> start = wholeNumber(*startText);
        const std::optional<Money> price = Money::parse(priceText.toString());
        if (!start || !price) {
            return std::nullopt;
        }
        spec.starts[i] = *start;
        spec.prices[i] = *price;
    }
    return spec;
}

std::optional<qint64> elapsedSessionMinutes(const BilledSession& session, const QDateTime& now)
{
    if (!session.startDay) {
        return std::nullopt;
    }
    return elapsedSince(*session.startDay, now);
}

qint64 raisedToMinimum(qint64 elapsedMinutes, const FeeInputs& settings)
{
    // A negative minimum disables the raise entirely.
    if (settings.minimumMinutes >= 0 && elapsedMinutes < settings.minimumMinutes) {
        return settings.minimumMinutes;
    }
    return elapsedMinutes;
}

qint64 billedMinutes(qint64 elapsedMinutes, const FeeInputs& settings)
{
    qint64 billed = raisedToMinimum(std::max<qint64>(0, elapsedMinutes), settings);
    // With a grace of 5 minutes, 124 becomes 120 and 125 stays 125. An elapsed 3 is first raised
    // to the minimum of 10; since 10 is not below 5, it stays 10.
    if (settings.graceMinutes >= 0 && billed % 60 < settings.graceMinutes) {
        billed -= billed % 60;
    }
    return billed;
}

std::optional<Money> PeriodCharge(int startMinute, qint64 minutes, std::array<int, 3> boundaries,
                                  std::array<Money, 3> prices)
{
    if (minutes <= 0) {
        return Money();
    }
    struct Period
    {
        int start;
        Int128 price;
    };
    std::array<Period, 3> periods{};
    for (size_t i = 0; i < 3; ++i) {
        // Boundaries are reduced modulo 1440 before sorting, so 1440 becomes 0.
        periods[i] = {timeOfDayMinutes(boundaries[i]), prices[i].count()};
    }
    // A stable sort keeps equal starts in their given order, which gives a zero-length period that
    // the walk passes over.
    std::stable_sort(periods.begin(), periods.end(),
                     [](const Period& a, const Period& b) { return a.start < b.start; });
    const auto& p = periods;

    // All sums are in price count × minutes.
    const Int128 dayCost = (p[1].start - p[0].start) * p[0].price + (p[2].start - p[1].start) * p[1].price +
                           (p[0].start + MinutesPerDay - p[2].start) * p[2].price;
    // For example, with boundaries {0, 480, 1200}, the day cost is 480·p0 + 720·p1 + 240·p2.
    const qint64 days = minutes / MinutesPerDay;
    // The result must fit in 64 bits after the division by 60; refuse sums far
    // beyond that before they could overflow 128 bits.
    const Int128 limit = (MaxCount + 1) * 60 * 2;
    // days × dayCost is checked against a limit far below the Int128 range. Any larger charge
    // could not fit in Money after the division by 60 anyway.
    if (dayCost != 0 && days > limit / absolute(dayCost)) {
        return std::nullopt;
    }
    Int128 total = days * dayCost;
    qint64 rest = minutes % MinutesPerDay;

    int t = timeOfDayMinutes(startMinute);
    size_t h = 0;
    // h becomes the first boundary strictly after t; 3 means t is at or past the last boundary.
    while (h < 3 && p[h].start <= t) {
        ++h;
    }
    if (h == 3) {
        h = 0;
    }
    // Before the first boundary the day's last period is still running.
    size_t current = (2 + h) % 3;
    for (;;) {
        // When h is 0 and t is not before p[0], the next boundary is p[0] of the following day.
        const int next = h != 0 ? p[h].start : (t < p[0].start ? p[0].start : p[0].start + MinutesPerDay);
        const int gap = next - t;
        // The remaining minutes end inside the current period. Because rest is below 1440, the
        // walk crosses at most three boundaries.
        if (gap >= rest) {
            break;
        }
        // For example, start 1170 with 90 minutes and boundaries {0, 480, 1200}: 30 minutes at p1,
        // then t = 1200; the next gap is 240 against 60 left, so 60 minutes at p2.
        total += gap * p[current].price;
        t = p[h].start;
        rest -= gap;
        current = h;
        h = (h + 1) % 3;
    }
    total += rest * p[current].price;
    // Rounds to the nearest count, with halves going to the even count.
    return moneyFromCount(divideHalfEven(total, 60));
}

std::optional<Money> discountPercent(Money fee, qint64 percent)
{
    // For example, fee count 12345 at 80 percent gives 987600 / 100 = 9876.
    return moneyFromCount(divideHalfEven(static_cast<Int128>(fee.count()) * percent, 100));
}

std::optional<Money> roundToFeeUnit(Money fee, Money unit)
{
    // A zero unit means 1000 counts, 0.10 yuan.
    const Int128 u = unit.isZero() ? 1000 : unit.count();
    // fee / u + 0.85 == (100 fee + 85 u) / (100 u); C++ division truncates
    // toward zero as Int does.
    const Int128 units = (static_cast<Int128>(fee.count()) * 100 + u * 85) / (u * 100);
    // With u = 5000, fee 11200 gives 1545000 / 500000 = 3, so 15000. Fee 10500 gives 1475000 /
    // 500000 = 2, so 10000.
    return moneyFromCount(units * u);
}

QString billingProblem(const BilledSession& session)
{
    // An overnight session needs neither a rate nor a start.
    if (Protocol::parseSessionType(session.sessionType) == Protocol::SessionType::Overnight) {
        return {};
    }
    if (!session.rate) {
        return cannotBill(session, QStringLiteral("费率无法读取"));
    }
    if (!session.startDay) {
        return cannotBill(session, QStringLiteral("开始时间无法读取"));
    }
    return {};
}

Result<Money> TimeFee(const BilledSession& session, const FeeInputs& settings, const QStringList& payOffComputers,
                      const QDateTime& now)
{
    if (Protocol::parseSessionType(session.sessionType) == Protocol::SessionType::Overnight) {
        // The fixed overnight fee replaces every computed step.
        return settings.overnightFee;
    }
    return computedFee(session, settings, payOffComputers, now);
}

Result<Money> memberDiscount(Money fee, double zhekou)
{
    // NaN and infinities are refused here, before llround could receive them.
    if (!std::isfinite(zhekou) || zhekou < 0 || zhekou > 100) {
        return Result<Money>::failure(
            QStringLiteral("会员折扣“%1”不是0到100之间的百分数，无法计算会员价格。").arg(zhekou));
    }
    // zhekou to four decimals, as a whole number of ten-thousandths of a percent.
    const auto z = static_cast<Int128>(std::llround(zhekou * 10000));
    // Int(zhekou × fee / 10) tenths of a yuan, with fee = count / 10000:
    // tenths = zhekou × count / 100000 = z × count / 10^9. With zhekou at
    // most 100 the result is never larger than the fee.
    const Int128 tenths = z * fee.count() / 1'000'000'000;
    // For example, zhekou 85 on fee 123400: z = 850000, and 850000 × 123400 / 10^9 = 104 tenths,
    // so the count is 104000 (10.40 yuan). The fee times zhekou percent is 10.489 yuan, truncated
    // to 10.40.
    return Money::fromCount(static_cast<qint64>(tenths * 1000));
}

} // namespace brenvik
