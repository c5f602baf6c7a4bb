/*
 * Adds and removes Samba user shares by running net usershare through the injected CommandRunner.
 * Both calls refuse names that net could read as options before any command runs. share also
 * checks the folder and resolves it to an absolute path first. Failures from net are reported
 * through CommandResult::failureText.
 */
#include "common/platform/LinuxNetworkShare.h"

#include "common/platform/CommandRunner.h"
#include "common/platform/PlatformLog.h"

#include <QFileInfo>

namespace brenvik {

namespace {

bool isUsableName(const QString& name)
{
    return !name.isEmpty() && !name.startsWith(u'-');
}

} // namespace

LinuxNetworkShare::LinuxNetworkShare(CommandRunner& runner)
    : m_runner(runner)
{}

PlatformResult LinuxNetworkShare::share(const QString& name, const QString& folder, const QString& comment)
{
    // An empty comment is allowed and passed on as an empty argument; only a comment starting with
    // '-' is refused.
    if (!isUsableName(name) || comment.startsWith(u'-')) {
        qCWarning(lcPlatform) << "refusing share" << name << "with comment" << comment;
        return PlatformResult::failure(QStringLiteral("\"%1\" is not a usable share name or comment").arg(name));
    }
    const QFileInfo info(folder);
    if (!info.isDir()) {
        return PlatformResult::failure(QStringLiteral("cannot share %1: no such folder").arg(folder));
    }
    // net gets the absolute path, so a relative folder still names the same folder the check above
    // found.
    const QString path = info.absoluteFilePath();
    qCInfo(lcPlatform) << "sharing" << path << "as" << name;
    const CommandResult result = m_runner.run(QStringLiteral("net"),
                                              {QStringLiteral("usershare"), QStringLiteral("add"), name, path, comment,
                                               QStringLiteral("Everyone:R"), QStringLiteral("guest_ok=y")},
                                              CommandRunner::defaultTimeoutMs);
    if (!result.succeeded()) {
        return PlatformResult::failure(
            QStringLiteral("could not share %1 as %2: %3").arg(path, name, result.failureText()));
    }
    return PlatformResult::success();
}

PlatformResult LinuxNetworkShare::unshare(const QString& name)
{
    // unshare does not check that the share exists; if it does not, net's own failure is reported.
    if (!isUsableName(name)) {
        qCWarning(lcPlatform) << "refusing to remove share" << name;
        return PlatformResult::failure(QStringLiteral("\"%1\" is not a usable share name").arg(name));
    }
    qCInfo(lcPlatform) << "removing share" << name;
    const CommandResult result =
        m_runner.run(QStringLiteral("net"), {QStringLiteral("usershare"), QStringLiteral("delete"), name},
                     CommandRunner::defaultTimeoutMs);
    if (!result.succeeded()) {
        return PlatformResult::failure(QStringLiteral("could not remove share %1: %2").arg(name, result.failureText()));
    }
    return PlatformResult::success();
}

} // namespace brenvik
