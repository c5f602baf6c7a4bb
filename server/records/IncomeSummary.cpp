/*
 * Computes the income figures by reading each row's amount and adding the amounts as Money.
 * compute() runs four inclusive-period queries: cash sessions from useLog, sales from Sales, and
 * two kinds of event from eveLog. A sale's amount comes from saleAmount. It turns the quantity
 * back into its shortest decimal, multiplies that by the price's count in 128-bit integers and
 * rounds halves to even with divideHalfEven. lines() only formats the figures.
 */
#include "server/records/IncomeSummary.h"

#include "common/DateTime.h"
#include "common/Int128.h"
#include "common/db/Database.h"
#include "common/db/EDataSourceError.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace brenvik {

namespace {

// A finite double as the shortest decimal that reads back as it:
// mantissa × 10^exponent (0.3 is 3 × 10^-1, not 0.299999999999999988…).
struct Decimal
{
    Int128 mantissa = 0;
    int exponent = 0;
};

// Parses the output of std::to_chars. For example, "1.5" gives 15 and -1, "1e+22" gives 1 and 22,
// and "-2.5e-07" gives -25 and -8.
std::optional<Decimal> shortestDecimal(double value)
{
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    char text[64];
    const std::to_chars_result written = std::to_chars(std::begin(text), std::end(text), value);
    if (written.ec != std::errc()) {
        return std::nullopt;
    }
    Decimal decimal;
    bool negative = false;
    bool point = false;
    const char* c = std::begin(text);
    if (c != written.ptr && *c == '-') {
        negative = true;
        ++c;
    }
    // The digits before any 'e' build the mantissa. Each digit after the point lowers the exponent
    // by one.
    for (; c != written.ptr && *c != 'e'; ++c) {
        if (*c == '.') {
            point = true;
            continue;
        }
        decimal.mantissa = decimal.mantissa * 10 + (*c - '0');
        if (point) {
            --decimal.exponent;
        }
    }
    // c stops on the 'e' when there is an exponent part. That exponent is added to the one taken
    // from the point.
    if (c != written.ptr) {
        const char* digits = c + 1;
        if (digits != written.ptr && *digits == '+') {
            ++digits; // from_chars takes no plus sign
        }
        int exponent = 0;
        if (std::from_chars(digits, written.ptr, exponent).ec != std::errc()) {
            return std::nullopt;
        }
        decimal.exponent += exponent;
    }
    if (negative) {
        decimal.mantissa = -decimal.mantissa;
    }
    return decimal;
}

QString sumText(const IncomeSummary::Tally& tally)
{
    return tally.sum ? tally.sum->toString() : QString();
}

} // namespace

IncomeSummary::IncomeSummary(Database* database)
    : m_database(database)
{}

std::optional<Money> IncomeSummary::saleAmount(Money price, double quantity)
{
    const std::optional<Decimal> decimal = shortestDecimal(quantity);
    if (!decimal) {
        return std::nullopt;
    }
    // At most 17 significant digits times a 64-bit count: below 10^37.
    Int128 product = static_cast<Int128>(price.count()) * decimal->mantissa;
    // A price count of 25000 and a quantity of 0.3 (mantissa 3, exponent -1) give 75000, divided
    // by 10 into 7500.
    if (decimal->exponent < 0) {
        // The product stays below 10^37, so a divisor of 10^38 or more always rounds it to 0.
        // Returning here also keeps the divisor within Int128.
        if (decimal->exponent < -37) {
            return Money(); // far below half a ten-thousandth
        }
        Int128 divisor = 1;
        for (int i = 0; i < -decimal->exponent; ++i) {
            divisor *= 10;
        }
        product = divideHalfEven(product, divisor);
    } else {
        // Checking the qint64 range before each step keeps the product below ten times 2^63, so
        // Int128 cannot overflow. Quantity 1e22 with count 1 fails after the 19th step.
        for (int i = 0; i < decimal->exponent && product != 0; ++i) {
            if (product > std::numeric_limits<qint64>::max() || product < std::numeric_limits<qint64>::min()) {
                return std::nullopt;
            }
            product *= 10;
        }
    }
    if (product > std::numeric_limits<qint64>::max() || product < std::numeric_limits<qint64>::min()) {
        return std::nullopt;
    }
    return Money::fromCount(static_cast<qint64>(product));
}

