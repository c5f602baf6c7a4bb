/*
 * Setters that store each typed text together with the value read from it, so the text and its
 * parsed value cannot drift apart.
 */
#include "server/room/ComputerEntry.h"

#include "common/DateTime.h"

namespace brenvik {

void ComputerEntry::setRateSpec(const QString& text)
{
    m_rateSpec = text;
    m_rate = parseRateSpec(text);
}

void ComputerEntry::setStartStamp(const QString& text)
{
    m_startStamp = text;
    m_startDay = DateTime::parseDayCount(text);
}

void ComputerEntry::setDeposit(const QString& text)
{
    m_deposit = text;
    m_depositAmount = Money::parse(text.trimmed());
}

void ComputerEntry::setLimitMinutes(const QString& text)
{
    m_limitMinutes = text;
    bool ok = false;
    const qint64 minutes = text.trimmed().toLongLong(&ok);
    // Only a trimmed whole number counts: " 90 " gives 90, while "1.5" or an empty text fails and
    // leaves no limit.
    m_limit = ok ? std::optional(minutes) : std::nullopt;
}

void ComputerEntry::clearSession()
{
    startTime.clear();
    cardId.clear();
    sessionType.clear();
    usedTime.clear();
    feeText.clear();
    memo.clear();
    // Clearing goes through the setters so that each parsed value is reset along with its text.
    setRateSpec({});
    setStartStamp({});
    setDeposit({});
    setLimitMinutes({});
}

} // namespace brenvik
