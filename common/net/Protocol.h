// The vocabulary Server and the Clients speak inside the envelope: the
// announcements, the commands Server sends and the replies a Client gives,
// the one-line requests a Client broadcasts, the session modes and Server's
// session types. Server, Client, the room simulator and the tests build and
// read these lines here and nowhere else.
//
//   commands      "VarNet", the command line, its argument lines
//   replies       "VarNet", the reply line, its data lines
//   requests      one line in a broadcast: "up1PC42~secret", "down", "??", …
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace brenvik::Protocol {

// Broadcasts that are neither commands nor requests.
QString startNow();      // "StartNow": a program joins the room
QString endNow();        // "EndNow": it leaves
QString statusPoll();    // "命令：返回状态": every Client answers with its state
QString rollCall();      // "快快返回你们的状态和位置.。"
QString anotherServer(); // "又一个服务器版本进来了。": a Server has started

// The mode a Client's session runs in: what its start menu allows.
enum class SessionMode
{
    Game,    // "game": ordinary use
    Net,     // "net": the internet entries too
    NoLimit, // "nolim": no restriction
};
QString modeText(SessionMode mode);
std::optional<SessionMode> parseMode(const QString& text);
// A Client's mode while no session runs.
QString notStartedMode(); // "没开始"

// The type of a session on a row of Server's computer list.
enum class SessionType
{
    Game,      // "普通"
    Net,       // "上网"
    NoLimit,   // "无限制"
    Overnight, // "通宵": a fixed fee instead of a time fee
};
QString sessionTypeText(SessionType type);
std::optional<SessionType> parseSessionType(const QString& text);
// The mode a Client is told for a session of this type.
SessionMode modeFor(SessionType type);
// The types whose session the counter may change ("修改机时").
bool changeable(SessionType type);
// The mode digit of a member's log-on at a Client: "1" 上网, "2" 普通,
// "3" 无限制; nothing for any other text.
std::optional<SessionType> logOnType(const QString& digit);
QString logOnDigit(SessionType type);

// The first line after the tag of a command from Server.
enum class Command
{
    NewMessage,         // "命令：新消息!!", lines: the message (also a Client's message to the operator)
    Rename,             // "命令：修改选定计算机名称!!", line: the new name
    ShowGames,          // "clgame", line: "true" or anything else
    EndSession,         // "命令：立刻下机"
    StartSession,       // "命令：上机了", line: the mode
    ReportResources,    // "命令：返回资源情况!!"
    Volume,             // "vol", line: 0 … 65535
    Notice,             // "error", lines: the text
    ReportSystem,       // "命令：返回系统信息!!"
    SetTime,            // "命令：设置时间!!", line: date and time
    ListTasks,          // "命令：返回任务列表!!"
    EndStartedPrograms, // "cloall"
    Lock,               // "命令：将计算机锁定!!"
    Unlock,             // "命令：将计算机解除锁定!!"
    EndTask,            // "命令：结束指定任务!!", lines: the task's name, its index
    Run,                // "cmd", line: a program, document or address
    Restart,            // "命令：重启计算机!!"
    ShutDown,           // "命令：关闭计算机!!"
    StorePasswords,     // "cpass", lines: six password hashes
    Update,             // "update", lines: the source folder, file names
    CleanUp,            // "cldi", line: "1" … "5"
    BootTime,           // "命令：返回开机时间!!" (a Client does not act on it)
    ChangePrice,        // "命令：修改选定计算机的价格!!" (a Client does not act on it)
};
QString commandText(Command command);
std::optional<Command> parseCommand(const QString& text);
// A command whose lines carry a secret: Server seals it with the target PC's
// own key, and a Client takes it under no other.
bool carriesSecret(Command command);

// The first line after the tag of a Client's reply.
enum class Reply
{
    Status,    // "执行：返回状态!!", line: lockedText() or normalText()
    Resources, // "执行：返回资源情况!!", the report
    System,    // "执行：返回系统信息!!", the report
    TaskList,  // "执行：返回任务列表!!", one line a process
    EndTask,   // "执行：结束指定任务!!", the result line
    Short,     // "回复!!", a text
    RollCall,  // "执行：返回结果!!", the name, the state
    Message,   // "命令：新消息!!", the message to the operator
};
QString replyText(Reply reply);
std::optional<Reply> parseReply(const QString& text);
QString lockedText(); // "锁定"
QString normalText(); // "正常"

// The lines of a command or reply body after the tag: the first line and
// the arguments. The envelope puts the tag in front (Envelope::commandTag()).
QStringList commandLines(Command command, const QStringList& arguments = {});
QStringList replyLines(Reply reply, const QStringList& data = {});
// "命令：上机了" with the mode line.
QStringList startSession(SessionMode mode);
// A notice for the Client's user: "error" and the text's lines.
QStringList notice(const QString& text);

// What a command or reply body says: the first line after the tag and the
// lines after it. lines[0] is the tag (not looked at).
struct Body
{
    QString head;
    QStringList rest;
};
Body readBody(const QStringList& lines);

// A Client's one-line request to Server.
struct Request
{
    enum class Kind
    {
        History,            // "上机记录" + text
        Checkout,           // "down": a member ends the session at the PC
        ChangeToInternet,   // "cton": a game session changes to the internet rate
        Bill,               // "??": the bill so far
        MemberLogOn,        // "up" + mode digit + card + "~" + password
        AnotherServer,      // "又一个服务器版本进来了。"
        SessionQuestion,    // "我在计费吗?": a starting Client asks whether its session runs
        CardPasswordChange, // "cpas" + old password + "~" + new password
    };

    Kind kind = Kind::Bill;
    QString text;        // History: the text after the prefix
    QString mode;        // MemberLogOn: the one character after "up" (empty when the request ends there)
    QString card;        // MemberLogOn
    QString password;    // MemberLogOn; CardPasswordChange: the old password, trimmed
    QString newPassword; // CardPasswordChange

    static Request history(const QString& text);
    static Request simple(Kind kind);
    static Request memberLogOn(SessionType type, const QString& card, const QString& password);
    static Request cardPasswordChange(const QString& oldPassword, const QString& newPassword);

    bool operator==(const Request&) const = default;
};
// The request's line.
QString requestText(const Request& request);
// Reads a broadcast body as a request: blanks and control characters at
// both ends are dropped first. Nothing for a body that is no request.
std::optional<Request> parseRequest(const QString& body);
// The history lines a Client reports ("上机记录" requests), prefix included.
QString historyPrefix(); // "上机记录"

// Text that arrived from the network, made safe to write into a line of a
// file or of the console: every control character (line breaks and tabs
// included) becomes a blank, so that one text never splits into two lines.
QString oneLine(const QString& text);

} // namespace brenvik::Protocol