// Binds one named text value and the period. Null amounts are neither counted nor summed.
IncomeSummary::Tally IncomeSummary::moneyColumn(const QString& statement, const QString& name, const QString& value,
                                                const QDateTime& start, const QDateTime& end)
{
    Query& q = m_database->query();
    q.setText(statement);
    q.bindText(name, value);
    q.bindDateTime(QStringLiteral(":a"), start);
    q.bindDateTime(QStringLiteral(":b"), end);
    q.open();
    Tally tally;
    for (; !q.atEnd(); q.next()) {
        if (!q.isNull(0)) {
            ++tally.count;
            tally.add(q.asMoney(0));
        }
    }
    q.clear();
    return tally;
}

IncomeSummary::Tally IncomeSummary::sales(const QDateTime& start, const QDateTime& end)
{
    Query& q = m_database->query();
    q.setText(QStringLiteral("SELECT danjia,shuliang FROM Sales WHERE Time1>=:a AND Time1<=:b"));
    q.bindDateTime(QStringLiteral(":a"), start);
    q.bindDateTime(QStringLiteral(":b"), end);
    q.open();
    Tally tally;
    for (; !q.atEnd(); q.next()) {
        if (q.isNull(0)) {
            continue;
        }
        ++tally.count; // every priced sale counts, as COUNT(danjia) would
        if (q.isNull(1)) {
            continue; // no quantity, no amount, as SUM(shuliang*danjia) would
        }
        const Money price = q.asMoney(0);
        const double quantity = q.asFloat(1);
        const std::optional<Money> amount = saleAmount(price, quantity);
        if (!amount) {
            // The quantity is shown with 17 significant digits. The query is cleared before
            // throwing so it is not left open.
            const QString sale = price.toString() + QStringLiteral(" × ") + QString::number(quantity, 'g', 17);
            q.clear();
            throw EDataSourceError({QStringLiteral("销售记录的金额超出范围: ") + sale});
        }
        tally.add(*amount);
    }
    q.clear();
    return tally;
}

IncomeSummary::Figures IncomeSummary::compute(const QDateTime& start, const QDateTime& end)
{
    if (m_database == nullptr) {
        throw EDataSourceError({QStringLiteral("数据源没有打开")});
    }
    Figures figures;
    figures.start = start;
    figures.end = end;
    // Cash sessions are those whose smode is "现金", taken by their end time time2.
    figures.cash = moneyColumn(QStringLiteral("SELECT shishou FROM useLog WHERE smode=:m AND time2>=:a AND time2<=:b"),
                               QStringLiteral(":m"), QStringLiteral("现金"), start, end);
    figures.charges = sales(start, end);
    // One statement serves both event kinds, bound to a different :e each time.
    const QString events = QStringLiteral("SELECT jine FROM eveLog WHERE event=:e AND shijian>=:a AND shijian<=:b");
    figures.newCards = moneyColumn(events, QStringLiteral(":e"), QStringLiteral("增加会员"), start, end);
    figures.topUps = moneyColumn(events, QStringLiteral(":e"), QStringLiteral("加钱"), start, end);
    return figures;
}

QStringList IncomeSummary::lines(const Figures& figures)
{
    return {
        QStringLiteral("    所选时间收入总计"),
        QString(),
        QString(),
        QStringLiteral("统计区间从: ") + DateTime::dateTimeText(figures.start),
        QStringLiteral("        到: ") + DateTime::dateTimeText(figures.end),
        QString(),
        QStringLiteral("应收现发生笔数: ") + QString::number(figures.cash.count) + QStringLiteral(" 人/次"),
        QStringLiteral("应收现金款总计: ") + sumText(figures.cash) + QStringLiteral(" 元"),
        QString(),
        QStringLiteral("附加费用笔数: ") + QString::number(figures.charges.count) + QStringLiteral(" 人/次"),
        QStringLiteral("附加费用总计: ") + sumText(figures.charges) + QStringLiteral(" 元"),
        QStringLiteral("实际上机收入: ") + figures.sessionIncome().toString() + QStringLiteral(" 元"),
        QString(),
        QStringLiteral("新增会员卡张数: ") + QString::number(figures.newCards.count) + QStringLiteral(" 张"),
        QStringLiteral("新会员卡总金额: ") + sumText(figures.newCards) + QStringLiteral(" 元"),
        QString(),
        QStringLiteral("增加卡金额笔数: ") + QString::number(figures.topUps.count) + QStringLiteral(" 笔"),
        QStringLiteral("增加会员卡金额: ") + sumText(figures.topUps) + QStringLiteral(" 元"),
        QString(),
        QStringLiteral("                  收入总计: ") + figures.total().toString(),
    };
}

} // namespace brenvik
