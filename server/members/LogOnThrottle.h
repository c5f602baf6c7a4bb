// Slowing down wrong card passwords typed at the clients, without letting one
// PC lock a member out of the whole café.
//
// Failures are counted per (computer, card) and per computer, over the last
// 15 minutes. 5 wrong passwords for one card at one computer lock that pair
// for 15 minutes: the member can still log on at any other PC and at the
// counter. A computer with 20 wrong passwords (whatever the cards: somebody
// trying many cards) is locked for every card for 15 minutes. A right
// password forgets the failures of its pair, not those of its computer (or
// trying one's own card now and then would hide a search through others).
// Checks at the counter never come here.
//
// Memory is bounded by what was tried in the last quarter hour: entries whose
// failures and lock have run out are forgotten.
#pragma once

#include <QHash>
#include <QString>

#include <deque>

namespace brenvik {

class Clock;

class LogOnThrottle
{
public:
    static constexpr int MaxPairFailures = 5;
    static constexpr int MaxComputerFailures = 20;
    static constexpr qint64 FailureWindowMs = 15 * 60 * 1000;
    static constexpr qint64 LockoutMs = 15 * 60 * 1000;

    explicit LogOnThrottle(const Clock& clock);

    // Log-ons of this card from this computer are refused now.
    bool locked(const QString& computer, const QString& card) const;
    void noteFailure(const QString& computer, const QString& card);
    void noteSuccess(const QString& computer, const QString& card);

private:
    struct Failures
    {
        std::deque<qint64> times; // monotonic ms of recent wrong passwords
        qint64 lockedUntil = 0;   // monotonic ms; 0: not locked
    };

    bool isLocked(const QHash<QString, Failures>& table, const QString& key) const;
    void note(QHash<QString, Failures>& table, const QString& key, int limit, qint64 now);
    void forgetOld(QHash<QString, Failures>& table, qint64 now);
    static QString pairKey(const QString& computer, const QString& card);

    const Clock& m_clock;
    QHash<QString, Failures> m_pairs;
    QHash<QString, Failures> m_computers;
};

} // namespace brenvik
