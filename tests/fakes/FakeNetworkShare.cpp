/*
 * share and unshare log every request first. Then, unless a failure text is set, they change the
 * in-memory name-to-folder map, so a failing call leaves shares() as it was.
 */
#include "tests/fakes/FakeNetworkShare.h"

namespace brenvik {

PlatformResult FakeNetworkShare::share(const QString& name, const QString& folder, const QString& comment)
{
    m_requests.append({Request::Kind::Share, name, folder, comment});
    if (!m_failure.isEmpty()) {
        return PlatformResult::failure(m_failure);
    }
    // Sharing a name that is already in the map replaces its folder.
    m_shares.insert(name, folder);
    return PlatformResult::success();
}

PlatformResult FakeNetworkShare::unshare(const QString& name)
{
    m_requests.append({Request::Kind::Unshare, name, {}, {}});
    if (!m_failure.isEmpty()) {
        return PlatformResult::failure(m_failure);
    }
    m_shares.remove(name);
    return PlatformResult::success();
}

} // namespace brenvik
