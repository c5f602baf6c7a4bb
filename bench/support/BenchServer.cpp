/*
 * Builds a ServerCore from fake platform parts in a temporary folder and enrols the numbered PCs.
 * It then moves Server to a free loopback port and announces it. start reports failure as text,
 * and an empty string means success.
 */
#include "bench/support/BenchServer.h"

#include "bench/support/FreePort.h"
#include "server/shell/Enrolment.h"

#include <QHostAddress>

namespace brenvik::bench {

QString BenchServer::start(int roomSize)
{
    if (!m_folder.isValid()) {
        return QStringLiteral("cannot create a temporary folder");
    }
    m_core = std::make_unique<ServerCore>(
        ServerCore::Platform{m_clock, m_sound, m_hostName, m_launcher, m_dataErrors, {}, m_autostart, m_sessionProgram},
        ServerCore::Options{m_folder.path(), {}, name(), {}});
    QString problem;
    // Collects every problem text Server reports during start, separated by spaces, for the
    // message when its socket does not open.
    QObject::connect(m_core.get(), &ServerCore::problem,
                     [&problem](const QString&, const QString& text, bool) { problem += text + u' '; });
    m_core->loadSettings();
    QStringList names;
    for (int i = 1; i <= roomSize; ++i) {
        names << pcName(i);
    }
    // The enrolment file must exist before reloadComputerKeys so Server has a key for every PC
    // name in the room.
    if (const Result<> enrolled = Enrolment::exportFor(m_folder.path(), names, enrolment()); !enrolled) {
        return enrolled.error();
    }
    m_core->network().reloadComputerKeys(true);
    // Server listens and sends on the same port because the simulated room uses one port for both.
    m_port = freePort();
    ServerSettings& settings = m_core->settings();
    settings.localPort = m_port;
    settings.remotePort = m_port;
    settings.broadcastAddress = QHostAddress(QStringLiteral("127.255.255.255"));
    m_core->applySettings();
    m_core->network().Announce();
    if (!m_core->network().IPX1().isOpen()) {
        return QStringLiteral("Server's socket did not open: ") + problem;
    }
    return {};
}

} // namespace brenvik::bench
