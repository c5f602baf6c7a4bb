/*
 * Carries Client's side of the sealed datagram traffic over one IPX socket. start() opens the
 * socket and broadcasts time requests with growing pauses until the SealedLink reports Server's
 * time answer; the first such answer triggers the announcement and synchronized(). Each datagram
 * is unsealed in receiveDatagram, then handleEnvelope keeps the peer list from announcements,
 * answers polls and roll calls, and passes commands addressed to this name on as commandReceived
 * after the signature, rate-limit and key checks. Every send goes through send(), which encodes,
 * checks the size and seals; failures surface as ESocketError, which callers either pass on or
 * log. stop() undoes start(), so a later start() announces anew.
 */
#include "client/ClientMessenger.h"

#include "common/AnsiText.h"
#include "common/Clock.h"
#include "common/DateTime.h"
#include "common/net/Envelope.h"
#include "common/net/Protocol.h"

#include <QLoggingCategory>
#include <QRandomGenerator>

#include <cmath>

Q_LOGGING_CATEGORY(lcClientNet, "brenvik.client.net")

namespace brenvik {

namespace {

constexpr int FirstTimePauseMs = 2'000;
constexpr int LongestTimePauseMs = 30'000;

} // namespace

ClientMessenger::ClientMessenger(const RoomKeys& keys, const Clock& clock, std::function<QString()> nameSource,
                                 std::function<bool()> isLocked, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_nameSource(std::move(nameSource))
    , m_isLocked(std::move(isLocked))
    , m_link(std::make_unique<SealedLink>(SealedLink::Role::Client, keys, clock))
{
    m_ipx.setLocalSocketNumber(11011);
    m_ipx.setRemoteSocketNumber(11011);
    m_ipx.OnReceiveData = [this](IPX* sender, const char* buffer, int length, const TSockAddrIPX& address,
                                 int addressLength) {
        receiveDatagram(sender, buffer, length, address, addressLength);
    };
    m_monotonic.start();
    m_timeRetry.setSingleShot(true);
    connect(&m_timeRetry, &QTimer::timeout, this, &ClientMessenger::askServerTime);
    m_peerAnswer.setSingleShot(true);
    // A delayed announcement has no caller to pass a send failure to, so the failure is logged
    // here.
    connect(&m_peerAnswer, &QTimer::timeout, this, [this] {
        try {
            Announce();
        } catch (const ESocketError& error) {
            qCWarning(lcClientNet).noquote() << QStringLiteral("announcement not sent: %1").arg(error.message());
        }
    });
}

ClientMessenger::~ClientMessenger() = default;

int ClientMessenger::statusReplyWaitLimitMs(const QTime& timeOfDay)
{
    // lround turns the day fraction into 0 or 1, so the limit is either 0 ms or 200 ms; with a
    // limit of 0, handleEnvelope replies at once.
    return 200 * static_cast<int>(std::lround(DateTime::dayFraction(timeOfDay)));
}

void ClientMessenger::start()
{
    // A second start() while running, or any start() without keys, does nothing.
    if (!enrolled() || m_started) {
        return;
    }
    m_ownName = m_nameSource();
    m_link->setOwnName(m_ownName);
    // The all-ones node number addresses every node, so each datagram goes to the whole network;
    // the target of SendTo is carried inside the envelope, not in the datagram's address.
    m_ipx.setRemoteNetworkNumber(QStringLiteral("0.0.0.0"));
    m_ipx.setRemoteNodeNumber(QStringLiteral("ff.ff.ff.ff.ff.ff"));
    m_ipx.Open();
    m_started = true;
    m_retryPauseMs = 0;
    // The pause is reset first, so this request is followed by a retry after 2 s.
    askServerTime();
}

void ClientMessenger::stop()
{
    if (!m_started) {
        return;
    }
    m_timeRetry.stop();
    m_peerAnswer.stop();
    // "EndNow" is sent only once the link is synchronized; if it cannot be sent, the socket is
    // closed anyway.
    if (m_link->synchronized()) {
        try {
            SendRequest(Protocol::endNow());
        } catch (const ESocketError&) {
            // Leaving anyway.
        }
    }
    m_started = false;
    // Cleared so that the first time answer after the next start() announces again and emits
    // synchronized() again.
    m_announcedOnce = false;
    m_ipx.Close();
    // The end of a burst of drops reaches the log too.
    m_link->summarizeDrops(true);
}

void ClientMessenger::askServerTime()
{
    if (!m_started) {
        return;
    }
    try {
        send(Envelope::broadcastText(m_ownName, m_link->newTimeRequestBody()));
    } catch (const ESocketError& error) {
        qCWarning(lcClientNet).noquote() << QStringLiteral("time request not sent: %1").arg(error.message());
    }
    // Ask again until Server answers: 2 s, 4 s, 8 s … up to 30 s apart.
    m_retryPauseMs = m_retryPauseMs == 0 ? FirstTimePauseMs : std::min(2 * m_retryPauseMs, LongestTimePauseMs);
    // Traced: 0 becomes 2000, then 4000, 8000 and 16000; the next doubling to 32000 is capped at
    // 30000, which then repeats. A time answer stops the timer and resets the pause to 0.
    m_timeRetry.start(m_retryPauseMs);
}

void ClientMessenger::send(const QString& envelope)
{
    const QByteArray bytes = AnsiText::encode(envelope);
    // An oversized envelope is refused before it is sealed. It and an empty seal are raised as
    // ESocketError, so callers handle them like a failed send.
    if (bytes.size() > Envelope::MaxBytes) {
        throw ESocketError(IPX::ErrorText(10040), 10040);
    }
    const QByteArray datagram = m_link->seal(bytes);
    if (datagram.isEmpty()) {
        throw ESocketError(IPX::ErrorText(10039), 10039);
    }
    m_ipx.setAllowSendBroadcast(true);
    m_ipx.SendBufferOrRaise(datagram.constData(), static_cast<int>(datagram.size()));
}

void ClientMessenger::Announce()
{
    m_ownName = m_nameSource();
    m_link->setOwnName(m_ownName);
    m_lastAnnounceMs = m_monotonic.elapsed();
    SendRequest(Protocol::startNow());
}

void ClientMessenger::answerNewPeer()
{
    // Announcements under the room key can come from anybody who has it:
    // a flood of made-up names costs one announcement per interval.
    if (m_peerAnswer.isActive()) {
        return;
    }
    // Example: last announcement at 5000 ms and now 6200 ms gives a wait of 5000 + 2000 − 6200 =
    // 800 ms. Before any announcement (−1), the answer goes out at once.
    const qint64 wait = m_lastAnnounceMs < 0 ? 0 : m_lastAnnounceMs + PeerAnswerIntervalMs - m_monotonic.elapsed();
    if (wait <= 0) {
        Announce();
    } else {
        m_peerAnswer.start(static_cast<int>(wait));
    }
}

void ClientMessenger::SendRequest(const QString& text)
{
    send(Envelope::broadcastText(m_ownName, text));
}

void ClientMessenger::SendTo(const QString& target, const QString& body)
{
    send(Envelope::addressedText(m_ownName, target, body));
}

void ClientMessenger::Reply(const QString& target, const QStringList& lines)
{
    SendTo(target, Envelope::joinLines(QStringList{Envelope::commandTag()} + lines));
}

void ClientMessenger::ShortReply(const QString& target, const QString& text)
{
    Reply(target, Protocol::replyLines(Protocol::Reply::Short, {text}));
}

void ClientMessenger::receiveDatagram(IPX* /*Sender*/, const char* Buffer, int BufferLength,
                                      const TSockAddrIPX& /*SockAddr*/, int /*SockAddrLen*/)
{
    try {
        // m_received is reused for every datagram; open() fills it only for the results that
        // deliver a message.
        const SealedLink::Result result = m_link->open(Buffer, BufferLength, m_received);
        if (result == SealedLink::Result::TimeAnswer) {
            m_timeRetry.stop();
            m_retryPauseMs = 0;
            // Later time answers only stop the retries; the announcement and the signal come just
            // once per start().
            if (!m_announcedOnce) {
                m_announcedOnce = true;
                Announce();
                Q_EMIT synchronized();
            }
            return;
        }
        if (result != SealedLink::Result::Deliver) {
            // A datagram the link could not use triggers a new time request only when the link
            // asks for one and no retry is already waiting.
            if (m_link->needsResync() && !m_timeRetry.isActive()) {
                askServerTime();
            }
            return;
        }
        // The plaintext is moved out so that the reused buffer keeps no copy of it.
        const QByteArray envelope = std::move(m_received.plaintext);
        receiveEnvelope(envelope.constData(), static_cast<int>(envelope.size()), m_received.signedByServer,
                        m_received.underComputerKey);
    } catch (const std::exception& error) {
        qCWarning(lcClientNet) << "datagram handling failed:" << error.what();
    }
}

void ClientMessenger::receiveEnvelope(const char* data, int length, bool signedByServer, bool forThisPc)
{
    try {
        handleEnvelope(data, length, signedByServer, forThisPc);
    } catch (const ESocketError& error) {
        // An answer that cannot be sent is given up.
        qCWarning(lcClientNet).noquote() << QStringLiteral("answer not sent: %1").arg(error.message());
    }
}

void ClientMessenger::handleEnvelope(const char* data, int length, bool signedByServer, bool forThisPc)
{
    // lines[0] is the sender and lines[1] the kind; lines[2] is the broadcast text or, for an
    // addressed envelope, the target name.
    const QStringList lines = Envelope::splitLines(Envelope::decode(data, length, false));
    if (lines.size() < 3) {
        return;
    }
    const QString& sender = lines.at(0);
    // Our own broadcasts come back on the same socket and are ignored.
    if (sender == m_ownName) {
        return;
    }
    // Announcements are recognized by content in the third line whatever the kind, and an
    // announced name already listed is not added twice.
    if (lines.at(2).contains(Protocol::startNow())) {
        if (!m_peerList.contains(sender)) {
            addPeer(sender);
        }
        return;
    }
    if (lines.at(2).contains(Protocol::endNow())) {
        if (m_peerList.removeOne(sender)) {
            Q_EMIT peersChanged();
        }
        return;
    }
    if (lines.at(1) == Envelope::kindBroadcast()) {
        // A broadcast body spread over several lines is joined back with CR LF before the search.
        const QString body = lines.mid(2).join(QStringLiteral("\r\n"));
        if (body.contains(Protocol::statusPoll())) {
            const int limit = statusReplyWaitLimitMs(m_clock.now().time());
            // bounded(limit) picks a value in [0, limit), so after noon the wait lies between 0
            // and 199 ms.
            const int wait = limit > 0 ? static_cast<int>(QRandomGenerator::global()->bounded(limit)) : 0;
            if (wait == 0) {
                sendStatusReply(sender);
            } else {
                // Replies of a whole room are spread out this way; the wait
                // holds up nothing else.
                QTimer::singleShot(wait, this, [this, sender] { sendStatusReply(sender); });
            }
        } else if (body.contains(Protocol::rollCall())) {
            Reply(sender, Protocol::replyLines(Protocol::Reply::RollCall, {m_ownName, stateText()}));
        }
        return;
    }
    if (lines.at(1) == Envelope::kindAddressed()) {
        // A message signed by Server skips the per-sender limit; only unsigned messages from other
        // PCs are counted against it.
        if (lines.at(2) == m_ownName && (signedByServer || admitPeerMessage(sender))) {
            const QStringList command = lines.mid(3);
            const std::optional<Protocol::Command> kind = Protocol::parseCommand(Protocol::readBody(command).head);
            // Only commands that Protocol marks as carrying a secret need this PC's own computer
            // key; other commands are taken under the room key.
            if (kind && Protocol::carriesSecret(*kind) && !forThisPc) {
                // Every PC of the room could read it: not from our Server.
                qCWarning(lcClientNet).noquote()
                    << QStringLiteral("\"%1\" refused: it did not come sealed for this computer alone")
                           .arg(Protocol::commandText(*kind));
                return;
            }
            Q_EMIT commandReceived(sender, command);
        }
    }
}

void ClientMessenger::addPeer(const QString& name)
{
    // Announcements beyond MaxPeers are counted but not listed and not answered.
    if (m_peerList.size() >= MaxPeers) {
        ++m_peersRefused;
        const qint64 now = m_monotonic.elapsed();
        // At most one log line per 60 s, each with the running total of refused names.
        if (m_peersFullLoggedMs < 0 || now - m_peersFullLoggedMs >= 60'000) {
            m_peersFullLoggedMs = now;
            qCWarning(lcClientNet).noquote()
                << QStringLiteral("%1 computers listed already: %2 more not listed").arg(MaxPeers).arg(m_peersRefused);
        }
        return;
    }
    m_peerList.append(name);
    Q_EMIT peersChanged();
    answerNewPeer();
}

bool ClientMessenger::admitPeerMessage(const QString& sender)
{
    if (m_peerLimit.admit(sender, m_monotonic.elapsed())) {
        return true;
    }
    // One line for the first drop from a sender and then one every hundred,
    // so that the flood does not move into the log.
    const quint64 fromSender = m_peerLimit.droppedFrom(sender);
    const quint64 total = m_peerLimit.dropped();
    // Example: a sender's first drop is logged, and so is the 100th, 200th and so on of all drops
    // together; the drops in between are only counted.
    if (fromSender == 1 || total % 100 == 0) {
        qCWarning(lcClientNet).noquote() << QStringLiteral("messages from %1 over the limit: %2 dropped (%3 in all)")
                                                .arg(Protocol::oneLine(sender))
                                                .arg(fromSender)
                                                .arg(total);
    }
    return false;
}

QString ClientMessenger::stateText() const
{
    return m_isLocked() ? Protocol::lockedText() : Protocol::normalText();
}

void ClientMessenger::sendStatusReply(const QString& sender)
{
    try {
        Reply(sender, Protocol::replyLines(Protocol::Reply::Status, {stateText()}));
    } catch (const ESocketError& error) {
        qCWarning(lcClientNet).noquote() << QStringLiteral("status reply not sent: %1").arg(error.message());
    }
}

} // namespace brenvik
