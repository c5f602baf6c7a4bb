#include "common/Money.h"

#include "common/Int128.h"

#include <cfenv>
#include <cmath>
#include <limits>

namespace brenvik {

namespace {

bool fitsInCount(Int128 value)
{
    return value >= std::numeric_limits<qint64>::min() && value <= std::numeric_limits<qint64>::max();
}

} // namespace

std::optional<Money> Money::fromDouble(double yuan)
{
    if (!std::isfinite(yuan)) {
        return std::nullopt;
    }
    const double scaled = yuan * Scale;
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (scaled >= 9223372036854775808.0 || scaled < -9223372036854775808.0) {
        return std::nullopt;
    }
    // nearbyint rounds in the current mode, which is to nearest, halves to even.
    const int previous = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(scaled);
    std::fesetround(previous);
    if (rounded >= 9223372036854775808.0) {
        return std::nullopt;
    }
    return Money(static_cast<qint64>(rounded));
}

std::optional<Money> Money::parse(const QString& text)
{
    // Full-width digits, signs and points become their ASCII forms.
    const QString normalized = text.normalized(QString::NormalizationForm_KC).trimmed();
    qsizetype i = 0;
    const qsizetype n = normalized.size();
    bool negative = false;
    if (i < n && (normalized[i] == u'-' || normalized[i] == u'+')) {
        negative = normalized[i] == u'-';
        ++i;
    }
    Int128 whole = 0;
    Int128 fraction = 0; // scaled by 10^fractionDigits
    int fractionDigits = 0;
    int digits = 0;
    bool point = false;
    for (; i < n; ++i) {
        const QChar c = normalized[i];
        if (c == u'.') {
            if (point) {
                return std::nullopt;
            }
            point = true;
            continue;
        }
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        ++digits;
        const int d = c.unicode() - u'0';
        if (!point) {
            whole = whole * 10 + d;
            if (whole > std::numeric_limits<qint64>::max()) {
                return std::nullopt;
            }
        } else if (fractionDigits < 30) {
            fraction = fraction * 10 + d;
            ++fractionDigits;
        }
    }
    if (digits == 0) {
        return std::nullopt;
    }
    Int128 den = 1;
    for (int k = 0; k < fractionDigits; ++k) {
        den *= 10;
    }
    // Whole part and fraction together, as a count of ten-thousandths.
    Int128 count = whole * Scale + divideHalfEven(fraction * Scale, den);
    if (negative) {
        count = -count;
    }
    if (!fitsInCount(count)) {
        return std::nullopt;
    }
    return Money(static_cast<qint64>(count));
}

QString Money::toString() const
{
    const bool negative = m_count < 0;
    // The magnitude of the smallest count does not fit in qint64.
    const quint64 magnitude = negative ? quint64(0) - quint64(m_count) : quint64(m_count);
    QString text = QString::number(magnitude / Scale);
    quint64 fraction = magnitude % Scale;
    if (fraction != 0) {
        QString digits = QStringLiteral("%1").arg(fraction, 4, 10, QLatin1Char('0'));
        while (digits.endsWith(u'0')) {
            digits.chop(1);
        }
        text += u'.' + digits;
    }
    return negative ? u'-' + text : text;
}

Money Money::percent(qint64 percent) const
{
    const Int128 product = static_cast<Int128>(m_count) * percent;
    return Money(static_cast<qint64>(divideHalfEven(product, 100)));
}

std::optional<Money> Money::times(double quantity) const
{
    if (!std::isfinite(quantity)) {
        return std::nullopt;
    }
    // Exact for whole quantities; fractional ones go through double, whose
    // precision far exceeds a ten-thousandth for any amount a café handles.
    const double whole = std::trunc(quantity);
    if (whole == quantity && std::abs(whole) < 9.0e15) {
        const Int128 product = static_cast<Int128>(m_count) * static_cast<qint64>(whole);
        if (!fitsInCount(product)) {
            return std::nullopt;
        }
        return Money(static_cast<qint64>(product));
    }
    return fromDouble(static_cast<double>(m_count) * quantity / Scale);
}

std::optional<Money> Money::timesQuantity(qint64 quantityTenThousandths) const
{
    const Int128 product = static_cast<Int128>(m_count) * quantityTenThousandths;
    const Int128 count = divideHalfEven(product, Scale);
    if (!fitsInCount(count)) {
        return std::nullopt;
    }
    return Money(static_cast<qint64>(count));
}

} // namespace brenvik
