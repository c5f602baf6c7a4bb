// Programs started at the desktop log-in: once at the next log-in, or at
// every log-in.
#pragma once

#include "common/platform/PlatformResult.h"

#include <QString>
#include <QStringList>

namespace brenvik {

class Autostart
{
public:
    virtual ~Autostart() = default;

    // Runs `program` with `arguments` once, at the next log-in. `id` names
    // the entry (letters, digits, '-' and '_'); setting it again replaces it.
    virtual PlatformResult setRunOnce(const QString& id, const QString& program, const QStringList& arguments) = 0;
    // Starts `program` at every log-in while enabled; disabling removes the
    // entry (and succeeds when there was none).
    virtual PlatformResult setStartWithSession(const QString& id, bool enabled, const QString& program,
                                               const QStringList& arguments) = 0;

    // True while the run-once entry waits for the next log-in.
    virtual bool isRunOnceSet(const QString& id) const = 0;
    virtual bool startsWithSession(const QString& id) const = 0;
};

} // namespace brenvik
