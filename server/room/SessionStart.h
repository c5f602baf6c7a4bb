// Opening, changing and resending billed sessions on rows of the computer
// list, without any window: the start dialog (TfrmStart) collects what the
// operator typed and hands it here.
//
//   SessionStart sessions(computers, settings, clock, room);
//   sessions.start(rows, fields)     every named row gets the session; the
//                                    states are saved, then each computer is
//                                    told "命令：上机了" + mode
//   sessions.change(row, fields)     the running session gets new fields and
//                                    prices; start time and stamp stay
//   SessionStart::resend(row, room)  tells the computer again ("重新开通")
//
// room (RoomServices, Server's core) sends the commands and keeps the state
// file. Every change is saved before the computer hears of it, so that a
// Server that stops a moment later never loses a session its PC runs.
//
// Prices: the session captures the hourly prices of its type at the moment
// it starts or changes, as rateSpec "start1,price1,start2,price2,start3,price3"
// (starts in minutes after midnight, prices as money text), member prices
// when the session has a card. Later changes of the settings do not touch it.
#pragma once

#include "common/net/Protocol.h"
#include "server/room/ComputerEntry.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace brenvik {

class Clock;
class ComputerList;
class RoomServices;
struct RateTable;
struct ServerSettings;

// What the operator chose for a session: the texts as typed.
struct SessionFields
{
    QString deposit;      // deposit
    QString limitMinutes; // limitMinutes
    QString cardId;       // cardId: empty for a cash customer
    QString sessionType;  // "普通", "上网" or "无限制"
    QString memo;         // memo

    bool operator==(const SessionFields&) const = default;
};

class SessionStart
{
public:
    // The three session types the counter opens.
    static QString gameType() { return Protocol::sessionTypeText(Protocol::SessionType::Game); }
    static QString netType() { return Protocol::sessionTypeText(Protocol::SessionType::Net); }
    static QString noLimitType() { return Protocol::sessionTypeText(Protocol::SessionType::NoLimit); }
    // startStamp for a session starting at `now`: the day count, "%8.8f".
    static QString stampText(const QDateTime& now);
    // True for the types whose session the change dialog may edit.
    static bool changeableType(const QString& sessionType);
    // The prices for a type: member or cash, game prices for "普通" and
    // internet prices for the others.
    static QString rateSpec(const RateTable& rates, const QString& sessionType, bool member);
    // A time limit typed in hours as whole minutes, halves to even; nothing
    // for a text that is not a number.
    static std::optional<qint64> limitMinutes(const QString& hours);

    SessionStart(ComputerList& computers, const ServerSettings& settings, const Clock& clock, RoomServices& room);

    // The first of the named rows (in list order) that has a session, or null.
    const ComputerEntry* firstBusy(const QStringList& rows) const;

    struct Outcome
    {
        int started = 0; // rows that got the session
        QString busy;    // the first named row that already has a session
    };
    // Opens the session on every named row, in list order, all with the same
    // start; names without a row are skipped. When one of them already has
    // a session (a member may have logged on at it meanwhile) nothing
    // changes and Outcome::busy names it. Saves the states when a row started.
    Outcome start(const QStringList& rows, const SessionFields& fields);

    // Changes the running session of a row: the fields, and the prices for
    // its (possibly new) card and type, then tells the computer its mode and
    // saves. False (nothing done) when the row is gone or has no session.
    bool change(const QString& row, const SessionFields& fields);

    // Sends the row's session to its computer again; the row does not change.
    // A row whose type cannot be read is told nothing: its PC stays locked
    // rather than run without restriction.
    static void resend(const ComputerEntry& row, RoomServices& room);
    // The same by name; false when there is no such row with a session.
    bool resend(const QString& row) const;

private:
    void apply(ComputerEntry& row, const SessionFields& fields) const;
    void tell(const ComputerEntry& row) const;

    ComputerList& m_computers;
    const ServerSettings& m_settings;
    const Clock& m_clock;
    RoomServices& m_room;
};

} // namespace brenvik
