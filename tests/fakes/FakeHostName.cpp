/*
 * Logs every rename request first, then either returns the set failure and keeps the old name, or
 * takes the new name.
 */
#include "tests/fakes/FakeHostName.h"

namespace brenvik {

FakeHostName::FakeHostName(QString name)
    : m_name(std::move(name))
{}

PlatformResult FakeHostName::setHostName(const QString& name)
{
    m_requested.append(name);
    if (!m_failure.isEmpty()) {
        return PlatformResult::failure(m_failure);
    }
    m_name = name;
    return PlatformResult::success();
}

} // namespace brenvik
