/*
 * Counts failed log-ons per computer and per computer and card pair, by monotonic time; once a
 * key's failures within the window reach its limit, locked() reports true until the lockout ends.
 */
#include "server/members/LogOnThrottle.h"

#include "common/Clock.h"

namespace brenvik {

LogOnThrottle::LogOnThrottle(const Clock& clock)
    : m_clock(clock)
{}

QString LogOnThrottle::pairKey(const QString& computer, const QString& card)
{
    // A NUL never occurs in a name from the envelope's text lines.
    return computer + QChar(u'\0') + card;
}

bool LogOnThrottle::isLocked(const QHash<QString, Failures>& table, const QString& key) const
{
    const auto found = table.constFind(key);
    return found != table.constEnd() && found->lockedUntil > m_clock.monotonicMs();
}

bool LogOnThrottle::locked(const QString& computer, const QString& card) const
{
    return isLocked(m_computers, computer) || isLocked(m_pairs, pairKey(computer, card));
}

void LogOnThrottle::forgetOld(QHash<QString, Failures>& table, qint64 now)
{
    for (auto it = table.begin(); it != table.end();) {
        auto& times = it->times;
        // Times are pushed in clock order, so the oldest sit at the front and trimming stops at
        // the first recent one.
        while (!times.empty() && now - times.front() >= FailureWindowMs) {
            times.pop_front();
        }
        // An entry with no recent failures and no running lockout is dropped, so the tables do not
        // keep every name tried.
        if (times.empty() && it->lockedUntil <= now) {
            it = table.erase(it);
        } else {
            ++it;
        }
    }
}

void LogOnThrottle::note(QHash<QString, Failures>& table, const QString& key, int limit, qint64 now)
{
    forgetOld(table, now);
    Failures& failures = table[key];
    failures.times.push_back(now);
    if (static_cast<int>(failures.times.size()) >= limit) {
        // The count restarts from zero, so a further lockout needs the full limit of new failures.
        failures.times.clear();
        failures.lockedUntil = now + LockoutMs;
    }
}

void LogOnThrottle::noteFailure(const QString& computer, const QString& card)
{
    const qint64 now = m_clock.monotonicMs();
    note(m_pairs, pairKey(computer, card), MaxPairFailures, now);
    note(m_computers, computer, MaxComputerFailures, now);
}

void LogOnThrottle::noteSuccess(const QString& computer, const QString& card)
{
    // Only the pair is cleared; the computer's failures still count.
    m_pairs.remove(pairKey(computer, card));
}

} // namespace brenvik
