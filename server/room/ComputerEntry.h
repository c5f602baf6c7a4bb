// One row of Server's computer list: a client PC, whether it answers, and its
// session. A session runs while startTime is set. The fields are kept as the
// texts the list shows; numbers are read from them when needed.
#pragma once

#include <QString>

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
    QString rateSpec;
    QString deposit;
    QString limitMinutes;
    QString cardId;
    QString sessionType;
    QString startStamp;
    QString usedTime;
    QString feeText;
    QString memo;

    bool inSession() const { return !startTime.isEmpty(); }
};

} // namespace brenvik
