/*
 * Logs each request first. On success, enabling stores the path and disabling clears it, after
 * which isSessionProgram answers false for any path.
 */
#include "tests/fakes/FakeSessionProgram.h"

namespace brenvik {

PlatformResult FakeSessionProgram::setSessionProgram(bool enabled, const QString& programPath)
{
    m_requests.append({enabled, programPath});
    if (!m_failure.isEmpty()) {
        return PlatformResult::failure(m_failure);
    }
    if (enabled) {
        m_program = programPath;
    } else {
        m_program.clear();
    }
    return PlatformResult::success();
}

} // namespace brenvik
