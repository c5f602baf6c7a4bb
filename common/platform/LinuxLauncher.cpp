#include "common/platform/LinuxLauncher.h"

#include "common/platform/PlatformLog.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace brenvik {

QUrl LinuxLauncher::documentUrl(const QString& pathOrUrl)
{
    const QString text = pathOrUrl.trimmed();
    if (text.isEmpty()) {
        return {};
    }
    // One letter before the colon is a Windows drive, not a scheme.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    if (scheme.match(text).hasMatch()) {
        return QUrl(text, QUrl::TolerantMode);
    }
    return QUrl::fromLocalFile(QFileInfo(text).absoluteFilePath());
}

PlatformResult LinuxLauncher::openDocument(const QString& pathOrUrl)
{
    const QUrl url = documentUrl(pathOrUrl);
    if (!url.isValid()) {
        return PlatformResult::failure(QStringLiteral("\"%1\" is not a file or an address").arg(pathOrUrl));
    }
    qCInfo(lcPlatform) << "opening" << url;
    if (!QDesktopServices::openUrl(url)) {
        return PlatformResult::failure(QStringLiteral("could not open %1").arg(url.toDisplayString()));
    }
    return PlatformResult::success();
}

PlatformResult LinuxLauncher::runCommandLine(const QString& commandLine)
{
    QStringList arguments = QProcess::splitCommand(commandLine);
    if (arguments.isEmpty()) {
        return PlatformResult::failure(QStringLiteral("empty command line"));
    }
    const QString program = arguments.takeFirst();
    qCInfo(lcPlatform).noquote() << "starting" << commandLine;
    if (!QProcess::startDetached(program, arguments)) {
        qCWarning(lcPlatform) << "could not start" << program;
        return PlatformResult::failure(QStringLiteral("could not start %1").arg(program));
    }
    return PlatformResult::success();
}

PlatformResult LinuxLauncher::startProgram(const QString& program, const QStringList& arguments,
                                           const QString& workingFolder)
{
    qCInfo(lcPlatform).noquote() << "starting" << program << arguments.join(u' ');
    if (!QProcess::startDetached(program, arguments, workingFolder)) {
        qCWarning(lcPlatform) << "could not start" << program;
        return PlatformResult::failure(QStringLiteral("could not start %1").arg(program));
    }
    return PlatformResult::success();
}

} // namespace brenvik
