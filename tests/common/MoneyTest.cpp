/*
 * Tests a fixed-point money type that holds an amount as a 64-bit count of ten-thousandths of a
 * yuan, so a count of 10000 is one yuan. The tests cover its text form and the parsing of typed
 * input, including full-width digits. They also cover half-to-even rounding in percentages,
 * doubles and quantities, overflow reported as an empty optional, and plain arithmetic.
 */
#include "common/Money.h"

#include <gtest/gtest.h>

using brenvik::Money;

namespace {

// Pairs a count of ten-thousandths with its text; the formatting and parsing tests both use it.
struct TextCase
{
    qint64 count;
    const char* text;
};

TEST(Money, TextFormDropsTrailingZerosAndHasNoSeparators)
{
    // Amounts show up to four decimals with trailing zeros dropped, so 35000 is 3.5 and
    // 10000000000 is 1000000. The qint64 minimum, whose negation does not fit in qint64, must
    // still print in full.
    const TextCase cases[] = {
        {40000, "4"},
        {35000, "3.5"},
        {65000, "6.5"},
        {-50000, "-5"},
        {1, "0.0001"},
        {0, "0"},
        {-1, "-0.0001"},
        {12345678, "1234.5678"},
        {10000000000, "1000000"},
        {-5000, "-0.5"},
        {std::numeric_limits<qint64>::min(), "-922337203685477.5808"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Money::fromCount(c.count).toString(), QString::fromUtf8(c.text)) << c.count;
    }
}

TEST(Money, ParsesWhatAnOperatorTypes)
{
    // Blanks around the number, a bare leading dot, a plus sign, a trailing dot and "-0" are all
    // accepted. Digits past the fourth decimal round half to even, so 0.00015 and 0.00025 both
    // give 2, while 0.000251 gives 3 because the tail is above one half. Full-width digits and the
    // full-width point parse like ASCII.
    const TextCase cases[] = {
        {40000, "4"},   {35000, "3.5"}, {25000, "2.50"},    {-50000, "-5"},   {1, "0.0001"},
        {5000, " .5 "}, {30000, "+3."}, {12340000, "1234"}, {0, "-0"},        {0, "0.00004"},
        {2, "0.00015"}, {2, "0.00025"}, {3, "0.000251"},    {120000, "１２"}, {15000, "１．５"},
    };
    for (const auto& c : cases) {
        const auto parsed = Money::parse(QString::fromUtf8(c.text));
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(parsed->count(), c.count) << c.text;
    }
}

TEST(Money, RefusesGarbage)
{
    // Refused inputs are empty or sign-only text, grouping commas, exponents, currency signs, and
    // counts past the qint64 maximum. 922337203685478 yuan is the first whole amount above
    // 922337203685477.5807.
    const char* cases[] = {"",
                           " ",
                           ".",
                           "-",
                           "+-1",
                           "abc",
                           "1a",
                           "1,000",
                           "1.2.3",
                           "1e3",
                           "０x",
                           "¥5",
                           "99999999999999999999",
                           "922337203685478"};
    for (const char* text : cases) {
        EXPECT_FALSE(Money::parse(QString::fromUtf8(text)).has_value()) << text;
    }
}

TEST(Money, TextRoundTrips)
{
    // The qint64 maximum is included, so its printed text must parse back without overflow.
    for (const qint64 count : {qint64(0), qint64(7), qint64(-123456789), qint64(9223372036854775807LL)}) {
        const Money money = Money::fromCount(count);
        EXPECT_EQ(Money::parse(money.toString()), money) << count;
    }
}

TEST(Money, PercentRoundsHalvesToEven)
{
    struct Case
    {
        qint64 count;
        qint64 percent;
        qint64 expected;
    };
    // percent multiplies by p/100 and rounds half to even on the last digit. 150 at 1 % is 1.5
    // ten-thousandths and becomes 2, 250 is 2.5 and becomes 2, and 50 is 0.5 and becomes 0.
    const Case cases[] = {
        {65000, 80, 52000}, // 6.5 × 80 % = 5.2
        {50, 1, 0},         // 0.005 × 1 % = 0.00005 → 0 (even)
        {150, 1, 2},        // 0.015 × 1 % = 0.00015 → 0.0002 (even)
        {250, 1, 2},        // 0.025 × 1 % = 0.00025 → 0.0002 (even)
        {-150, 1, -2},      {12345, 100, 12345}, {12345, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Money::fromCount(c.count).percent(c.percent).count(), c.expected) << c.count << " " << c.percent;
    }
}

TEST(Money, FromDoubleAndQuantities)
{
    // Doubles are rounded to four decimals, so 6.1666666666 becomes 61666.67 ten-thousandths,
    // which rounds to 61667. Not-a-number and 1e20, which is past the count's range, give nothing.
    EXPECT_EQ(Money::fromDouble(6.1666666666)->count(), 61667);
    EXPECT_EQ(Money::fromDouble(0.00005)->count(), 0); // half of the last digit: to even
    EXPECT_EQ(Money::fromDouble(-2.5)->count(), -25000);
    EXPECT_FALSE(Money::fromDouble(std::numeric_limits<double>::quiet_NaN()).has_value());
    EXPECT_FALSE(Money::fromDouble(1e20).has_value());

    EXPECT_EQ(Money::fromYuan(3).times(2)->count(), 60000);
    EXPECT_EQ(Money::parse(QStringLiteral("3.5"))->times(1.5)->count(), 52500);
    // 0.3333 × 0.5 is 0.16665, exactly half a digit, so it rounds to the even 1666.
    EXPECT_EQ(Money::parse(QStringLiteral("0.3333"))->times(0.5)->count(), 1666); // 0.16665 → 0.1666 (even)
    // Doubling the largest count would overflow, so times gives an empty optional.
    EXPECT_FALSE(Money::fromCount(std::numeric_limits<qint64>::max()).times(2).has_value());
}

TEST(Money, TimesAQuantityOfFourDecimalsIsExact)
{
    struct Case
    {
        const char* price;
        qint64 quantity; // ten-thousandths
        qint64 expected; // ten-thousandths of a yuan
    };
    // The quantity is also in ten-thousandths, so the product is price count × quantity / 10000,
    // rounded half to even. For example, 0.0003 × 0.5 is 3 × 5000 / 10000 = 1.5, which becomes 2,
    // and 0.0001 × 0.5 is 0.5, which becomes 0.
    const Case cases[] = {
        {"0.1", 30000, 3000},                            // 0.1 × 3, not 0.30000000000000004
        {"2.5", 15000, 37500},                           // 2.5 × 1.5
        {"0.0003", 5000, 2},                             // 0.00015: half to even, up
        {"0.0001", 5000, 0},                             // 0.00005: half to even, down
        {"0.0005", 3000, 2},                             // 0.00015 again, from a binary 0.3
        {"-0.0003", 5000, -2},                           // refunds round alike
        {"3.3333", 5000, 16666},                         // 1.66665 → 1.6666
        {"12", 0, 0},                                    // nothing sold
        {"7.25", -20000, -145000},                       // a quantity taken back
        {"922337203685477", 10000, 9223372036854770000}, // the largest amounts still fit once
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.price);
        const std::optional<Money> product = Money::parse(QString::fromUtf8(c.price))->timesQuantity(c.quantity);
        ASSERT_TRUE(product.has_value());
        EXPECT_EQ(product->count(), c.expected);
    }
    // Twice the largest whole-yuan amount, and the qint64 minimum taken back once, both fall
    // outside the qint64 range, so the product is refused.
    EXPECT_FALSE(Money::fromYuan(922337203685477).timesQuantity(20000).has_value());
    EXPECT_FALSE(Money::fromCount(std::numeric_limits<qint64>::min()).timesQuantity(-10000).has_value());
}

TEST(Money, Arithmetic)
{
    const Money a = *Money::parse(QStringLiteral("6.5"));
    const Money b = *Money::parse(QStringLiteral("2.25"));
    // Addition, subtraction, negation and whole-number multiplication are checked through
    // toString, so 6.5 + 2.25 shows as 8.75.
    EXPECT_EQ((a + b).toString(), QStringLiteral("8.75"));
    EXPECT_EQ((b - a).toString(), QStringLiteral("-4.25"));
    EXPECT_EQ((-a).toString(), QStringLiteral("-6.5"));
    EXPECT_EQ((a * 3).toString(), QStringLiteral("19.5"));
    EXPECT_LT(b, a);
    Money sum;
    sum += a;
    sum -= b;
    EXPECT_EQ(sum.toString(), QStringLiteral("4.25"));
}

} // namespace
