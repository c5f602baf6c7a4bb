/*
 * Checks Envelope's line handling: splitLines treating CRLF, a lone CR or a lone LF each as one
 * break, broadcastText and addressedText framing their parts with CRLF and a "B" or "M" kind line,
 * and decode stopping at a byte length and, when asked, at the first NUL. Each case pairs an input
 * with its expected output.
 */
#include "common/net/Envelope.h"

#include "common/AnsiText.h"

#include <gtest/gtest.h>

using namespace brenvik;

TEST(Envelope, LinesEndAtCrLfLoneCrOrLoneLf)
{
    struct Case
    {
        QString text;
        QStringList lines;
    };
    // A final break adds no empty last line ("a\r\nb\r\n" gives two lines), but an empty line
    // before it survives ("a\r\n\r\n" gives "a" and ""). Empty text gives no lines at all.
    const Case cases[] = {
        {QString(), {}},
        {QStringLiteral("a"), {QStringLiteral("a")}},
        {QStringLiteral("a\r\nb"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("a\r\nb\r\n"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("a\rb\nc"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}},
        // LF then CR: two breaks, an empty line between.
        {QStringLiteral("a\n\rb"), {QStringLiteral("a"), QString(), QStringLiteral("b")}},
        {QStringLiteral("a\r\n\r\n"), {QStringLiteral("a"), QString()}},
        {QStringLiteral("\r\nx"), {QString(), QStringLiteral("x")}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Envelope::splitLines(c.text), c.lines) << c.text.toStdString();
    }
}

TEST(Envelope, BuildsBothKinds)
{
    EXPECT_EQ(Envelope::broadcastText(QStringLiteral("PC01"), QStringLiteral("StartNow")),
              QStringLiteral("PC01\r\nB\r\nStartNow"));
    const QString body =
        Envelope::joinLines({QStringLiteral("VarNet"), QStringLiteral("命令：上机了"), QStringLiteral("net")});
    // joinLines ends every line with CRLF, the last one included, so addressedText can append the
    // body unchanged after its three header lines.
    EXPECT_EQ(body, QStringLiteral("VarNet\r\n命令：上机了\r\nnet\r\n"));
    EXPECT_EQ(Envelope::addressedText(QStringLiteral("服务器"), QStringLiteral("PC01"), body),
              QStringLiteral("服务器\r\nM\r\nPC01\r\nVarNet\r\n命令：上机了\r\nnet\r\n"));
    // A body that begins with an empty line keeps it.
    EXPECT_EQ(Envelope::splitLines(Envelope::joinLines({QString(), QStringLiteral("x")})),
              (QStringList{QString(), QStringLiteral("x")}));
}

TEST(Envelope, DecodingStopsAtTheLengthAndOptionallyAtNul)
{
    const QByteArray bytes = AnsiText::encode(QStringLiteral("上机记录")) + QByteArray("\0tail", 5);
    EXPECT_EQ(Envelope::decode(bytes.constData(), static_cast<int>(bytes.size()), true), QStringLiteral("上机记录"));
    // Four bytes decode to two characters, so each of these characters takes two bytes in
    // AnsiText's encoding.
    EXPECT_EQ(Envelope::decode(bytes.constData(), 4, false), QStringLiteral("上机"));
    // Without the NUL stop all bytes are decoded: 4 characters, then the NUL and "tail", 5 more.
    EXPECT_EQ(Envelope::decode(bytes.constData(), static_cast<int>(bytes.size()), false).size(), 4 + 5);
    EXPECT_TRUE(Envelope::decode(nullptr, 5, true).isEmpty());
    EXPECT_TRUE(Envelope::decode(bytes.constData(), 0, true).isEmpty());
}
