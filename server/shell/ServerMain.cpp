/*
 * Runs Server's side of the room network. The socket object m_ipx carries datagrams that a
 * SealedLink seals and opens. Peers that announce themselves are tracked and shown in the shared
 * ComputerList, and parsed replies and client requests become signals or calls on the request
 * handler. Announce opens the socket on its first call and broadcasts a start; Withdraw broadcasts
 * an end and closes it. Outgoing text goes through sendEnvelope or sendSecretCommand into
 * sendDatagram, and incoming datagrams go through IPX1ReceiveData to receiveEnvelope.
 */
#include "server/shell/ServerMain.h"

#include "common/AnsiText.h"
#include "common/Clock.h"
#include "common/DateTime.h"
#include "common/net/Envelope.h"
#include "common/net/Protocol.h"
#include "common/platform/HostName.h"
#include "common/platform/SoundPlayer.h"
#include "server/records/ClientHistoryRecorder.h"
#include "server/room/ClientRequestHandler.h"
#include "server/room/ComputerList.h"
#include "server/shell/Enrolment.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lcServerNet, "brenvik.server.net")

namespace brenvik {

namespace {

QString openFailedText()
{
    return QStringLiteral("初始化IPX协议出错,请确认您的网络中是否安装了 IPX/SPX 兼容协议, 具体出错信息为:");
}

QString closeFailedText()
{
    return QStringLiteral("关闭IPX协议对话出错,请确认您的网络中是否安装了 IPX/SPX 兼容协议, 具体出错信息为:");
}

} // namespace

// When the room keys failed to load, the link gets empty keys and m_keyError keeps the reason,
// which Announce reports instead of opening the socket.
ServerMain::ServerMain(Services services, ComputerList& computers, const RoomKeys::Loaded& keys, QString dataFolder,
                       QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_computers(computers)
    , m_dataFolder(std::move(dataFolder))
    , m_keyError(keys.error())
    , m_history(std::make_unique<ClientHistoryRecorder>(m_dataFolder, services.clock))
    , m_link(std::make_unique<SealedLink>(SealedLink::Role::Server, keys.valueOr(RoomKeys()), services.clock))
{
    // Pushes the default settings' ports and broadcast address into the socket object before any
    // Announce.
    setSettings(m_settings);
    m_link->setComputerKeysReload([this] { return reloadComputerKeys(); });
    // Forced, so the table is read at construction whatever the file's stamp. Later reloads come
    // from the link through the callback above and are throttled.
    reloadComputerKeys(true);
    m_ipx.OnReceiveData = [this](IPX* sender, const char* buffer, int length, const TSockAddrIPX& address,
                                 int addressLength) {
        IPX1ReceiveData(sender, buffer, length, address, addressLength);
    };
}

ServerMain::~ServerMain()
{
    // Closes a batch of row updates that showPeer opened when its zero-delay timer has not run
    // yet, so the ComputerList is not left inside beginUpdate.
    endPeerRows();
}

void ServerMain::setSettings(const ServerSettings& settings)
{
    m_settings = settings;
    m_ipx.setLocalSocketNumber(settings.localPort);
    m_ipx.setRemoteSocketNumber(settings.remotePort);
    m_ipx.setBroadcastAddress(settings.broadcastAddress);
}

void ServerMain::Announce()
{
    // The name is taken again on each call, and a set override wins over the host name. It is the
    // sender name written into every envelope and compared against incoming ones.
    m_computerName = m_nameOverride.isEmpty() ? m_services.hostName.hostName() : m_nameOverride;
    if (!m_opened) {
        m_ipx.setRemoteNetworkNumber(QStringLiteral("0.0.0.0"));
        m_ipx.setRemoteNodeNumber(QStringLiteral("ff.ff.ff.ff.ff.ff"));
        // m_opened is set before the attempt, so later calls skip this block and only broadcast.
        m_opened = true;
        try {
            if (!m_link->enrolled()) {
                // Without its keys Server could neither seal nor open anything.
                throw ESocketError(m_keyError.isEmpty() ? QStringLiteral("没有房间密钥") : m_keyError, 0);
            }
            m_ipx.Open();
        } catch (const ESocketError& error) {
            qCWarning(lcServerNet).noquote() << "the network cannot be opened:" << error.message();
            // On failure nothing is broadcast. The signal carries the fixed text followed by the
            // socket's message.
            Q_EMIT networkError(openFailedText() + error.message());
            return;
        }
    }
    BroadcastToAll(Protocol::startNow());
}

void ServerMain::Withdraw()
{
    // The end is broadcast before the close, while the socket can still send.
    BroadcastToAll(Protocol::endNow());
    m_link->summarizeDrops(true);
    if (!m_opened) {
        return;
    }
    m_opened = false;
    try {
        m_ipx.Close();
    } catch (const ESocketError& error) {
        qCWarning(lcServerNet).noquote() << "the network cannot be closed:" << error.message();
        Q_EMIT networkError(closeFailedText() + error.message());
    }
}

bool ServerMain::reloadComputerKeys(bool force)
{
    const qint64 now = m_services.clock.monotonicMs();
    // Without force, a check within 1000 ms of the last one is skipped. Example: last check at
    // 4400 ms and a call at 5000 ms gives 600 < 1000, so the result is false.
    if (!force && now - m_keysCheckedMs < 1000) {
        return false;
    }
    m_keysCheckedMs = now;
    const QString path = Enrolment::tableFile(m_dataFolder);
    const QFileInfo info(path);
    // A missing file gives a stamp and size of -1, so a table file appearing or disappearing
    // counts as a change.
    const qint64 stamp = info.exists() ? info.lastModified().toMSecsSinceEpoch() : -1;
    const qint64 size = info.exists() ? info.size() : -1;
    // Both the modification time and the size must match to skip, so an edit that keeps the
    // timestamp but changes the size is still noticed.
    if (!force && stamp == m_keysStamp && size == m_keysSize) {
        return false;
    }
    // The stamp is stored before loading, so a table that fails to load is not tried again until
    // the file changes.
    m_keysStamp = stamp;
    m_keysSize = size;
    const Result<ComputerKeys> table = ComputerKeys::load(path);
    if (!table) {
        qCWarning(lcServerNet).noquote() << table.error();
        return false;
    }
    m_link->setComputerKeys(*table);
    qCInfo(lcServerNet).noquote() << QStringLiteral("%1 computers enrolled").arg(table->entries().size());
    // Returns true only when a new table was handed to the link; the link's reload callback
    // receives this value.
    return true;
}

void ServerMain::sendSecretCommand(const QString& target, const QStringList& lines)
{
    // Unlike sendCommand, the text is sealed for the one named target. An empty datagram for text
    // that fits means the target has no key and is logged here. An oversized text falls through to
    // sendDatagram, which logs the size.
    const QByteArray bytes = AnsiText::encode(Envelope::addressedText(
        m_computerName, target, Envelope::joinLines(QStringList{Envelope::commandTag()} + lines)));
    const QByteArray datagram = m_link->sealFor(target, bytes);
    if (datagram.isEmpty() && bytes.size() <= Envelope::MaxBytes) {
        qCWarning(lcServerNet).noquote() << "not sent to" << target << "- it is not enrolled";
        return;
    }
    sendDatagram(bytes, datagram);
}

void ServerMain::sendEnvelope(const QString& text)
{
    const QByteArray bytes = AnsiText::encode(text);
    // The link refuses what is too long for one datagram (bodies are never
    // split) and everything while there are no keys.
    sendDatagram(bytes, m_link->seal(bytes));
}

void ServerMain::sendDatagram(const QByteArray& bytes, const QByteArray& datagram)
{
    try {
        // Broadcast sending is switched on before every send, and a failure here is ignored.
        m_ipx.setAllowSendBroadcast(true);
    } catch (const ESocketError&) {
        // The send below reports nothing either.
    }
    if (datagram.isEmpty()) {
        // An empty datagram is dropped. Only a too-long text is logged here; a refusal for lack of
        // keys passes silently.
        if (bytes.size() > Envelope::MaxBytes) {
            qCWarning(lcServerNet).noquote() << QStringLiteral("not sent: %1 bytes, at most %2 fit in one datagram")
                                                    .arg(bytes.size())
                                                    .arg(Envelope::MaxBytes);
        }
        return;
    }
    m_ipx.SendBuffer(datagram.constData(), static_cast<int>(datagram.size()));
}

void ServerMain::BroadcastToAll(const QString& text)
{
    sendEnvelope(Envelope::broadcastText(m_computerName, text));
}

void ServerMain::SendAddressed(const QString& target, const QString& body)
{
    sendEnvelope(Envelope::addressedText(m_computerName, target, body));
}

void ServerMain::sendCommand(const QString& target, const QStringList& lines)
{
    SendAddressed(target, Envelope::joinLines(QStringList{Envelope::commandTag()} + lines));
}

void ServerMain::sendErrorReply(const QString& target, const QString& text)
{
    sendCommand(target, Protocol::notice(text));
}

void ServerMain::IPX1ReceiveData(IPX* /*Sender*/, const char* Buffer, int BufferLength,
                                 const TSockAddrIPX& /*SockAddr*/, int /*SockAddrLen*/)
{
    try {
        // Dropped datagrams and time answers need nothing more, and a time request is answered at
        // once. Only Deliver carries an envelope on.
        switch (m_link->open(Buffer, BufferLength, m_received)) {
        case SealedLink::Result::Dropped:
        case SealedLink::Result::TimeAnswer:
            return;
        case SealedLink::Result::TimeRequest:
            answerTimeRequest(m_received);
            return;
        case SealedLink::Result::Deliver:
            break;
        }
        // Handlers may open modal windows, during which further datagrams
        // arrive and reuse m_received.
        const QByteArray envelope = std::move(m_received.plaintext);
        receiveEnvelope(envelope.constData(), static_cast<int>(envelope.size()));
    } catch (const std::exception& error) {
        qCWarning(lcServerNet) << "datagram handling failed:" << error.what();
    }
}

void ServerMain::answerTimeRequest(const SealedLink::Received& request)
{
    // The requester arrives as ANSI-encoded bytes. The answer is addressed to that name, and the
    // link builds its body from the request's challenge.
    const QString requester = AnsiText::decode(request.requester);
    SendAddressed(requester, m_link->timeAnswerBody(request.challenge));
}

void ServerMain::receiveEnvelope(const char* data, int length)
{
    const QString text = Envelope::decode(data, length, true);
    const QStringList lines = Envelope::splitLines(text);
    // An envelope needs a sender, a kind and at least one more line; shorter ones are ignored.
    if (lines.size() < 3) {
        return;
    }
    const QString& sender = lines.at(0);
    // The socket also receives this Server's own broadcasts, and they are ignored by name.
    if (sender == m_computerName) {
        return;
    }
    if (lines.at(2) == Protocol::startNow()) {
        // Only a name's first start counts. Announce then broadcasts this Server's own start so
        // the newcomer learns of it. The newcomer's repeated start is ignored here, which ends the
        // exchange.
        if (!m_peers.contains(sender)) {
            m_peers.insert(sender);
            m_peerList.append(sender);
            showPeer(sender, true);
            Q_EMIT peerAdded(sender);
            Q_EMIT peerListChanged();
            Announce();
        }
        return;
    }
    if (lines.at(2) == Protocol::endNow()) {
        // An end from a name never seen is ignored.
        if (m_peers.remove(sender)) {
            m_peerList.removeOne(sender);
            showPeer(sender, false);
            Q_EMIT peerRemoved(sender);
            Q_EMIT peerListChanged();
        }
        return;
    }
    // Other broadcasts are client requests; the body is every line from the third on, joined
    // again.
    if (lines.at(1) == Envelope::kindBroadcast()) {
        handleClientRequest(sender, Envelope::joinLines(lines.mid(2)));
        return;
    }
    if (lines.at(1) == Envelope::kindAddressed()) {
        // An addressed envelope is handled only when its third line names this computer, and its
        // body is the lines after that.
        if (lines.at(2) == m_computerName) {
            handleReply(sender, lines.mid(3));
        }
    }
}

void ServerMain::refreshComputerList()
{
    // Every Normal row is first marked Unreachable, then each known peer is set back to Normal or
    // added. Rows whose peer is absent end Unreachable, while Locked rows of absent peers keep
    // their state. Views receive all changes as one update.
    m_computers.beginUpdate();
    for (int i = 0; i < m_computers.count(); ++i) {
        ComputerEntry& row = m_computers.at(i);
        if (row.state == ComputerState::Normal) {
            m_computers.setState(row, ComputerState::Unreachable);
        }
    }
    for (const QString& name : std::as_const(m_peerList)) {
        if (ComputerEntry* row = m_computers.find(name)) {
            m_computers.setState(*row, ComputerState::Normal);
        } else {
            m_computers.add(name);
        }
    }
    m_computers.endUpdate();
    // The count covers all rows in the list, not only those marked Normal.
    Q_EMIT statusText(1,
                      QStringLiteral("有") + QString::number(m_computers.count()) + QStringLiteral("台计算机在网上"));
}

void ServerMain::showPeer(const QString& name, bool present)
{
    // What refreshComputerList would do for this one computer. A view
    // redraws the whole list when rows come: the rows that come in one turn
    // of the event loop come to it at once.
    if (!m_peerRowsOpen) {
        m_peerRowsOpen = true;
        m_computers.beginUpdate();
        QTimer::singleShot(0, this, &ServerMain::endPeerRows);
    }
    ComputerEntry* row = m_computers.find(name);
    if (present) {
        if (row != nullptr) {
            m_computers.setState(*row, ComputerState::Normal);
        } else {
            m_computers.add(name);
        }
    } else if (row != nullptr && row->state == ComputerState::Normal) {
        m_computers.setState(*row, ComputerState::Unreachable);
    }
    Q_EMIT statusText(1,
                      QStringLiteral("有") + QString::number(m_computers.count()) + QStringLiteral("台计算机在网上"));
}

void ServerMain::endPeerRows()
{
    // The flag makes endUpdate run once per beginUpdate, whether the timer or the destructor comes
    // first.
    if (m_peerRowsOpen) {
        m_peerRowsOpen = false;
        m_computers.endUpdate();
    }
}

void ServerMain::handleReply(const QString& sender, const QStringList& body)
{
    ComputerEntry* row = m_computers.find(sender);
    // A reply from a computer that is not in the list only adds its row; the reply itself is not
    // handled.
    if (row == nullptr) {
        m_computers.add(sender);
        return;
    }
    const std::optional<Protocol::Reply> reply = Protocol::parseReply(Protocol::readBody(body).head);
    if (!reply) {
        return;
    }
    // The data start at the body's third line.
    const QStringList data = body.mid(2);
    switch (*reply) {
    case Protocol::Reply::Status:
        // A first data line equal to lockedText marks the row Locked; any other value, or none,
        // marks it Normal.
        m_computers.setState(*row,
                             data.value(0) == Protocol::lockedText() ? ComputerState::Locked : ComputerState::Normal);
        break;
    case Protocol::Reply::Resources:
    case Protocol::Reply::System:
        Q_EMIT informationReceived(sender, data.join(u'\n'));
        break;
    case Protocol::Reply::Message: {
        // The sound file is taken from the data folder. The entry is the sender and the time, a
        // line of 44 dashes, then the message lines.
        m_services.sound.playAndWait(QDir(m_dataFolder).filePath(QStringLiteral("MsgSound.wav")));
        const QString entry = QStringLiteral("发件人：") + sender + QStringLiteral("    发送时间：") +
                              DateTime::dateTimeText(m_services.clock.now()) + u'\n' + QString(44, u'-') + u'\n' +
                              data.join(u'\n');
        Q_EMIT inboxMessage(entry);
        Q_EMIT bringToFront();
        break;
    }
    case Protocol::Reply::TaskList:
        Q_EMIT bringToFront();
        Q_EMIT taskListReceived(sender, data);
        break;
    case Protocol::Reply::EndTask:
        Q_EMIT bringToFront();
        Q_EMIT taskEndReported(sender, data.join(u'\n'));
        break;
    // These replies are recognised but need no action here.
    case Protocol::Reply::Short:
    case Protocol::Reply::RollCall:
        break;
    }
}

void ServerMain::handleClientRequest(const QString& sender, const QString& rawBody)
{
    const std::optional<Protocol::Request> request = Protocol::parseRequest(rawBody);
    if (!request) {
        return;
    }
    using Kind = Protocol::Request::Kind;
    try {
        // This first switch handles the requests that need no request handler; the other kinds
        // break out to the second switch.
        switch (request->kind) {
        case Kind::History: {
            const ClientHistoryRecorder::Outcome outcome = m_history->record(request->text, sender);
            if (outcome.passedWarningSize) {
                Q_EMIT clientHistoryLarge(m_history->path(), outcome.fileSize);
            }
            return;
        }
        case Kind::AnotherServer:
            qCWarning(lcServerNet).noquote() << "another Server runs on" << sender;
            Q_EMIT anotherServerStarted(sender);
            return;
        case Kind::SessionQuestion:
            answerSessionQuestion(sender);
            return;
        case Kind::Checkout:
        case Kind::ChangeToInternet:
        case Kind::Bill:
        case Kind::MemberLogOn:
        case Kind::CardPasswordChange:
            break;
        }
        // Without a request handler, the remaining requests are dropped and no answer is sent.
        if (m_requestHandler == nullptr) {
            return;
        }
        switch (request->kind) {
        case Kind::Checkout:
            m_requestHandler->checkoutRequested(sender);
            break;
        case Kind::ChangeToInternet:
            m_requestHandler->changeToInternetRequested(sender);
            break;
        case Kind::Bill:
            m_requestHandler->billRequested(sender);
            break;
        case Kind::MemberLogOn:
            m_requestHandler->memberLogOnRequested(sender, request->mode, request->card, request->password);
            break;
        case Kind::CardPasswordChange:
            m_requestHandler->cardPasswordChangeRequested(sender, request->password, request->newPassword);
            break;
        case Kind::History:
        case Kind::AnotherServer:
        case Kind::SessionQuestion:
            break;
        }
    } catch (const std::exception& error) {
        qCWarning(lcServerNet) << "client request failed:" << error.what();
    } catch (...) {
        qCWarning(lcServerNet) << "client request failed";
    }
}

void ServerMain::answerSessionQuestion(const QString& sender)
{
    // In the free period, any computer that asks is told at once to run without limit, even one
    // with no row in the list.
    if (m_settings.inFreePeriod(m_services.clock.now().time())) {
        sendCommand(sender, Protocol::startSession(Protocol::SessionMode::NoLimit));
        return;
    }
    const ComputerEntry* row = m_computers.find(sender);
    // Outside the free period, only a computer whose row is in session gets an answer; others get
    // none.
    if (row == nullptr || !row->inSession()) {
        return;
    }
    // The client needs a moment after its start before it can act on the
    // answer. The wait does not hold up the other datagrams: the answer is
    // sent from a timer, with the session as it is then.
    QTimer::singleShot(m_sessionAnswerDelayMs, this, [this, sender] {
        const ComputerEntry* current = m_computers.find(sender);
        if (current == nullptr || !current->inSession()) {
            return;
        }
        // A type that cannot be read is told nothing: the PC stays locked
        // rather than run without restriction.
        if (const std::optional<Protocol::SessionType> type = Protocol::parseSessionType(current->sessionType)) {
            sendCommand(sender, Protocol::startSession(Protocol::modeFor(*type)));
        } else {
            qCWarning(lcServerNet).noquote() << sender << "has a session of an unknown type; it is not told to unlock";
        }
    });
}

} // namespace brenvik
