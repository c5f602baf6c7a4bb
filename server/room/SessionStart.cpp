/*
 * Starts, changes and re-announces sessions on rows of the shared ComputerList. start and change
 * write the session fields into the rows, then save the state file through RoomServices, then send
 * each row its start command, so the file is written before any command goes out. Static helpers
 * build the start stamp, the rate text taken from the settings' rate table for the type and
 * membership, and a minute limit from typed hours.
 */
#include "server/room/SessionStart.h"

#include "common/Clock.h"
#include "common/DateTime.h"
#include "common/Int128.h"
#include "common/Money.h"
#include "common/net/Protocol.h"
#include "server/room/ComputerList.h"
#include "server/room/RoomServices.h"
#include "server/settings/RateTable.h"
#include "server/settings/ServerSettings.h"

#include <QSet>

#include <utility>
#include <vector>

namespace brenvik {

QString SessionStart::stampText(const QDateTime& now)
{
    return DateTime::formatDayCount(DateTime::toDayCount(now));
}

bool SessionStart::changeableType(const QString& sessionType)
{
    const std::optional<Protocol::SessionType> type = Protocol::parseSessionType(sessionType);
    return type && Protocol::changeable(*type);
}

QString SessionStart::rateSpec(const RateTable& rates, const QString& sessionType, bool member)
{
    // Any type other than gameType() is priced from the net or member table.
    const bool game = sessionType == gameType();
    const RateTable::Prices& prices =
        game ? (member ? rates.memberGameRates : rates.gameRates) : (member ? rates.memberRates : rates.netRates);
    QStringList items;
    // Each price is paired with the period start at the same index.
    for (size_t i = 0; i < prices.size(); ++i) {
        items << QString::number(rates.periodStarts.at(i)) << prices.at(i).toString();
    }
    return items.join(u',');
}

std::optional<qint64> SessionStart::limitMinutes(const QString& hours)
{
    const std::optional<Money> value = Money::parse(hours);
    if (!value) {
        return std::nullopt;
    }
    // Money's exact decimal keeps 1.5 hours at exactly 90 minutes.
    return static_cast<qint64>(divideHalfEven(static_cast<Int128>(value->count()) * 60, Money::Scale));
}

SessionStart::SessionStart(ComputerList& computers, const ServerSettings& settings, const Clock& clock,
                           RoomServices& room)
    : m_computers(computers)
    , m_settings(settings)
    , m_clock(clock)
    , m_room(room)
{}

const ComputerEntry* SessionStart::firstBusy(const QStringList& rows) const
{
    const QSet<QString> names(rows.begin(), rows.end());
    // The scan follows list order, so the busy row reported is the first running one by list
    // position, not by its position in rows.
    for (const ComputerEntry* row : m_computers.sessions()) {
        if (names.contains(row->name)) {
            return row;
        }
    }
    return nullptr;
}

SessionStart::Outcome SessionStart::start(const QStringList& rows, const SessionFields& fields)
{
    Outcome outcome;
    // One busy computer aborts the whole start before any row is changed.
    if (const ComputerEntry* busy = firstBusy(rows)) {
        outcome.busy = busy->name;
        return outcome;
    }
    const QSet<QString> names(rows.begin(), rows.end());
    std::vector<ComputerEntry*> targets;
    // Names not in the list are dropped without notice; started counts only the rows found.
    for (int i = 0; i < m_computers.count(); ++i) {
        if (names.contains(m_computers.at(i).name)) {
            targets.push_back(&m_computers.at(i));
        }
    }
    // No known computer: nothing is saved or sent, and started stays 0.
    if (targets.empty()) {
        return outcome;
    }

    // One start for all of them: the same text and the same stamp.
    const QDateTime now = m_clock.now();
    const QString startTime = DateTime::longTime(now.time());
    const QString startStamp = stampText(now);
    // The field writes do not signal on their own; touch inside the bracket makes the bracket emit
    // changed() exactly once.
    m_computers.beginUpdate();
    for (ComputerEntry* row : targets) {
        row->startTime = startTime;
        row->setStartStamp(startStamp);
        row->usedTime.clear();
        row->feeText.clear();
        apply(*row, fields);
    }
    m_computers.touch();
    m_computers.endUpdate();
    // The save result is ignored here; RoomServices has already told the operator on failure.
    m_room.SaveComputerStates();
    for (const ComputerEntry* row : targets) {
        tell(*row);
    }
    outcome.started = static_cast<int>(targets.size());
    return outcome;
}

bool SessionStart::change(const QString& row, const SessionFields& fields)
{
    ComputerEntry* entry = m_computers.find(row);
    // Only a running session can be changed. Start time and stamp are kept, so the elapsed time
    // carries on.
    if (entry == nullptr || !entry->inSession()) {
        return false;
    }
    apply(*entry, fields);
    m_computers.touch();
    m_room.SaveComputerStates();
    tell(*entry);
    return true;
}

void SessionStart::resend(const ComputerEntry& row, RoomServices& room)
{
    // A session type that cannot be parsed sends nothing.
    if (const std::optional<Protocol::SessionType> type = Protocol::parseSessionType(row.sessionType)) {
        room.SendToComputer(row.name, Protocol::startSession(Protocol::modeFor(*type)));
    }
}

bool SessionStart::resend(const QString& row) const
{
    const ComputerEntry* entry = m_computers.find(row);
    if (entry == nullptr || !entry->inSession()) {
        return false;
    }
    tell(*entry);
    return true;
}

void SessionStart::apply(ComputerEntry& row, const SessionFields& fields) const
{
    row.setDeposit(fields.deposit);
    row.setLimitMinutes(fields.limitMinutes);
    row.cardId = fields.cardId;
    row.sessionType = fields.sessionType;
    row.memo = fields.memo;
    // The rate is rebuilt from the current rate table on every apply, so changing the type or card
    // also reprices the session.
    row.setRateSpec(rateSpec(m_settings.rates, fields.sessionType, !fields.cardId.isEmpty()));
}

void SessionStart::tell(const ComputerEntry& row) const
{
    resend(row, m_room);
}

} // namespace brenvik
