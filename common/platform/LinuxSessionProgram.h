// The session program as ~/.xsession: display managers that offer the
// "user's own session" (and startx through the default xinitrc) run that
// script instead of a desktop. Ours is a short sh script that execs the
// program; a ~/.xsession that we did not write is never replaced or removed.
#pragma once

#include "common/platform/SessionProgram.h"

namespace brenvik {

class LinuxSessionProgram final : public SessionProgram
{
public:
    // `homeFolder`: where .xsession lives (the account's home by default).
    explicit LinuxSessionProgram(QString homeFolder = defaultHomeFolder());

    bool isSessionProgram(const QString& programPath) const override;
    PlatformResult setSessionProgram(bool enabled, const QString& programPath) override;

    static QString defaultHomeFolder();
    QString scriptFile() const;

    // The script that runs `programPath`, quoted for sh whatever it holds.
    static QByteArray script(const QString& programPath);

private:
    // True when the file holds a script we wrote (for any program).
    bool scriptIsOurs(const QByteArray& contents) const;

    QString m_home;
};

} // namespace brenvik
