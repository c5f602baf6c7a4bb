/*
 * playAndWait logs the file, then returns the set failure, or success when none is set.
 */
#include "tests/fakes/FakeSoundPlayer.h"

namespace brenvik {

PlatformResult FakeSoundPlayer::playAndWait(const QString& wavFile)
{
    m_played.append(wavFile);
    return m_failure.isEmpty() ? PlatformResult::success() : PlatformResult::failure(m_failure);
}

} // namespace brenvik
