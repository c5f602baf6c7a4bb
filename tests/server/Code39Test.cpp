// Code 39 for member cards: what of a card number is encoded, the check
// character, whether a reader gives the card number back, and the bars.
#include "server/members/Code39.h"

#include <gtest/gtest.h>

using namespace brenvik;

namespace {

struct Encoding
{
    const char* card;
    const char* symbol;        // without the check character
    const char* checkedSymbol; // with it
    const char* reading;       // what a reader gives for the symbol with the check character
    bool readsBack;
};

const Encoding Encodings[] = {
    {"C080", "*C080*", "*C080K*", "C080K", true},
    {"c080", "*C080*", "*C080K*", "C080K", false},     // lower case prints upper
    {"A#1", "*A1*", "*A1B*", "A1B", false},            // "#" is not in the set
    {"AB*12", "*AB12*", "*AB12O*", "AB12O", false},    // "*" would end the read
    {"US$5", "*US5*", "*US5K*", "US5K", false},        // "$" is dropped
    {"VIP_7", "*VIP_7*", "*VIP_7Y*", "VIP$7Y", false}, // "_" is drawn as "$" and counts 39
    {"12 AB-3.5/+%", "*12 AB-3.5/+%*", "*12 AB-3.5/+%8*", "12 AB-3.5/+%8", true},
    {"CODE39", "*CODE39*", "*CODE39W*", "CODE39W", true},
    {"Z3", "*Z3*", "*Z3 *", "Z3 ", true}, // a check value of 38 is the space
    {"Z4", "*Z4*", "*Z4$*", "Z4$", true}, // and 39 the "$"
    {"卡01", "*01*", "*011*", "011", false},
    {"", "**", "*0*", "0", false},
};

} // namespace

TEST(Code39Test, CardNumbersKeepTheSetAreFramedAndChecked)
{
    for (const Encoding& e : Encodings) {
        SCOPED_TRACE(e.card);
        const QString card = QString::fromUtf8(e.card);
        EXPECT_EQ(Code39::symbol(card, false), QString::fromUtf8(e.symbol));
        EXPECT_EQ(Code39::symbol(card, true), QString::fromUtf8(e.checkedSymbol));
        EXPECT_EQ(Code39::reading(card, true), QString::fromUtf8(e.reading));
        EXPECT_EQ(Code39::readsBack(card), e.readsBack);
    }
}

TEST(Code39Test, EveryCharacterHasItsValueAndOthersNone)
{
    const QString set = Code39::characterSet();
    ASSERT_EQ(set.size(), 43);
    for (qsizetype i = 0; i < set.size(); ++i) {
        EXPECT_EQ(Code39::value(set.at(i)), i) << QString(set.at(i)).toStdString();
    }
    EXPECT_EQ(Code39::value(u'_'), Code39::value(u'$'));
    for (const QChar c : QStringLiteral("*#a_é卡\t")) {
        if (c != u'_') {
            EXPECT_EQ(Code39::value(c), -1) << QString(c).toStdString();
        }
    }
}

// Widths in modules, read off the standard's patterns: narrow bar 1, narrow
// space 2, wide 4, a gap of 2 after every character.
TEST(Code39Test, BarsFollowThePatternsAndTheModuleWidths)
{
    const QList<Code39::Bar> star = {{0, 1}, {5, 1}, {8, 4}, {14, 4}, {20, 1}}; // n W n n W n W n n
    EXPECT_EQ(Code39::bars(QStringLiteral("*")), star);
    EXPECT_EQ(Code39::modules(QStringLiteral("*")), 23);

    const QList<Code39::Bar> dollar = {{0, 1}, {5, 1}, {10, 1}, {15, 1}, {18, 1}}; // n W n W n W n n n
    EXPECT_EQ(Code39::bars(QStringLiteral("$")), dollar);
    EXPECT_EQ(Code39::bars(QStringLiteral("_")), dollar);
    EXPECT_EQ(Code39::modules(QStringLiteral("_")), 21);

    // Three of nine elements are wide: two bars and a space (23 modules), or
    // three spaces ("$", "/", "+", "%": 21 modules).
    const QString set = Code39::characterSet();
    for (const QChar c : set) {
        const QString one(c);
        const QList<Code39::Bar> bars = Code39::bars(one);
        ASSERT_EQ(bars.size(), 5) << QString(c).toStdString();
        int wideBars = 0;
        for (const Code39::Bar& bar : bars) {
            EXPECT_TRUE(bar.width == 1 || bar.width == 4) << QString(c).toStdString();
            wideBars += bar.width == 4 ? 1 : 0;
        }
        EXPECT_EQ(Code39::modules(one), wideBars == 2 ? 23 : 21) << QString(c).toStdString();
        EXPECT_TRUE(wideBars == 2 || QStringLiteral("$/+%").contains(c)) << QString(c).toStdString();
    }

    // A symbol is its characters one after the other.
    const QList<Code39::Bar> two = Code39::bars(QStringLiteral("**"));
    ASSERT_EQ(two.size(), 10);
    EXPECT_EQ(two.mid(5).constFirst(), (Code39::Bar{23, 1}));
    EXPECT_EQ(Code39::modules(QStringLiteral("*C080*")), 6 * 23);
}
