#include "bench/support/BenchServer.h"

#include "bench/support/FreePort.h"
#include "common/net/RoomKeys.h"

#include <QHostAddress>

namespace brenvik::bench {

QString BenchServer::start()
{
    if (!m_folder.isValid()) {
        return QStringLiteral("cannot create a temporary folder");
    }
    const RoomKeys serverKeys = RoomKeys::generate();
    if (const QString error = serverKeys.saveServerKeys(m_folder.filePath(RoomKeys::fileName())); !error.isEmpty()) {
        return error;
    }
    if (const QString error = serverKeys.saveEnrolment(enrolment()); !error.isEmpty()) {
        return error;
    }
    const RoomKeys::Loaded keys = RoomKeys::loadOrCreateServerKeys(m_folder.path());

    m_port = freePort();
    m_server = std::make_unique<ServerMain>(ServerMain::Services{m_clock, m_dialogs, m_sound, m_hostName}, m_computers,
                                            keys, m_folder.path());
    ServerSettings settings;
    settings.localPort = m_port;
    settings.remotePort = m_port;
    settings.broadcastAddress = QHostAddress(QStringLiteral("127.255.255.255"));
    m_server->setSettings(settings);
    m_server->setComputerNameOverride(name());
    m_server->Announce();
    if (!m_server->IPX1().isOpen()) {
        return QStringLiteral("Server's socket did not open: ") + m_dialogs.shownTexts().join(QStringLiteral("; "));
    }
    return {};
}

} // namespace brenvik::bench
