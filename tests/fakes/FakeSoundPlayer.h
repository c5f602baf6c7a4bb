// A SoundPlayer for tests: records the files it is asked to play and plays nothing.
#pragma once

#include "common/platform/SoundPlayer.h"

#include <QStringList>

namespace brenvik {

class FakeSoundPlayer final : public SoundPlayer
{
public:
    PlatformResult playAndWait(const QString& wavFile) override;

    // Every file asked for, in order, failed calls included.
    const QStringList& played() const { return m_played; }
    // Makes the following calls fail with `error`; an empty text makes them succeed again.
    void setFailure(const QString& error) { m_failure = error; }

private:
    QStringList m_played;
    QString m_failure;
};

} // namespace brenvik
