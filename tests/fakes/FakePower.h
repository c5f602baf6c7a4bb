// A Power for tests: records the exit flags asked for and ends nothing.
#pragma once

#include "common/platform/Power.h"

#include <QList>

namespace brenvik {

class FakePower final : public Power
{
public:
    PlatformResult winExit(int flags) override;

    // Every winExit call in order, failed ones included.
    const QList<int>& exits() const { return m_exits; }
    // Makes the following calls fail with `error`; an empty text makes them succeed again.
    void setFailure(const QString& error) { m_failure = error; }

private:
    QList<int> m_exits;
    QString m_failure;
};

} // namespace brenvik
