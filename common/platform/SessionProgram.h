// The program that makes up the operator account's desktop session. When
// Server is that program, the operator's log-in starts Server and nothing
// else: no desktop, no other software.
#pragma once

#include "common/platform/PlatformResult.h"

#include <QString>

namespace brenvik {

class SessionProgram
{
public:
    virtual ~SessionProgram() = default;

    // True when the session runs exactly `programPath`.
    virtual bool isSessionProgram(const QString& programPath) const = 0;
    // Enabled: the session runs `programPath`. Disabled: the session is the
    // account's usual desktop again; a session program that somebody else
    // set up is left alone.
    virtual PlatformResult setSessionProgram(bool enabled, const QString& programPath) = 0;
};

} // namespace brenvik
