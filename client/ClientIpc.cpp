/*
 * Serves a local socket in the data folder and turns each text line that arrives into a signal:
 * COPYDATA lines become urlReported, and 5FCC lines become a session-mode or lock request.
 * listen() first drops any earlier server and any socket file left behind. Each accepted
 * connection is read line by line and freed when it disconnects. The destructor closes the server.
 */
#include "client/ClientIpc.h"

#include "common/net/Protocol.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcIpc, "brenvik.client.ipc")

namespace brenvik {

namespace {

constexpr qint64 MaxLine = 8192;

} // namespace

ClientIpc::ClientIpc(QObject* parent)
    : QObject(parent)
{}

ClientIpc::~ClientIpc()
{
    close();
}

QString ClientIpc::socketName(const QString& dataFolder)
{
    return QDir(dataFolder).filePath(QStringLiteral("client.ipc"));
}

bool ClientIpc::listen(const QString& dataFolder, QString* error)
{
    close();
    m_server = new QLocalServer(this);
    // Only the user running Client may connect to the socket.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = socketName(dataFolder);
    // A socket file left by a Client that died is in the way; one Client per
    // data folder is guaranteed by its lock, so the file is stale.
    QLocalServer::removeServer(name);
    if (!m_server->listen(name)) {
        if (error) {
            *error = m_server->errorString();
        }
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                while (socket->canReadLine()) {
                    // readLine stops at MaxLine bytes, so a longer line is handled in several
                    // pieces, each taken as a line of its own.
                    handleLine(QString::fromUtf8(socket->readLine(MaxLine)).trimmed());
                }
                // When more than MaxLine bytes wait without a line end, the connection is dropped
                // instead of the buffer growing without bound.
                if (socket->bytesAvailable() > MaxLine) {
                    socket->abort();
                }
            });
        }
    });
    return true;
}

void ClientIpc::close()
{
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
}

void ClientIpc::handleLine(const QString& line)
{
    const qsizetype space = line.indexOf(u' ');
    // The verb is matched without regard to case: "5fcc 10" gives verb "5FCC", argument "10", and
    // so lockRequested.
    const QString verb = (space < 0 ? line : line.left(space)).toUpper();
    const QString argument = space < 0 ? QString() : line.mid(space + 1);
    if (verb == QStringLiteral("COPYDATA")) {
        // "COPYDATA" with nothing after it reports nothing.
        if (!argument.isEmpty()) {
            Q_EMIT urlReported(argument);
        }
        return;
    }
    if (verb != QStringLiteral("5FCC")) {
        return;
    }
    bool ok = false;
    // Surrounding spaces are allowed, but "5FCC abc" fails toInt and is ignored.
    const int value = argument.trimmed().toInt(&ok);
    if (!ok) {
        return;
    }
    switch (value) {
    case 2:
        Q_EMIT sessionModeRequested(Protocol::notStartedMode());
        break;
    case 10:
        Q_EMIT lockRequested();
        break;
    case 1:
    case 3:
    case 4:
        qCWarning(lcIpc) << "a local program asked to widen the session mode; refused";
        break;
    default:
        break;
    }
}

} // namespace brenvik
