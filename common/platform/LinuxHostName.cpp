/*
 * Reads the host name through QSysInfo and renames the PC by running hostnamectl through the
 * injected CommandRunner.
 */
#include "common/platform/LinuxHostName.h"

#include "common/platform/CommandRunner.h"
#include "common/platform/PlatformLog.h"

#include <QSysInfo>

#include <algorithm>

namespace brenvik {

LinuxHostName::LinuxHostName(CommandRunner& runner)
    : m_runner(runner)
{}

QString LinuxHostName::hostName() const
{
    return QSysInfo::machineHostName();
}

PlatformResult LinuxHostName::setHostName(const QString& name)
{
    // Control characters are found by their Unicode category, so tabs and line breaks are refused
    // along with the others.
    const bool hasControl =
        std::any_of(name.cbegin(), name.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
    if (name.isEmpty() || name.startsWith(u'-') || hasControl) {
        qCWarning(lcPlatform) << "refusing host name" << name;
        return PlatformResult::failure(QStringLiteral("\"%1\" is not a usable host name").arg(name));
    }
    qCInfo(lcPlatform) << "renaming the PC to" << name;
    // The name goes to hostnamectl as a single argument with no shell between them. A failure
    // carries the runner's own reason, such as hostnamectl's error output.
    const CommandResult result = m_runner.run(QStringLiteral("hostnamectl"), {QStringLiteral("set-hostname"), name},
                                              CommandRunner::defaultTimeoutMs);
    if (!result.succeeded()) {
        return PlatformResult::failure(
            QStringLiteral("could not rename the PC to \"%1\": %2").arg(name, result.failureText()));
    }
    return PlatformResult::success();
}

} // namespace brenvik
