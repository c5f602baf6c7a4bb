// A stand-in for Server's room services: it records the commands that would
// be sent and the saves of the computer states, in one log, so that a test
// also sees their order.
#pragma once

#include "server/room/RoomServices.h"
#include "tests/server/SentCommand.h"

#include <vector>

namespace brenvik::test {

class RecordingRoom final : public RoomServices
{
public:
    void SendToComputer(const QString& computer, const QStringList& lines) override
    {
        sent.push_back({computer, lines});
        log.append(QStringLiteral("send ") + computer);
    }
    bool SaveComputerStates() override
    {
        ++saves;
        log.append(QStringLiteral("save"));
        return saveSucceeds;
    }

    std::vector<Sent> sent;
    int saves = 0;
    QStringList log; // "send PC01", "save", … in order
    bool saveSucceeds = true;
};

} // namespace brenvik::test
