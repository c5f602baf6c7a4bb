/*
 * terminate logs the pid and the wait. On success it drops every listed process with that pid, so
 * later snapshots leave it out.
 */
#include "tests/fakes/FakeProcessList.h"

namespace brenvik {

PlatformResult FakeProcessList::terminate(qint64 pid, int waitMs)
{
    m_terminations.append({pid, waitMs});
    if (!m_failure.isEmpty()) {
        return PlatformResult::failure(m_failure);
    }
    m_processes.removeIf([pid](const ProcessInfo& process) { return process.pid == pid; });
    return PlatformResult::success();
}

} // namespace brenvik
