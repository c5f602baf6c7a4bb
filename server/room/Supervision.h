// The supervision of the running sessions, every 30 seconds: the columns
// "用时" and "费用" of each running row, the member cards and the time
// limits. A card that runs out or a limit that is reached ends the session
// (Checkout); five minutes before, and every five minutes, the user is
// warned when "拦截所有消息" is on.
//
//   Supervision supervision({computers, settings, payOff, clock, room, cards, checkout, dataFolder});
//   supervision.tick();
//
// Minutes count whole days: a card with 1,500 minutes runs out on the second
// day too. The cards of all running member sessions are read in one go; when
// the data source cannot answer, no card ends a session on that tick. A row
// whose checkout dialog is open is shown but never settled. A warning goes
// out once in its minute, however often the tick comes.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace brenvik {

class Checkout;
class Clock;
class ComputerList;
class MemberCard;
class RoomServices;
struct ServerSettings;

class Supervision
{
public:
    struct Context
    {
        ComputerList& computers;
        const ServerSettings& settings;
        const QStringList& payOffComputers;
        const Clock& clock;
        RoomServices& room;
        MemberCard& cards;
        Checkout& checkout;
        QString dataFolder;
    };

    // A card status that may run below zero.
    static QString overdraftStatus() { return QStringLiteral("能透支"); }
    static QString lowBalanceText();
    static QString limitWarningText();
    // "用时" of a session of so many minutes: "25:7".
    static QString usedTimeText(qint64 minutes);

    explicit Supervision(Context context);

    void tick();

private:
    struct Warned
    {
        QString startStamp;
        qint64 card = -1;  // the minute the low-card warning went out
        qint64 limit = -1; // the minute the time-limit warning went out
    };

    void warn(const QString& computer, const QString& text);

    Context m_context;
    QHash<QString, Warned> m_warned;
    bool m_cardsUnreadable = false;
};

} // namespace brenvik
