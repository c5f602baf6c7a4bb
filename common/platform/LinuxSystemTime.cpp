/*
 * Sets the system clock by running timedatectl set-time with the local time as text through the
 * given CommandRunner, and passes on the command's failure text.
 */
#include "common/platform/LinuxSystemTime.h"

#include "common/platform/CommandRunner.h"
#include "common/platform/PlatformLog.h"

namespace brenvik {

LinuxSystemTime::LinuxSystemTime(CommandRunner& runner)
    : m_runner(runner)
{}

PlatformResult LinuxSystemTime::setLocalTime(const QDateTime& localTime)
{
    if (!localTime.isValid()) {
        return PlatformResult::failure(QStringLiteral("cannot set the clock to an invalid time"));
    }
    // timedatectl reads the time in the machine's own time zone.
    const QString text = localTime.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    qCInfo(lcPlatform).noquote() << "setting the clock to" << text;
    const CommandResult result = m_runner.run(QStringLiteral("timedatectl"), {QStringLiteral("set-time"), text},
                                              CommandRunner::defaultTimeoutMs);
    if (!result.succeeded()) {
        return PlatformResult::failure(
            QStringLiteral("could not set the clock to %1: %2").arg(text, result.failureText()));
    }
    return PlatformResult::success();
}

} // namespace brenvik
