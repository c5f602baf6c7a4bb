// A café room on loopback for the tests of Client's dialogs: Server's
// network side (ServerMain, on the computer "COUNTER") and Client cores,
// each on a rig of its own (folder, fakes), all on one port of the test's.
// A core joins the room started: its time learnt from Server and announced.
#pragma once

#include "client/ClientCore.h"
#include "client/ClientMessenger.h"
#include "common/Clock.h"
#include "common/RegistryKeys.h"
#include "server/room/ComputerList.h"
#include "server/shell/ServerMain.h"
#include "tests/client/ClientRig.h"
#include "tests/fakes/FakeHostName.h"
#include "tests/fakes/FakeSoundPlayer.h"
#include "tests/fakes/TestClock.h"
#include "tests/support/EnrolledRoom.h"
#include "tests/support/ReservedPort.h"
#include "tests/support/TempDir.h"
#include "tests/support/Wait.h"

#include <QHostAddress>

#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace brenvik::test {

class ClientRoom
{
    // Declared first: Server's network side uses them until it is gone.
    ReservedPort m_port;
    EnrolledRoom m_room;
    TempDir m_serverDir;
    FakeSoundPlayer m_sound;
    FakeHostName m_serverHost{QStringLiteral("COUNTER")};

public:
    static QString serverName() { return QStringLiteral("COUNTER"); }

    // The PCs are enrolled; Server is up and has announced itself.
    explicit ClientRoom(const QStringList& pcs)
        : m_room(pcs)
    {
        m_room.writeServerFolder(m_serverDir.path());
        server = std::make_unique<ServerMain>(ServerMain::Services{serverClock, m_sound, m_serverHost}, computers,
                                              RoomKeys::Loaded(m_room.server), m_serverDir.path());
        ServerSettings settings;
        settings.localPort = m_port.port();
        settings.remotePort = m_port.port();
        settings.broadcastAddress = QHostAddress(QStringLiteral("127.255.255.255"));
        server->setSettings(settings);
        server->setSessionAnswerDelayMs(0);
        server->Announce();
    }

    // The PC's rig, set up (not locked at start) with its enrolment.
    ClientRig& rig(const QString& pc)
    {
        std::unique_ptr<ClientRig>& rig = m_rigs[pc];
        if (!rig) {
            rig = std::make_unique<ClientRig>();
            rig->setUp(false);
            rig->registry.writeInteger(RegistryKeys::client(), QStringLiteral("LPort"), m_port.port());
            rig->registry.writeInteger(RegistryKeys::client(), QStringLiteral("RPort"), m_port.port());
            m_room.writePcFolder(rig->path, pc);
        }
        return *rig;
    }

    // A new core for the PC, started; returns once it is in the room and
    // Server knows it.
    ClientCore& start(const QString& pc)
    {
        ClientCore& core = rig(pc).makeCore();
        EXPECT_TRUE(core.create());
        EXPECT_TRUE(waitUntil([&] { return core.messenger().ready() && server->PeerList().contains(pc); }))
            << pc.toStdString();
        return core;
    }
    ClientCore& core(const QString& pc) { return *rig(pc).core; }

    // Whether the PC's list of computers holds every name.
    bool knows(const QString& pc, const QStringList& names)
    {
        const QStringList& peers = core(pc).messenger().PeerList();
        for (const QString& name : names) {
            if (!peers.contains(name)) {
                return false;
            }
        }
        return true;
    }

    const EnrolledRoom& enrolled() const { return m_room; }
    quint16 port() const { return m_port.port(); }

    TestClock serverClock{QDateTime(QDate(2026, 6, 1), QTime(20, 0))};
    ComputerList computers;
    std::unique_ptr<ServerMain> server;

private:
    // Declared last: the PCs leave the room before Server does.
    std::map<QString, std::unique_ptr<ClientRig>> m_rigs;
};

} // namespace brenvik::test
