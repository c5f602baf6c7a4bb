#include "common/AnsiText.h"

#include <gtest/gtest.h>

using brenvik::AnsiText;

namespace {

TEST(AnsiText, EncodesChineseAsTwoBytesAndRoundTrips)
{
    const QString text = QStringLiteral("物品A，上机");
    const QByteArray bytes = AnsiText::encode(text);
    EXPECT_EQ(bytes.size(), 11);
    EXPECT_EQ(bytes.left(4), QByteArray::fromHex("ceefc6b7")); // 物品 in GBK
    EXPECT_EQ(AnsiText::decode(bytes), text);
    EXPECT_EQ(AnsiText::byteLength(text), 11);
    EXPECT_TRUE(AnsiText::isValid(bytes));
    // Characters outside GBK still survive: GB18030 covers all of Unicode.
    const QString rare = QStringLiteral("😀€");
    EXPECT_EQ(AnsiText::decode(AnsiText::encode(rare)), rare);
}

TEST(AnsiText, BrokenBytesDecodeWithoutFailing)
{
    const QByteArray broken = QByteArray("ab") + char(0x81);
    EXPECT_FALSE(AnsiText::isValid(broken));
    EXPECT_TRUE(AnsiText::decode(broken).startsWith(QStringLiteral("ab")));
}

TEST(AnsiText, PadsColumnsByBytes)
{
    struct Case
    {
        const char* text;
        int width;
        int blanks;
    };
    const Case cases[] = {
        {"物品", 20, 17},        // 4 bytes: 20 − 4 + 1
        {"123456789012", 10, 0}, // longer than the column: unchanged
        {"12345678901", 10, 0},  // one byte over: unchanged
        {"1234567890", 10, 1},   // exactly the width: the separating blank
        {"", 4, 5},
        {"单价", 4, 1},
        {"发生时间", 10, 3},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const QString padded = AnsiText::pad(text, c.width);
        EXPECT_EQ(padded, text + QString(c.blanks, u' ')) << c.text << " at " << c.width;
    }
}

} // namespace
