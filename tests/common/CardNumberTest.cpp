/*
 * Checks card-number comparison and the two-way mapping between settlement kinds and their texts.
 * Each case row holds the expected result of the exact comparison and of the case-ignoring one, so
 * a single loop drives both calls. The settlement test shows that only the exact card text maps
 * back to Card, and every other text, whether empty, English or padded, falls back to Cash.
 */
#include "common/CardNumber.h"

#include <gtest/gtest.h>

using namespace brenvik;

namespace {

TEST(CardNumber, MatchesExactlyUnlessTheCallerAsksOtherwise)
{
    struct Case
    {
        const char* a;
        const char* b;
        bool exact;
        bool ignoringCase;
    };
    const Case cases[] = {
        {"A001", "A001", true, true}, {"A001", "a001", false, true},    {"A001", "A001 ", false, false},
        {"", "", true, true},         {"会员01", "会员01", true, true},
    };
    for (const auto& c : cases) {
        const QString a = QString::fromUtf8(c.a);
        const QString b = QString::fromUtf8(c.b);
        EXPECT_EQ(CardNumber::sameCard(a, b), c.exact) << c.a << " / " << c.b;
        EXPECT_EQ(CardNumber::sameCardIgnoringCase(a, b), c.ignoringCase) << c.a << " / " << c.b;
    }
    // A null string counts as no member, while the text "0" counts as one, so a number that looks
    // like zero is still a card.
    EXPECT_FALSE(CardNumber::isMember(QString()));
    EXPECT_TRUE(CardNumber::isMember(QStringLiteral("0")));
}

TEST(CardNumber, SettlementTexts)
{
    EXPECT_EQ(settlementText(Settlement::Card), QStringLiteral("刷卡"));
    EXPECT_EQ(settlementText(Settlement::Cash), QStringLiteral("现金"));
    EXPECT_EQ(settlementFromText(QStringLiteral("刷卡")), Settlement::Card);
    // A trailing blank is enough to lose the match, so the text is compared as given and not
    // trimmed.
    for (const char* other : {"现金", "", "cash", "刷卡 "}) {
        EXPECT_EQ(settlementFromText(QString::fromUtf8(other)), Settlement::Cash) << other;
    }
}

} // namespace
