// A Volume for tests: a level held in memory and a record of every level asked for.
#pragma once

#include "common/platform/Volume.h"

#include <QList>
#include <QString>

namespace brenvik {

class FakeVolume final : public Volume
{
public:
    // Records the level as given (before clamping); keeps the clamped level
    // unless told to fail.
    PlatformResult setVolume(int level) override;
    // The level last set, or the one given to setCurrent(); nothing while
    // failing or before any level is known.
    std::optional<int> volume() override;

    const QList<int>& requestedLevels() const { return m_requested; }
    void setCurrent(std::optional<int> level) { m_current = level; }
    // Makes the following calls fail with `error`; an empty text makes them succeed again.
    void setFailure(const QString& error) { m_failure = error; }

private:
    QList<int> m_requested;
    std::optional<int> m_current;
    QString m_failure;
};

} // namespace brenvik
