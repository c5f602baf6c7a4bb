// The outcome of an operating-system request: success, or failure with a
// text an operator can read. Errors travel as values, never as exceptions.
#pragma once

#include <QString>

namespace brenvik {

struct PlatformResult
{
    bool ok = false;
    QString error;

    static PlatformResult success() { return {true, {}}; }
    static PlatformResult failure(QString error) { return {false, std::move(error)}; }

    explicit operator bool() const { return ok; }
};

} // namespace brenvik
