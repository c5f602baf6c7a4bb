// Opening documents and web addresses with the desktop's default program,
// and starting command lines (the programs' "run this" commands).
#pragma once

#include "common/platform/PlatformResult.h"

#include <QString>
#include <QStringList>

namespace brenvik {

class Launcher
{
public:
    virtual ~Launcher() = default;

    // Opens a file path or a URL ("https://…", "mailto:…") the way the
    // desktop would on a double click.
    virtual PlatformResult openDocument(const QString& pathOrUrl) = 0;
    // Starts a program from a command line such as `firefox "a b.html"`
    // (quoted as QProcess::splitCommand reads it; no shell is involved) and
    // does not wait for it.
    virtual PlatformResult runCommandLine(const QString& commandLine) = 0;
    // Starts a program file with its arguments in the folder given (no
    // shell, so nothing in them is interpreted) and does not wait for it.
    virtual PlatformResult startProgram(const QString& program, const QStringList& arguments,
                                        const QString& workingFolder) = 0;
    // The same for a program of this program's own (Setwell beside the
    // Client), which runs as this program's account even where the others
    // are started as the customer's.
    virtual PlatformResult startOwnProgram(const QString& program, const QStringList& arguments,
                                           const QString& workingFolder)
    {
        return startProgram(program, arguments, workingFolder);
    }
};

} // namespace brenvik
