// Opens documents through the desktop (xdg-open behind QDesktopServices) and
// starts detached programs: as this program's account, or, for a Client under
// an account of its own, as the customer's (AccountCommand).
#pragma once

#include "common/platform/Launcher.h"

#include <QUrl>

namespace brenvik {

class LinuxLauncher final : public Launcher
{
public:
    // account: the account programs and documents are started as; empty:
    // this program's own.
    explicit LinuxLauncher(QString account = {});

    PlatformResult openDocument(const QString& pathOrUrl) override;
    PlatformResult runCommandLine(const QString& commandLine) override;
    PlatformResult startProgram(const QString& program, const QStringList& arguments,
                                const QString& workingFolder) override;
    PlatformResult startOwnProgram(const QString& program, const QStringList& arguments,
                                   const QString& workingFolder) override;

    // What openDocument opens: a text with a URL scheme of two or more
    // letters is a URL; anything else is a file path, made absolute against
    // the current folder. Invalid for an empty text.
    static QUrl documentUrl(const QString& pathOrUrl);

private:
    PlatformResult start(const QString& account, const QString& program, const QStringList& arguments,
                         const QString& workingFolder);

    QString m_account;
};

} // namespace brenvik
