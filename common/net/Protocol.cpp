/*
 * Maps each protocol enum to its fixed wire text and back through small constant pair tables, and
 * builds and reads command, reply and request lines from them. Both directions go through textOf
 * and valueOf, which scan a table front to back. A value missing from its table yields an empty
 * string, and a text missing from it yields nothing. Requests are read by trying the history
 * prefix, then the exact simple texts, then the log-on and password-change prefixes, in that
 * order.
 */
#include "common/net/Protocol.h"

#include <array>
#include <tuple>
#include <utility>

namespace brenvik::Protocol {

namespace {

// Returns the text of the first pair whose value matches, or an empty QString when the table lacks
// the value. For example, logOnDigit(SessionType::Overnight) is empty because LogOnDigits has no
// Overnight entry.
template <typename Enum, size_t N>
QString textOf(const std::array<std::pair<Enum, const char16_t*>, N>& table, Enum value)
{
    for (const auto& [entry, text] : table) {
        if (entry == value) {
            return QString::fromUtf16(text);
        }
    }
    return {};
}

// Compares the whole text exactly and case-sensitively, with no trimming, so " down" or "Down"
// finds nothing here. Command::NewMessage and Reply::Message share one text, but each sits in its
// own table, so parseCommand and parseReply both resolve it.
template <typename Enum, size_t N>
std::optional<Enum> valueOf(const std::array<std::pair<Enum, const char16_t*>, N>& table, const QString& text)
{
    for (const auto& [entry, name] : table) {
        if (text == QStringView(name)) {
            return entry;
        }
    }
    return std::nullopt;
}

constexpr std::array<std::pair<SessionMode, const char16_t*>, 3> Modes{{
    {SessionMode::Game, u"game"},
    {SessionMode::Net, u"net"},
    {SessionMode::NoLimit, u"nolim"},
}};

constexpr std::array<std::pair<SessionType, const char16_t*>, 4> SessionTypes{{
    {SessionType::Game, u"普通"},
    {SessionType::Net, u"上网"},
    {SessionType::NoLimit, u"无限制"},
    {SessionType::Overnight, u"通宵"},
}};

// The digits do not follow the enum order, and Overnight has no digit. A member log-on built for
// it therefore carries an empty mode.
constexpr std::array<std::pair<SessionType, const char16_t*>, 3> LogOnDigits{{
    {SessionType::Net, u"1"},
    {SessionType::Game, u"2"},
    {SessionType::NoLimit, u"3"},
}};

constexpr std::array<std::pair<Command, const char16_t*>, 23> Commands{{
    {Command::NewMessage, u"命令：新消息!!"},
    {Command::Rename, u"命令：修改选定计算机名称!!"},
    {Command::ShowGames, u"clgame"},
    {Command::EndSession, u"命令：立刻下机"},
    {Command::StartSession, u"命令：上机了"},
    {Command::ReportResources, u"命令：返回资源情况!!"},
    {Command::Volume, u"vol"},
    {Command::Notice, u"error"},
    {Command::ReportSystem, u"命令：返回系统信息!!"},
    {Command::SetTime, u"命令：设置时间!!"},
    {Command::ListTasks, u"命令：返回任务列表!!"},
    {Command::EndStartedPrograms, u"cloall"},
    {Command::Lock, u"命令：将计算机锁定!!"},
    {Command::Unlock, u"命令：将计算机解除锁定!!"},
    {Command::EndTask, u"命令：结束指定任务!!"},
    {Command::Run, u"cmd"},
    {Command::Restart, u"命令：重启计算机!!"},
    {Command::ShutDown, u"命令：关闭计算机!!"},
    {Command::StorePasswords, u"cpass"},
    {Command::Update, u"update"},
    {Command::CleanUp, u"cldi"},
    {Command::BootTime, u"命令：返回开机时间!!"},
    {Command::ChangePrice, u"命令：修改选定计算机的价格!!"},
}};

constexpr std::array<std::pair<Reply, const char16_t*>, 8> Replies{{
    {Reply::Status, u"执行：返回状态!!"},
    {Reply::Resources, u"执行：返回资源情况!!"},
    {Reply::System, u"执行：返回系统信息!!"},
    {Reply::TaskList, u"执行：返回任务列表!!"},
    {Reply::EndTask, u"执行：结束指定任务!!"},
    {Reply::Short, u"回复!!"},
    {Reply::RollCall, u"执行：返回结果!!"},
    {Reply::Message, u"命令：新消息!!"},
}};

// Only the fixed-text requests live here; the history, log-on and password-change kinds carry
// variable parts and are built and read by prefix instead.
constexpr std::array<std::pair<Request::Kind, const char16_t*>, 5> SimpleRequests{{
    {Request::Kind::Checkout, u"down"},
    {Request::Kind::ChangeToInternet, u"cton"},
    {Request::Kind::Bill, u"??"},
    {Request::Kind::AnotherServer, u"又一个服务器版本进来了。"},
    {Request::Kind::SessionQuestion, u"我在计费吗?"},
}};

const QString LogOnPrefix = QStringLiteral("up");
const QString PasswordChangePrefix = QStringLiteral("cpas");

// Blanks and control characters off both ends.
QString trimmedRequest(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    // Every code unit up to U+0020 counts as blank, so tab, CR, LF and NUL are stripped, while
    // characters above it, such as a non-breaking space, stay. For example, "\r\n down \0" becomes
    // "down".
    while (start < end && text.at(start).unicode() <= u' ') {
        ++start;
    }
    while (end > start && text.at(end - 1).unicode() <= u' ') {
        --end;
    }
    return text.mid(start, end - start);
}

// "before~after": the text up to the first "~" and everything after it.
std::pair<QString, QString> splitAtTilde(const QString& text)
{
    // Only the first tilde splits, so later tildes stay in the second part. With no tilde, the
    // whole text is the first part and the second is empty.
    const qsizetype tilde = text.indexOf(u'~');
    return tilde < 0 ? std::pair{text, QString()} : std::pair{text.left(tilde), text.mid(tilde + 1)};
}

} // namespace

QString startNow()
{
    return QStringLiteral("StartNow");
}

QString endNow()
{
    return QStringLiteral("EndNow");
}

QString statusPoll()
{
    return QStringLiteral("命令：返回状态");
}

QString rollCall()
{
    return QStringLiteral("快快返回你们的状态和位置.。");
}

QString anotherServer()
{
    return textOf(SimpleRequests, Request::Kind::AnotherServer);
}

QString modeText(SessionMode mode)
{
    return textOf(Modes, mode);
}

std::optional<SessionMode> parseMode(const QString& text)
{
    return valueOf(Modes, text);
}

QString notStartedMode()
{
    return QStringLiteral("没开始");
}

QString sessionTypeText(SessionType type)
{
    return textOf(SessionTypes, type);
}

std::optional<SessionType> parseSessionType(const QString& text)
{
    return valueOf(SessionTypes, text);
}

// Overnight falls through to the same NoLimit mode as a NoLimit session.
SessionMode modeFor(SessionType type)
{
    switch (type) {
    case SessionType::Game:
        return SessionMode::Game;
    case SessionType::Net:
        return SessionMode::Net;
    case SessionType::NoLimit:
    case SessionType::Overnight:
        break;
    }
    return SessionMode::NoLimit;
}

bool changeable(SessionType type)
{
    return type != SessionType::Overnight;
}

std::optional<SessionType> logOnType(const QString& digit)
{
    return valueOf(LogOnDigits, digit);
}

QString logOnDigit(SessionType type)
{
    return textOf(LogOnDigits, type);
}

QString commandText(Command command)
{
    return textOf(Commands, command);
}

std::optional<Command> parseCommand(const QString& text)
{
    return valueOf(Commands, text);
}

bool carriesSecret(Command command)
{
    return command == Command::StorePasswords;
}

QString replyText(Reply reply)
{
    return textOf(Replies, reply);
}

std::optional<Reply> parseReply(const QString& text)
{
    return valueOf(Replies, text);
}

QString lockedText()
{
    return QStringLiteral("锁定");
}

QString normalText()
{
    return QStringLiteral("正常");
}

QStringList commandLines(Command command, const QStringList& arguments)
{
    return QStringList{commandText(command)} + arguments;
}

QStringList replyLines(Reply reply, const QStringList& data)
{
    return QStringList{replyText(reply)} + data;
}

QStringList startSession(SessionMode mode)
{
    return commandLines(Command::StartSession, {modeText(mode)});
}

QStringList notice(const QString& text)
{
    return commandLines(Command::Notice, {text});
}

Body readBody(const QStringList& lines)
{
    // With fewer than two lines, head and rest are both empty; with exactly two, rest is an empty
    // list.
    return lines.size() < 2 ? Body{} : Body{lines.at(1), lines.mid(2)};
}

Request Request::history(const QString& text)
{
    Request request;
    request.kind = Kind::History;
    request.text = text;
    return request;
}

Request Request::simple(Kind kind)
{
    Request request;
    request.kind = kind;
    return request;
}

Request Request::memberLogOn(SessionType type, const QString& card, const QString& password)
{
    Request request;
    request.kind = Kind::MemberLogOn;
    request.mode = logOnDigit(type);
    request.card = card;
    request.password = password;
    return request;
}

Request Request::cardPasswordChange(const QString& oldPassword, const QString& newPassword)
{
    Request request;
    request.kind = Kind::CardPasswordChange;
    request.password = oldPassword;
    request.newPassword = newPassword;
    return request;
}

QString historyPrefix()
{
    return QStringLiteral("上机记录");
}

QString requestText(const Request& request)
{
    switch (request.kind) {
    case Request::Kind::History:
        return historyPrefix() + request.text;
    case Request::Kind::MemberLogOn:
        // Mode and card are joined with no separator, and the reader takes exactly one character
        // after "up" as the mode. For example, mode "1", card "PC42" and password "secret" give
        // "up1PC42~secret", which reads back as the same three fields only while the card holds no
        // "~".
        return LogOnPrefix + request.mode + request.card + u'~' + request.password;
    case Request::Kind::CardPasswordChange:
        return PasswordChangePrefix + request.password + u'~' + request.newPassword;
    case Request::Kind::Checkout:
    case Request::Kind::ChangeToInternet:
    case Request::Kind::Bill:
    case Request::Kind::AnotherServer:
    case Request::Kind::SessionQuestion:
        break;
    }
    return textOf(SimpleRequests, request.kind);
}

std::optional<Request> parseRequest(const QString& rawBody)
{
    const QString body = trimmedRequest(rawBody);
    // Tested first, so a history text that happens to begin like another request is still read as
    // history.
    if (body.startsWith(historyPrefix())) {
        return Request::history(body.mid(historyPrefix().size()));
    }
    if (const std::optional<Request::Kind> kind = valueOf(SimpleRequests, body)) {
        return Request::simple(*kind);
    }
    if (body.startsWith(LogOnPrefix)) {
        Request request;
        request.kind = Request::Kind::MemberLogOn;
        // Gives an empty mode when the body is exactly "up". The card and password then both come
        // out empty.
        request.mode = body.mid(LogOnPrefix.size(), 1);
        std::tie(request.card, request.password) = splitAtTilde(body.mid(LogOnPrefix.size() + 1));
        return request;
    }
    if (body.startsWith(PasswordChangePrefix)) {
        const auto [oldPassword, newPassword] = splitAtTilde(body.mid(PasswordChangePrefix.size()));
        // Only the old password is trimmed here. The new one keeps inner blanks and loses only
        // what trimmedRequest already cut from the end of the whole body.
        return Request::cardPasswordChange(oldPassword.trimmed(), newPassword);
    }
    return std::nullopt;
}

QString oneLine(const QString& text)
{
    QString line = text;
    for (QChar& c : line) {
        // Other_Control covers the C0 and C1 controls, including tab, CR and LF. The Unicode line
        // and paragraph separators belong to other categories, so they are named separately. Each
        // character is replaced one for one, so the length never changes.
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
            c = u' ';
        }
    }
    return line;
}

} // namespace brenvik::Protocol
