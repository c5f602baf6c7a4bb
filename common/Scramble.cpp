/*
 * Turns short texts into decimal digits and back. Scramble takes three numbers from a moment and
 * writes each as encrypted, zero-padded decimal text under the fixed header key. It then encrypts
 * the text's bytes with a key built from those three numbers. tryUnscramble reads the header back
 * to rebuild the same key. encrypt and decrypt both call advance with the encrypted byte, so both
 * sides step through the same keys.
 */
#include "common/Scramble.h"

#include "common/AnsiText.h"
#include "common/Clock.h"

#include <QByteArray>

namespace brenvik {

namespace {

// 9 + 15 + 15: the header numbers have widths 3, 5 and 5, and each of their bytes becomes three
// decimal digits.
constexpr int HeaderDigits = 39;

struct Key
{
    quint16 start;
    quint16 multiplier;
    quint16 addend;
};

// Encrypts the three header numbers. Values scrambled by a build with another
// header key cannot be read back, so it never changes.
constexpr Key HeaderKey{0x6B2D, 0x8C35, 0x3A17};

quint16 advance(quint16 k, quint8 encrypted, const Key& key)
{
    return static_cast<quint16>((static_cast<quint32>(encrypted) + k) * key.multiplier + key.addend);
}

QByteArray encrypt(const QByteArray& plain, const Key& key)
{
    QByteArray out(plain.size(), Qt::Uninitialized);
    quint16 k = key.start;
    for (qsizetype i = 0; i < plain.size(); ++i) {
        // The byte is XORed with the high byte of k, and k then advances with the result, so a
        // change to one plain byte changes every later encrypted byte.
        const auto y = static_cast<quint8>(static_cast<quint8>(plain[i]) ^ (k >> 8));
        out[i] = static_cast<char>(y);
        k = advance(k, y, key);
    }
    return out;
}

QByteArray decrypt(const QByteArray& encrypted, const Key& key)
{
    QByteArray out(encrypted.size(), Qt::Uninitialized);
    quint16 k = key.start;
    for (qsizetype i = 0; i < encrypted.size(); ++i) {
        const auto x = static_cast<quint8>(encrypted[i]);
        // The key advances with the byte as read, as encrypt advanced with its output; the two key
        // streams stay the same.
        out[i] = static_cast<char>(static_cast<quint8>(x ^ (k >> 8)));
        k = advance(k, x, key);
    }
    return out;
}

QString toDigits(const QByteArray& bytes)
{
    QString digits;
    digits.reserve(bytes.size() * 3);
    for (const char b : bytes) {
        // Three zero-padded digits per byte: 7 gives "007", 200 gives "200".
        digits += QStringLiteral("%1").arg(static_cast<quint8>(b), 3, 10, QLatin1Char('0'));
    }
    return digits;
}

// Three decimal digits per byte, each group 000 to 255.
std::optional<QByteArray> fromDigits(QStringView digits)
{
    // A length that is not a multiple of three, a non-digit, or a group above 255 such as "256"
    // makes the whole value malformed.
    if (digits.size() % 3 != 0) {
        return std::nullopt;
    }
    QByteArray bytes;
    bytes.reserve(digits.size() / 3);
    for (qsizetype i = 0; i < digits.size(); i += 3) {
        int value = 0;
        for (qsizetype j = i; j < i + 3; ++j) {
            const QChar c = digits[j];
            if (c < u'0' || c > u'9') {
                return std::nullopt;
            }
            value = value * 10 + (c.unicode() - u'0');
        }
        if (value > 255) {
            return std::nullopt;
        }
        bytes.append(static_cast<char>(value));
    }
    return bytes;
}

// One header number: its zero-padded decimal text, encrypted.
std::optional<quint16> readHeaderNumber(QStringView digits)
{
    const auto encrypted = fromDigits(digits);
    if (!encrypted) {
        return std::nullopt;
    }
    const QByteArray text = decrypt(*encrypted, HeaderKey);
    quint32 value = 0;
    // The decrypted header must be ASCII digits only; anything else was not written by
    // headerNumber.
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<quint32>(c - '0');
    }
    if (value > 0xFFFF) {
        return std::nullopt;
    }
    return static_cast<quint16>(value);
}

QString headerNumber(quint16 value, int width)
{
    const QByteArray text = QByteArray::number(value).rightJustified(width, '0');
    return toDigits(encrypt(text, HeaderKey));
}

} // namespace

QString Scramble(const QString& text, const QDateTime& when)
{
    // c from the milliseconds (256 to 999), e mixing c with the date (kept
    // odd so the key stream does not collapse), m mixing c with the time.
    int ms = when.time().msec();
    // Maps 0–255 onto 256–511, so c always has three digits; 12 ms gives c = 268.
    if (ms < 256) {
        ms += 256;
    }
    const auto c = static_cast<quint16>(ms);
    const QDate date = when.date();
    // Truncated to 16 bits: c = 999 on day 366 of a year ending in 99 gives 36963 + 47946 + 693 =
    // 85602, which wraps to 20066 and becomes 20067 once the odd bit is set.
    const auto e = static_cast<quint16>(
        ((c * 37u) + (static_cast<quint32>(date.dayOfYear()) * 131u) + (static_cast<quint32>(date.year() % 100) * 7u)) |
        1u);
    const auto m = static_cast<quint16>((c * 53u) + static_cast<quint32>(when.time().msecsSinceStartOfDay() / 1000));

    const Key key{c, e, m};
    return headerNumber(c, 3) + headerNumber(e, 5) + headerNumber(m, 5) +
           toDigits(encrypt(AnsiText::encode(text), key));
}

QString Scramble(const QString& text, const Clock& clock)
{
    return Scramble(text, clock.now());
}

std::optional<QString> tryUnscramble(const QString& digits)
{
    // An unset setting reads back as the empty text, not as malformed.
    if (digits.isEmpty()) {
        return QString();
    }
    if (digits.size() < HeaderDigits) {
        return std::nullopt;
    }
    const QStringView all(digits);
    const auto c = readHeaderNumber(all.mid(0, 9));
    const auto e = readHeaderNumber(all.mid(9, 15));
    const auto m = readHeaderNumber(all.mid(24, 15));
    if (!c || !e || !m) {
        return std::nullopt;
    }
    // The payload may be empty, which gives the empty text.
    const auto payload = fromDigits(all.mid(HeaderDigits));
    if (!payload) {
        return std::nullopt;
    }
    return AnsiText::decode(decrypt(*payload, Key{*c, *e, *m}));
}

QString Unscramble(const QString& digits)
{
    return tryUnscramble(digits).value_or(QString());
}

} // namespace brenvik
