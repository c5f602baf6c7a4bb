// Server's network side for the room benchmarks: new keys in a temporary
// data folder, the enrolment the simulated room imports, and ServerMain
// announced on a free port, sending to the loopback broadcast address.
#pragma once

#include "common/Clock.h"
#include "tests/fakes/FakeDialogs.h"
#include "tests/fakes/FakeHostName.h"
#include "tests/fakes/FakeSoundPlayer.h"
#include "server/room/ComputerList.h"
#include "server/shell/ServerMain.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace brenvik::bench {

class BenchServer
{
public:
    static QString name() { return QStringLiteral("SERVER"); }

    // Empty when Server is on the network, else what went wrong.
    QString start();

    ServerMain& server() { return *m_server; }
    ComputerList& computers() { return m_computers; }
    quint16 port() const { return m_port; }
    QString enrolment() const { return m_folder.filePath(QStringLiteral("enrolment.key")); }

private:
    QTemporaryDir m_folder;
    SystemClock m_clock;
    FakeDialogs m_dialogs;
    FakeSoundPlayer m_sound;
    FakeHostName m_hostName{name()};
    ComputerList m_computers;
    std::unique_ptr<ServerMain> m_server;
    quint16 m_port = 0;
};

} // namespace brenvik::bench
