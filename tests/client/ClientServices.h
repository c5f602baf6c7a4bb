// Every service a Client core is handed, faked, for the tests and the
// benchmarks of Client: nothing reaches the real system.
#pragma once

#include "client/ClientCore.h"
#include "common/Clock.h"
#include "common/platform/DeviceChannel.h"
#include "tests/fakes/FakeAutostart.h"
#include "tests/fakes/FakeDialogs.h"
#include "tests/fakes/FakeHostName.h"
#include "tests/fakes/FakeLauncher.h"
#include "tests/fakes/FakePower.h"
#include "tests/fakes/FakeProcessList.h"
#include "tests/fakes/FakeSoundPlayer.h"
#include "tests/fakes/FakeSystemFigures.h"
#include "tests/fakes/FakeSystemTime.h"
#include "tests/fakes/FakeVolume.h"
#include "tests/fakes/TestClock.h"

#include <QDateTime>

namespace brenvik::test {

// One fake of each service a Client core takes, kept together so a test or benchmark can hand them
// all to a core in one call and look at any of them afterwards.
struct ClientServices
{
    // Builds the Services value from these members, in the order its initialiser takes them;
    // DeviceChannel is the one member here that is not a Fake or Test type.
    ClientCore::Services services()
    {
        return {clock,  dialogs,   sound,    power,   hostName,  systemTime,
                volume, processes, launcher, devices, autostart, figures};
    }

    TestClock clock{QDateTime(QDate(2026, 6, 1), QTime(20, 15))};
    FakeDialogs dialogs;
    FakeSoundPlayer sound;
    FakePower power;
    // The computer name the core sees as its own.
    FakeHostName hostName{QStringLiteral("PC07")};
    FakeSystemTime systemTime;
    FakeVolume volume;
    FakeProcessList processes;
    FakeLauncher launcher;
    DeviceChannel devices;
    FakeAutostart autostart;
    FakeSystemFigures figures;
};

} // namespace brenvik::test
