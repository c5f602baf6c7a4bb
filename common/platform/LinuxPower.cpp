#include "common/platform/LinuxPower.h"

#include "common/platform/CommandRunner.h"
#include "common/platform/PlatformLog.h"

#include <QStringList>

#include <unistd.h>

namespace brenvik {

LinuxPower::LinuxPower(CommandRunner& runner)
    : LinuxPower(runner, qEnvironmentVariable("XDG_SESSION_ID"), ::getuid())
{}

LinuxPower::LinuxPower(CommandRunner& runner, QString sessionId, uint userId)
    : m_runner(runner)
    , m_sessionId(std::move(sessionId))
    , m_userId(userId)
{}

PlatformResult LinuxPower::winExit(int flags)
{
    const ExitRequest request = decodeExitFlags(flags);
    QStringList command = commandFor(request);
    const QString program = command.takeFirst();
    qCInfo(lcPlatform) << "ending the session, exit flags" << flags;
    const CommandResult result = m_runner.run(program, command, CommandRunner::defaultTimeoutMs);
    if (!result.succeeded()) {
        return PlatformResult::failure(
            QStringLiteral("could not end the session (exit flags %1): %2").arg(flags).arg(result.failureText()));
    }
    return PlatformResult::success();
}

QStringList LinuxPower::commandFor(const ExitRequest& request) const
{
    // Ignoring inhibitors is the nearest thing to Windows' forced exit: it
    // goes ahead even if a program holds a "do not shut down" lock.
    const QStringList force = request.forced ? QStringList{QStringLiteral("-i")} : QStringList{};
    switch (request.action) {
    case PowerAction::LogOff:
        // Terminating a session ends its programs whether they agree or
        // not, so a log-off is always forced here.
        if (!m_sessionId.isEmpty()) {
            return {QStringLiteral("loginctl"), QStringLiteral("terminate-session"), m_sessionId};
        }
        return {QStringLiteral("loginctl"), QStringLiteral("terminate-user"), QString::number(m_userId)};
    case PowerAction::ShutDown:
        // A halt would leave the PC running with a dead screen; Windows'
        // shut-down switches current machines off as well.
    case PowerAction::PowerOff:
        return QStringList{QStringLiteral("systemctl"), QStringLiteral("poweroff")} + force;
    case PowerAction::Reboot:
        return QStringList{QStringLiteral("systemctl"), QStringLiteral("reboot")} + force;
    }
    return {};
}

} // namespace brenvik
