// A Client core on faked services and a folder of its own, for the tests and
// benchmarks of Client's windows and rules. The folder is the data folder:
// registry.ini, room.key, Event.Log, … Nothing is set up until a test says so.
#pragma once

#include "client/ClientCore.h"
#include "common/Registry.h"
#include "common/RegistryKeys.h"
#include "common/net/RoomKeys.h"
#include "tests/client/ClientServices.h"
#include "tests/support/EnrolledRoom.h"
#include "tests/support/ReservedPort.h"

#include <QDir>
#include <QTemporaryDir>

#include <memory>

namespace brenvik::test {

struct ClientRig : ClientServices
{
    explicit ClientRig(const QString& folder = QString())
        : path(folder.isEmpty() ? temporary.path() : folder)
        , registry(QDir(path).filePath(QStringLiteral("registry.ini")))
    {}

    // Setwell has run; "开机就锁定" as given (absent when not given).
    void setUp(std::optional<bool> lockAtStart = std::nullopt)
    {
        registry.writeText(RegistryKeys::client(), QStringLiteral("启动设置程序?"), QStringLiteral("Yes"));
        if (lockAtStart) {
            registry.writeBool(RegistryKeys::client(), QStringLiteral("开机就锁定"), *lockAtStart);
        }
    }
    // The PC is enrolled as its host name (its enrolment file is its
    // room.key) and gets a port of its own; returns Server's keys.
    RoomKeys enrol()
    {
        registry.writeInteger(RegistryKeys::client(), QStringLiteral("LPort"), port.port());
        registry.writeInteger(RegistryKeys::client(), QStringLiteral("RPort"), port.port());
        room.emplace(QStringList{hostName.hostName()});
        room->writePcFolder(path, hostName.hostName());
        serverKeys = room->server;
        return serverKeys;
    }

    // A new core on the rig's services and folder.
    std::unique_ptr<ClientCore> newCore(const QString& name = QString())
    {
        return std::make_unique<ClientCore>(
            services(), registry,
            ClientCore::Options{path,
                                QStringLiteral("/opt/brenvik/brenvik-client"),
                                {},
                                QStringLiteral("/opt/brenvik/upswap"),
                                name,
                                QStringLiteral("/opt/brenvik/setwell"),
                                QDir(path).filePath(QStringLiteral("recently-used.xbel")),
                                pluginFolder,
                                customerAccount});
    }
    // The rig's own core, made anew (the windows on the old one must be gone).
    ClientCore& makeCore(const QString& name = QString())
    {
        core.reset();
        core = newCore(name);
        return *core;
    }

    QString pluginFolder;    // none: no plug-ins
    QString customerAccount; // none: the customer is the Client's own account
    test::ReservedPort port;
    QTemporaryDir temporary;
    QString path;
    Registry registry;
    RoomKeys serverKeys;
    std::optional<EnrolledRoom> room;
    std::unique_ptr<ClientCore> core;
};

} // namespace brenvik::test
