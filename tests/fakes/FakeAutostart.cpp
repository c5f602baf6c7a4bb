/*
 * Each autostart request is recorded before the failure text is checked, so failed requests show
 * up in requests() but leave the stored entries unchanged; run-once and start-with-session entries
 * are kept in separate maps keyed by id.
 */
#include "tests/fakes/FakeAutostart.h"

namespace brenvik {

PlatformResult FakeAutostart::setRunOnce(const QString& id, const QString& program, const QStringList& arguments)
{
    const QStringList command = QStringList{program} + arguments;
    m_requests.append({Request::Kind::RunOnce, id, true, command});
    if (!m_failure.isEmpty()) {
        return PlatformResult::failure(m_failure);
    }
    m_runOnce.insert(id, command);
    return PlatformResult::success();
}

PlatformResult FakeAutostart::setStartWithSession(const QString& id, bool enabled, const QString& program,
                                                  const QStringList& arguments)
{
    const QStringList command = QStringList{program} + arguments;
    m_requests.append({Request::Kind::StartWithSession, id, enabled, command});
    if (!m_failure.isEmpty()) {
        return PlatformResult::failure(m_failure);
    }
    // Disabling an id that has no entry is no error: remove() finds nothing.
    if (enabled) {
        m_session.insert(id, command);
    } else {
        m_session.remove(id);
    }
    return PlatformResult::success();
}

} // namespace brenvik
