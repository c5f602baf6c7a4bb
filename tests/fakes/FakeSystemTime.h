// A SystemTime for tests: records the times asked for and leaves the clock alone.
#pragma once

#include "common/platform/SystemTime.h"

#include <QList>

namespace brenvik {

class FakeSystemTime final : public SystemTime
{
public:
    PlatformResult setLocalTime(const QDateTime& localTime) override;

    // Every time asked for, in order, failed calls included.
    const QList<QDateTime>& times() const { return m_times; }
    // Makes the following calls fail with `error`; an empty text makes them succeed again.
    void setFailure(const QString& error) { m_failure = error; }

private:
    QList<QDateTime> m_times;
    QString m_failure;
};

} // namespace brenvik
