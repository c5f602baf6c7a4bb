// Where the programs take the time from. Nothing reads the system clock
// directly: a Clock is handed in, so that tests can set and move time.
#pragma once

#include <QDateTime>
#include <QtGlobal>

namespace brenvik {

class Clock
{
public:
    virtual ~Clock() = default;

    // Local wall-clock time.
    virtual QDateTime now() const = 0;
    // The same instant as milliseconds since 1970-01-01 UTC. Cheaper than
    // now() when no local time is needed: no time-zone lookup.
    virtual qint64 utcMs() const = 0;
    // Milliseconds of a clock that never jumps (not related to the wall clock).
    virtual qint64 monotonicMs() const = 0;

    QDate today() const { return now().date(); }
};

// The machine's clock.
class SystemClock final : public Clock
{
public:
    QDateTime now() const override;
    qint64 utcMs() const override;
    qint64 monotonicMs() const override;
};

} // namespace brenvik
