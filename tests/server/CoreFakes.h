// The fakes a test's ServerCore is built on. A fixture derives from it (so
// that its tests name the fakes directly) and builds its core with its own
// clock and data folder: ServerCore core{platform(clock), {dir.path(), …}}.
#pragma once

#include "server/core/ServerCore.h"
#include "tests/fakes/FakeAutostart.h"
#include "tests/fakes/FakeDataSourceErrorReporter.h"
#include "tests/fakes/FakeHostName.h"
#include "tests/fakes/FakeLauncher.h"
#include "tests/fakes/FakeSessionProgram.h"
#include "tests/fakes/FakeSoundPlayer.h"

namespace brenvik::test {

struct CoreFakes
{
    FakeSoundPlayer sound;
    FakeHostName hostName{QStringLiteral("COUNTER")};
    FakeLauncher launcher;
    FakeDataSourceErrorReporter dataErrors;
    FakeAutostart autostart;
    FakeSessionProgram sessionProgram;

    ServerCore::Platform platform(const Clock& clock)
    {
        return {clock, sound, hostName, launcher, dataErrors, {}, autostart, sessionProgram};
    }
};

} // namespace brenvik::test
