// One row of Server's computer list: a client PC, whether it answers, and its
// session. A session runs while startTime is set. The fields keep the texts
// the list shows and the state file stores; the numbers among them (the
// start stamp, the prices, the deposit and the limit) are read once, when
// they are set, so that the fee of every running session can be computed
// every 30 seconds without reading text again.
#pragma once

#include "server/billing/TimeFee.h"

#include <QString>

#include <optional>

namespace brenvik {

enum class ComputerState
{
    Normal,      // on the network and unlocked
    Unreachable, // has not announced itself since the last refresh
    Locked,      // answered the status poll as locked
};

struct ComputerEntry
{
    QString name;
    ComputerState state = ComputerState::Normal;

    QString startTime;
    QString cardId;
    QString sessionType;
    QString usedTime;
    QString feeText;
    QString memo;

    bool inSession() const { return !startTime.isEmpty(); }

    // "start1,price1,start2,price2,start3,price3" and the prices read from it
    // (nothing when the text is not a rate).
    const QString& rateSpec() const { return m_rateSpec; }
    const std::optional<RateSpec>& rate() const { return m_rate; }
    void setRateSpec(const QString& text);

    // The session's start as a day count ("%8.8f"), and the number read from
    // it (nothing when the text is not a day count).
    const QString& startStamp() const { return m_startStamp; }
    std::optional<double> startDay() const { return m_startDay; }
    void setStartStamp(const QString& text);

    // The deposit paid, as typed, and the amount read from it.
    const QString& deposit() const { return m_deposit; }
    const std::optional<Money>& depositAmount() const { return m_depositAmount; }
    void setDeposit(const QString& text);

    // The time limit in minutes, as typed, and the number read from it.
    const QString& limitMinutes() const { return m_limitMinutes; }
    std::optional<qint64> limit() const { return m_limit; }
    void setLimitMinutes(const QString& text);

    // What the fee needs of the session.
    BilledSession billed() const { return {name, sessionType, m_rate, m_startDay}; }

    // Every session field empty, the state kept.
    void clearSession();

private:
    QString m_rateSpec;
    std::optional<RateSpec> m_rate;
    QString m_startStamp;
    std::optional<double> m_startDay;
    QString m_deposit;
    std::optional<Money> m_depositAmount;
    QString m_limitMinutes;
    std::optional<qint64> m_limit;
};

} // namespace brenvik
