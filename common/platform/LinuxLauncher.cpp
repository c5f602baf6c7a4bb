/*
 * Opens documents and starts detached programs, each through the private start, which wraps the
 * command with AccountCommand::as when an account is given. openDocument first turns the text into
 * a URL with documentUrl. With a stored account it runs xdg-open as that account; without one it
 * uses QDesktopServices. runCommandLine and startProgram use the stored account, while
 * startOwnProgram always passes an empty one.
 */
#include "common/platform/LinuxLauncher.h"

#include "common/platform/AccountCommand.h"
#include "common/platform/PlatformLog.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace brenvik {

LinuxLauncher::LinuxLauncher(QString account)
    : m_account(std::move(account))
{}

PlatformResult LinuxLauncher::start(const QString& account, const QString& program, const QStringList& arguments,
                                    const QString& workingFolder)
{
    const auto [command, commandArguments] = AccountCommand::as(account, program, arguments);
    // startDetached does not wait, so success only means the process was started (sudo, when an
    // account is set), not that the program itself ran.
    if (!QProcess::startDetached(command, commandArguments, workingFolder)) {
        qCWarning(lcPlatform) << "could not start" << program;
        return PlatformResult::failure(QStringLiteral("could not start %1").arg(program));
    }
    return PlatformResult::success();
}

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
    // A relative path such as notes.txt is resolved against the current folder before it becomes a
    // file: URL.
    return QUrl::fromLocalFile(QFileInfo(text).absoluteFilePath());
}

PlatformResult LinuxLauncher::openDocument(const QString& pathOrUrl)
{
    const QUrl url = documentUrl(pathOrUrl);
    if (!url.isValid()) {
        return PlatformResult::failure(QStringLiteral("\"%1\" is not a file or an address").arg(pathOrUrl));
    }
    qCInfo(lcPlatform) << "opening" << url;
    if (!m_account.isEmpty()) {
        // The desktop's way, as the customer.
        return start(m_account, QStringLiteral("xdg-open"),
                     {url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded)}, QString());
    }
    if (!QDesktopServices::openUrl(url)) {
        return PlatformResult::failure(QStringLiteral("could not open %1").arg(url.toDisplayString()));
    }
    return PlatformResult::success();
}

PlatformResult LinuxLauncher::runCommandLine(const QString& commandLine)
{
    // An empty or blank command line splits into no arguments and is refused before anything is
    // started.
    QStringList arguments = QProcess::splitCommand(commandLine);
    if (arguments.isEmpty()) {
        return PlatformResult::failure(QStringLiteral("empty command line"));
    }
    const QString program = arguments.takeFirst();
    qCInfo(lcPlatform).noquote() << "starting" << commandLine;
    return start(m_account, program, arguments, QString());
}

PlatformResult LinuxLauncher::startProgram(const QString& program, const QStringList& arguments,
                                           const QString& workingFolder)
{
    qCInfo(lcPlatform).noquote() << "starting" << program << arguments.join(u' ');
    return start(m_account, program, arguments, workingFolder);
}

PlatformResult LinuxLauncher::startOwnProgram(const QString& program, const QStringList& arguments,
                                              const QString& workingFolder)
{
    qCInfo(lcPlatform).noquote() << "starting" << program << arguments.join(u' ');
    return start(QString(), program, arguments, workingFolder);
}

} // namespace brenvik
