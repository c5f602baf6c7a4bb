// Text from outside (typed, read from files, received) never crashes a
// parser: each one answers with a value or a clear "nothing".
#include "common/AnsiText.h"
#include "common/DateTime.h"
#include "common/Money.h"
#include "common/Scramble.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace brenvik;

namespace {

// Random texts drawn mostly from the characters the parsers look at, so
// that many of them come close to valid input.
QString randomText(QRandomGenerator& random)
{
    static const QString alphabet = QStringLiteral("0123456789.-+ eE,x１２．－\n\t\0网");
    const int length = static_cast<int>(random.bounded(60));
    QString text;
    for (int i = 0; i < length; ++i) {
        text += random.bounded(8) == 0 ? QChar(static_cast<char16_t>(random.bounded(0xD7FF)))
                                       : alphabet[random.bounded(alphabet.size())];
    }
    return text;
}

TEST(ParserRobustness, RandomTextsGiveAValueOrNothing)
{
    QRandomGenerator random(20261212);
    for (int round = 0; round < 20000; ++round) {
        const QString text = randomText(random);
        if (const auto money = Money::parse(text)) {
            // Whatever parses prints as a text that parses to the same amount.
            EXPECT_EQ(Money::parse(money->toString()), money) << text.toStdString();
        }
        if (const auto dayCount = DateTime::parseDayCount(text)) {
            EXPECT_TRUE(DateTime::fromDayCount(*dayCount).has_value()) << text.toStdString();
        }
        (void)tryUnscramble(text);
        QByteArray bytes = text.toUtf8();
        (void)AnsiText::decode(bytes);
    }
}

TEST(ParserRobustness, RandomDigitStringsNeverCrashUnscramble)
{
    QRandomGenerator random(7);
    for (int round = 0; round < 20000; ++round) {
        QString digits;
        const int length = 36 + static_cast<int>(random.bounded(40));
        for (int i = 0; i < length; ++i) {
            digits += QChar(u'0' + static_cast<char16_t>(random.bounded(10)));
        }
        const auto text = tryUnscramble(digits);
        if (text) {
            EXPECT_GE(digits.size(), 39);
            EXPECT_EQ((digits.size() - 39) % 3, 0);
        }
    }
}

} // namespace
