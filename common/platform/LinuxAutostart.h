// Log-in programs as XDG autostart entries (.desktop files that the desktop
// starts at log-in). A run-once entry deletes its own file before it starts
// the program, through `sh -c`.
#pragma once

#include "common/platform/Autostart.h"

namespace brenvik {

class LinuxAutostart final : public Autostart
{
public:
    // Entries go into `folder`, created when the first entry is written.
    explicit LinuxAutostart(QString folder = defaultFolder());

    PlatformResult setRunOnce(const QString& id, const QString& program, const QStringList& arguments) override;
    PlatformResult setStartWithSession(const QString& id, bool enabled, const QString& program,
                                       const QStringList& arguments) override;
    bool isRunOnceSet(const QString& id) const override;
    bool startsWithSession(const QString& id) const override;

    // $XDG_CONFIG_HOME/autostart, or ~/.config/autostart.
    static QString defaultFolder();

    QString runOnceFile(const QString& id) const;
    QString sessionFile(const QString& id) const;

    // The value of an Exec key that runs `argv` exactly: each argument
    // quoted where the Desktop Entry rules ask for it, '%' doubled, and the
    // whole escaped as a desktop-file string.
    static QString execValue(const QStringList& argv);

private:
    PlatformResult writeEntry(const QString& id, const QString& file, const QStringList& argv) const;

    QString m_folder;
};

} // namespace brenvik
