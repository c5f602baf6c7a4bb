/*
 * Tests Protocol's text forms: commands, replies, session types and modes, client requests, and
 * oneLine cleaning. Most tests are round trips, where a value written as text must parse back to
 * itself. A few also fix the exact text or show which spellings are rejected.
 */
#include "common/net/Protocol.h"

#include <gtest/gtest.h>

using namespace brenvik;
using namespace brenvik::Protocol;

namespace {

QString s(const char16_t* text)
{
    // The cases store UTF-16 literals so that Chinese text needs no encoding step; s turns them
    // into QString.
    return QString::fromUtf16(text);
}

TEST(Protocol, EveryCommandAndReplyReadsBackAsItself)
{
    // These loops assume the enumerators run contiguously from 0 up to ChangePrice and Message.
    // One added after those is not covered.
    for (int i = 0; i <= static_cast<int>(Command::ChangePrice); ++i) {
        const auto command = static_cast<Command>(i);
        ASSERT_FALSE(commandText(command).isEmpty()) << i;
        EXPECT_EQ(parseCommand(commandText(command)), command) << commandText(command).toStdString();
    }
    for (int i = 0; i <= static_cast<int>(Reply::Message); ++i) {
        const auto reply = static_cast<Reply>(i);
        EXPECT_EQ(parseReply(replyText(reply)), reply) << replyText(reply).toStdString();
    }
    // Compared exactly: no other spelling is a command.
    EXPECT_FALSE(parseCommand(QStringLiteral("CLGAME")));
    // A trailing space makes a command unknown, whereas request bodies are trimmed (the "
    // down\r\n" case below).
    EXPECT_FALSE(parseCommand(s(u"命令：上机了 ")));
    EXPECT_EQ(startSession(SessionMode::Net), (QStringList{s(u"命令：上机了"), QStringLiteral("net")}));
    EXPECT_EQ(notice(QStringLiteral("x")), (QStringList{QStringLiteral("error"), QStringLiteral("x")}));
}

TEST(Protocol, SessionTypesAndTheModesTheirClientsAreTold)
{
    struct Case
    {
        const char16_t* type;
        SessionMode mode;
        bool changeable;
    };
    // Two types lead to the NoLimit mode, and only the last of them cannot be changed.
    const Case cases[] = {
        {u"普通", SessionMode::Game, true},
        {u"上网", SessionMode::Net, true},
        {u"无限制", SessionMode::NoLimit, true},
        {u"通宵", SessionMode::NoLimit, false},
    };
    for (const Case& c : cases) {
        const std::optional<SessionType> type = parseSessionType(s(c.type));
        ASSERT_TRUE(type) << QString::fromUtf16(c.type).toStdString();
        EXPECT_EQ(sessionTypeText(*type), s(c.type));
        EXPECT_EQ(modeFor(*type), c.mode);
        EXPECT_EQ(changeable(*type), c.changeable);
    }
    // A type nobody wrote is no type: nobody is told "nolim" for it.
    EXPECT_FALSE(parseSessionType(QString()));
    EXPECT_FALSE(parseSessionType(s(u"包月")));
    for (const QString& mode : {QStringLiteral("game"), QStringLiteral("net"), QStringLiteral("nolim")}) {
        EXPECT_EQ(modeText(*parseMode(mode)), mode);
    }
    EXPECT_FALSE(parseMode(s(u"没开始")));
    EXPECT_FALSE(parseMode(QStringLiteral("NET")));

    EXPECT_EQ(logOnType(QStringLiteral("1")), SessionType::Net);
    EXPECT_EQ(logOnType(QStringLiteral("2")), SessionType::Game);
    EXPECT_EQ(logOnType(QStringLiteral("3")), SessionType::NoLimit);
    // Only the single digits 1 to 3 name a type; "0", "4", empty and "12" give nothing.
    for (const QString& digit : {QStringLiteral("0"), QStringLiteral("4"), QString(), QStringLiteral("12")}) {
        EXPECT_FALSE(logOnType(digit)) << digit.toStdString();
    }
}

TEST(Protocol, RequestsAreReadAsTheClientsWroteThem)
{
    using Kind = Request::Kind;
    struct Case
    {
        const char16_t* body;
        std::optional<Request> expected;
    };
    Request logOn = Request::memberLogOn(SessionType::Net, QStringLiteral("M0042"), QStringLiteral("pa~ss"));
    logOn.password = QStringLiteral("pa~ss");
    Request noTilde;
    noTilde.kind = Kind::MemberLogOn;
    noTilde.mode = QStringLiteral("2");
    noTilde.card = QStringLiteral("M7");
    Request bare;
    bare.kind = Kind::MemberLogOn;
    // In "up1M0042~pa~ss" the digit is the type and the card runs to the first tilde; the rest,
    // later tildes included, is the password. Without a tilde everything after the digit is the
    // card, and a bare "up" sets only the kind. In "cpas" each field loses its surrounding spaces,
    // and "downs" is not Checkout.
    const Case cases[] = {
        {u"上机记录使用\"IE\"", Request::history(s(u"使用\"IE\""))},
        {u"  down\r\n", Request::simple(Kind::Checkout)},
        {u"cton", Request::simple(Kind::ChangeToInternet)},
        {u"??", Request::simple(Kind::Bill)},
        {u"我在计费吗?", Request::simple(Kind::SessionQuestion)},
        {u"又一个服务器版本进来了。", Request::simple(Kind::AnotherServer)},
        {u"up1M0042~pa~ss", logOn},
        {u"up2M7", noTilde},
        {u"up", bare},
        {u"cpas old ~new ", Request::cardPasswordChange(QStringLiteral("old"), QStringLiteral("new"))},
        {u"downs", std::nullopt},
        {u"", std::nullopt},
        {u"StartNow", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseRequest(s(c.body)), c.expected) << QString::fromUtf16(c.body).toStdString();
    }
}

TEST(Protocol, EveryRequestWrittenIsReadBack)
{
    using Kind = Request::Kind;
    const Request requests[] = {
        Request::history(s(u"客户端锁定计算机")),
        Request::simple(Kind::Checkout),
        Request::simple(Kind::ChangeToInternet),
        Request::simple(Kind::Bill),
        Request::simple(Kind::AnotherServer),
        Request::simple(Kind::SessionQuestion),
        Request::memberLogOn(SessionType::Game, QStringLiteral("M0042"), QStringLiteral("1234")),
        Request::cardPasswordChange(QStringLiteral("1234"), QStringLiteral("5678")),
    };
    for (const Request& request : requests) {
        EXPECT_EQ(parseRequest(requestText(request)), request) << requestText(request).toStdString();
    }
    // NoLimit is written as digit 3, the same digit logOnType reads back.
    EXPECT_EQ(requestText(Request::memberLogOn(SessionType::NoLimit, QStringLiteral("C1"), QStringLiteral("p"))),
              QStringLiteral("up3C1~p"));
}

TEST(Protocol, NetworkTextNeverSplitsALine)
{
    // CR, LF, tab, ESC, DEL and U+2028 each become one space, so "\r\n" turns into two spaces and
    // an escape sequence loses only its ESC. Non-ASCII letters are kept, and no value can start a
    // new line of the message.
    EXPECT_EQ(oneLine(s(u"M42\r\n2026-01-01 PC09 伪造")), s(u"M42  2026-01-01 PC09 伪造"));
    EXPECT_EQ(oneLine(QStringLiteral("a\tb\x1b[2Jc\x7f")), QStringLiteral("a b [2Jc "));
    EXPECT_EQ(oneLine(s(u"x\u2028y")), QStringLiteral("x y"));
    EXPECT_EQ(oneLine(s(u"普通 text")), s(u"普通 text"));
}

} // namespace
