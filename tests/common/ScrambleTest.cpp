/*
 * Tests Scramble, Unscramble and tryUnscramble, which turn text into a string of decimal digits
 * and back. A scrambled value is a 39-digit header followed by groups of three digits. It depends
 * on the moment passed in, either a Clock or a QDateTime, so the same text scrambled a millisecond
 * apart differs and both still read back. tryUnscramble gives an empty optional for malformed
 * input, where Unscramble gives an empty string. An empty stored value reads back as empty text.
 */
#include "common/Scramble.h"

#include "common/Clock.h"
#include "tests/fakes/TestClock.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace brenvik;

namespace {

bool allDigits(const QString& text)
{
    // The pattern is anchored and allows zero digits, so the empty string passes. Only ASCII 0 to
    // 9 count, not digits of other scripts.
    static const QRegularExpression digits(QStringLiteral("^[0-9]*$"));
    return digits.match(text).hasMatch();
}

TEST(Scramble, SameTextTwiceDiffersAndBothReadBack)
{
    // The start time carries milliseconds, and the next step moves the clock by only one of them.
    TestClock clock(QDateTime(QDate(2026, 12, 12), QTime(9, 30, 0, 17)));
    const QString text = QStringLiteral("1101100");
    const QString first = Scramble(text, clock);
    // A single millisecond is enough to change the output.
    clock.advanceMs(1);
    const QString second = Scramble(text, clock);
    EXPECT_NE(first, second);
    EXPECT_EQ(Unscramble(first), text);
    EXPECT_EQ(Unscramble(second), text);
    EXPECT_TRUE(allDigits(first));
    // For this seven-character ASCII text, 39 + 3 × 7 = 60 digits.
    EXPECT_EQ(first.size(), 39 + 3 * text.size());
}

TEST(Scramble, EmptyTextIsJustTheHeader)
{
    // Scramble is given a QDateTime directly here instead of a clock.
    const QString digits = Scramble(QString(), QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    EXPECT_EQ(digits.size(), 39);
    EXPECT_TRUE(allDigits(digits));
    // A bare header decodes to a present, empty text, not to an empty optional.
    EXPECT_EQ(tryUnscramble(digits), QString());
    EXPECT_EQ(tryUnscramble(QString()), QString()); // an empty stored value reads as the empty text
}

TEST(Scramble, LongAndChineseTextsRoundTripAtAnyMoment)
{
    // The texts cover a long ASCII run, a multi-byte run, a space between words, quotes, a
    // backslash, a percent sign and a newline.
    const QString texts[] = {
        QString(255, u'x'),
        QString(127, u'网') + u'a', // 255 bytes
        QStringLiteral("操作员 张三"),
        QStringLiteral("a\"b'c\\d%e\nf"),
        QString(1000, u'z'), // longer texts are not cut
    };
    // The moments vary in year, day and millisecond, including a leap day and the last millisecond
    // of a day.
    const QDateTime moments[] = {
        QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 999)),
        QDateTime(QDate(2024, 2, 29), QTime(0, 0, 0, 0)),
        QDateTime(QDate(2027, 6, 15), QTime(12, 0, 0, 255)),
    };
    for (const QString& text : texts) {
        for (const QDateTime& when : moments) {
            EXPECT_EQ(Unscramble(Scramble(text, when)), text) << text.left(20).toStdString();
        }
    }
}

TEST(Scramble, MalformedValuesReadAsEmptyWithoutCrashing)
{
    const QString good = Scramble(QStringLiteral("secret"), QDateTime(QDate(2026, 5, 5), QTime(5, 5, 5, 500)));
    // Each bad value is derived from one valid value, so each case breaks one property of the
    // format.
    const QString cases[] = {
        good.left(good.size() - 1),            // payload digits not a multiple of 3
        good + QStringLiteral("1"),            //
        good.left(38),                         // header cut short
        QStringLiteral("12a") + good.mid(3),   // not digits
        good.left(39) + QStringLiteral("999"), // a group above 255
        QStringLiteral("hello"),
        QString(39, u'9'),                   // header groups above 255
        QString(39, u'0'),                   // header that does not decrypt to digits
        QStringLiteral("١٢٣") + good.mid(3), // digits of another script
    };
    // Both entry points are checked for each bad value: the optional is empty and the plain form
    // is empty text.
    for (const QString& digits : cases) {
        EXPECT_FALSE(tryUnscramble(digits).has_value()) << digits.toStdString();
        EXPECT_EQ(Unscramble(digits), QString());
    }
}

} // namespace
