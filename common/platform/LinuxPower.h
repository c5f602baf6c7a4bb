// Ends the session through systemd: systemctl for power off and restart,
// loginctl for logging off.
#pragma once

#include "common/platform/Power.h"

#include <QString>
#include <QStringList>

namespace brenvik {

class CommandRunner;

class LinuxPower final : public Power
{
public:
    // Logs off the session of $XDG_SESSION_ID, or all sessions of the
    // current user when that is not set.
    explicit LinuxPower(CommandRunner& runner);
    // Logs off the given session, or all sessions of `userId` when
    // `sessionId` is empty.
    LinuxPower(CommandRunner& runner, QString sessionId, uint userId);

    PlatformResult winExit(int flags) override;

private:
    QStringList commandFor(const ExitRequest& request) const;

    CommandRunner& m_runner;
    QString m_sessionId;
    uint m_userId = 0;
};

} // namespace brenvik
