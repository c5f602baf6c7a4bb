// Money: an amount in yuan held as a signed 64-bit count of ten-thousandths.
//
// Text form: no thousands separators, trailing zeros dropped ("6.5", "4",
// "-5", "0.0001"). Parsing accepts what an operator types at the counter.
// Arithmetic is exact; where a product needs rounding it rounds to the
// nearest ten-thousandth with halves to even.
#pragma once

#include <QString>
#include <QtGlobal>

#include <compare>
#include <optional>

namespace brenvik {

class Money
{
public:
    static constexpr qint64 Scale = 10000;

    constexpr Money() = default;

    // From a count of ten-thousandths of a yuan.
    static constexpr Money fromCount(qint64 count) { return Money(count); }
    static constexpr Money fromYuan(qint64 yuan) { return Money(yuan * Scale); }
    // From a floating amount in yuan, rounded to the ten-thousandth (halves to
    // even). Values outside the range (or not finite) give nothing.
    static std::optional<Money> fromDouble(double yuan);

    // Parses what an operator types: optional blanks, an optional sign, digits
    // with an optional decimal point ("2.50", ".5", "-5", "+3."). Full-width
    // digits and signs as typed with a Chinese input method are accepted.
    // More than four decimals round to the ten-thousandth (halves to even).
    // Anything else (empty text, letters, separators, two points, out of
    // range) gives nothing.
    static std::optional<Money> parse(const QString& text);

    constexpr qint64 count() const { return m_count; }
    double toDouble() const { return static_cast<double>(m_count) / Scale; }
    // "6.5", "4", "-5", "0.0001".
    QString toString() const;

    constexpr bool isZero() const { return m_count == 0; }
    constexpr bool isNegative() const { return m_count < 0; }

    // The amount times percent / 100, rounded to the ten-thousandth with
    // halves to even (a discount: 80 percent of 6.5 is 5.2).
    Money percent(qint64 percent) const;
    // The amount times a quantity that may be fractional (goods sold by
    // weight), rounded to the ten-thousandth with halves to even. Nothing
    // when the product does not fit.
    std::optional<Money> times(double quantity) const;
    // The amount times a quantity with four decimals, given as its count of
    // ten-thousandths (1.5 is 15000), as the sales records keep quantities:
    // exact, rounded to the ten-thousandth with halves to even (0.0003 × 0.5
    // is 0.0002, where a binary product rounds 0.00014999… down). Nothing
    // when the product does not fit.
    std::optional<Money> timesQuantity(qint64 quantityTenThousandths) const;

    constexpr Money operator-() const { return Money(-m_count); }
    constexpr Money operator+(Money other) const { return Money(m_count + other.m_count); }
    constexpr Money operator-(Money other) const { return Money(m_count - other.m_count); }
    constexpr Money operator*(qint64 factor) const { return Money(m_count * factor); }
    constexpr Money& operator+=(Money other)
    {
        m_count += other.m_count;
        return *this;
    }
    constexpr Money& operator-=(Money other)
    {
        m_count -= other.m_count;
        return *this;
    }
    constexpr auto operator<=>(const Money&) const = default;

private:
    constexpr explicit Money(qint64 count)
        : m_count(count)
    {}

    qint64 m_count = 0;
};

} // namespace brenvik
