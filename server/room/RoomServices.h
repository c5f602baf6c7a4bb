// What the room's rules need of Server: sending a command to one computer and
// keeping the computer states on disk. ServerCore provides them; tests hand
// in a recording stand-in.
#pragma once

#include <QString>
#include <QStringList>

namespace brenvik {

class RoomServices
{
public:
    virtual ~RoomServices() = default;

    // Sends a command (the lines after "VarNet") to one computer.
    virtual void SendToComputer(const QString& computer, const QStringList& lines) = 0;
    // Writes the computer state file. False when it could not be written
    // (the operator has been told).
    virtual bool SaveComputerStates() = 0;
};

} // namespace brenvik
