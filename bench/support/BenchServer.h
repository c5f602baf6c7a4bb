// Server's core for the room benchmarks: new keys in a temporary data folder,
// the simulated room's PCs enrolled (one enrolment file for all of them, which
// brenvik-roomsim reads), and the network announced on a free port, sending to
// the loopback broadcast address.
#pragma once

#include "common/Clock.h"
#include "server/core/ServerCore.h"
#include "server/room/ComputerList.h"
#include "server/shell/ServerMain.h"
#include "tests/fakes/FakeAutostart.h"
#include "tests/fakes/FakeDataSourceErrorReporter.h"
#include "tests/fakes/FakeHostName.h"
#include "tests/fakes/FakeLauncher.h"
#include "tests/fakes/FakeSessionProgram.h"
#include "tests/fakes/FakeSoundPlayer.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace brenvik::bench {

class BenchServer
{
public:
    static QString name() { return QStringLiteral("SERVER"); }

    // Enrols a room of that many PCs, named as brenvik-roomsim names them
    // (PC0001, …), and puts Server on the network. Empty when it is, else
    // what went wrong.
    QString start(int roomSize);
    static QString pcName(int number) { return QStringLiteral("PC%1").arg(number, 4, 10, QLatin1Char('0')); }

    ServerCore& core() { return *m_core; }
    ServerMain& server() { return m_core->network(); }
    ComputerList& computers() { return m_core->computers(); }
    quint16 port() const { return m_port; }
    QString enrolment() const { return m_folder.filePath(QStringLiteral("enrolment.key")); }

private:
    QTemporaryDir m_folder;
    SystemClock m_clock;
    FakeSoundPlayer m_sound;
    FakeHostName m_hostName{name()};
    FakeLauncher m_launcher;
    FakeDataSourceErrorReporter m_dataErrors;
    FakeAutostart m_autostart;
    FakeSessionProgram m_sessionProgram;
    std::unique_ptr<ServerCore> m_core;
    quint16 m_port = 0;
};

} // namespace brenvik::bench
