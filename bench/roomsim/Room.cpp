/*
 * Simulates a room of client PCs on one datagram socket, with every datagram sealed and opened by
 * a SealedLink in the client role. start() opens the socket and keeps asking for Server's time,
 * backing off between tries. receiveDatagram() skips the room's own echoes, opens the rest, and on
 * the first time answer marks the room ready and announces every PC. Delivered envelopes go
 * through handleEnvelope() to the status poll, roll call and command handlers, which read and
 * change the per-PC state in m_pcs. Every step bumps a counter that statsLine() prints.
 */
#include "bench/roomsim/Room.h"

#include "client/ClientMessenger.h"
#include "common/AnsiText.h"
#include "common/Clock.h"
#include "common/net/Envelope.h"
#include "common/net/Protocol.h"

#include <QLoggingCategory>
#include <QRandomGenerator>

// Warnings and progress go to this category; the room's event lines go out through the report
// signal instead.
Q_LOGGING_CATEGORY(lcRoomSim, "brenvik.roomsim")

namespace brenvik {

namespace {

// The backoff between time requests starts here and doubles up to the limit below: 2000, 4000,
// 8000, 16000, then 30000 (not 32000) from then on.
constexpr int FirstTimePauseMs = 2'000;
constexpr int LongestTimePauseMs = 30'000;

// Gives the status word shared by status replies and roll-call replies.
QString lockedText(bool locked)
{
    return locked ? Protocol::lockedText() : Protocol::normalText();
}

} // namespace

Room::Room(const RoomKeys& keys, const Clock& clock, Options options, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_options(std::move(options))
    , m_link(SealedLink::Role::Client, keys, clock)
{
    m_pcs.reserve(static_cast<size_t>(m_options.names.size()));
    for (const QString& name : std::as_const(m_options.names)) {
        // Empty and repeated names are skipped, so count() can be smaller than names.size(). For
        // example, names {"A", "", "A", "B"} give two PCs, with A at 0 and B at 1. An index in
        // m_byName is always a position in m_pcs.
        if (name.isEmpty() || m_byName.contains(name)) {
            continue;
        }
        m_byName.insert(name, static_cast<int>(m_pcs.size()));
        // Each PC starts with the configured locked flag and the not-started mode.
        m_pcs.push_back(Pc{name, m_options.startLocked, Protocol::notStartedMode()});
    }
    m_ipx.setLocalSocketNumber(m_options.port);
    m_ipx.setRemoteSocketNumber(m_options.port);
    m_ipx.setBroadcastAddress(m_options.broadcast);
    // Each incoming datagram goes to receiveDatagram; the sender address and the last argument are
    // not used.
    m_ipx.OnReceiveData = [this](IPX*, const char* buffer, int length, const TSockAddrIPX&, int) {
        receiveDatagram(buffer, length);
    };
    // Single-shot, so each askServerTime() call schedules the next try with a longer pause instead
    // of the timer repeating at a fixed rate.
    m_timeRetry.setSingleShot(true);
    connect(&m_timeRetry, &QTimer::timeout, this, &Room::askServerTime);
}

Room::~Room() = default;

int Room::find(const QString& nameOrNumber) const
{
    // A name match wins over a number, so a PC named "2" is found by name even when the string is
    // also a valid number. With count 5, "3" gives 2, while "0" and "6" give -1.
    if (const auto it = m_byName.constFind(nameOrNumber); it != m_byName.cend()) {
        return it.value();
    }
    bool ok = false;
    const int number = nameOrNumber.toInt(&ok);
    return ok && number >= 1 && number <= count() ? number - 1 : -1;
}

void Room::start()
{
    // Calling start twice does nothing, and an empty room never opens the socket. askServerTime
    // relies on this, because it uses nameAt(0).
    if (m_started || m_pcs.empty()) {
        return;
    }
    m_ipx.setRemoteNetworkNumber(QStringLiteral("0.0.0.0"));
    m_ipx.setRemoteNodeNumber(QStringLiteral("ff.ff.ff.ff.ff.ff"));
    m_ipx.Open();
    m_started = true;
    // Resets the backoff so the first retry comes after 2 s.
    m_retryPauseMs = 0;
    qCInfo(lcRoomSim).noquote() << QStringLiteral("%1 PCs on port %2, sending to %3; socket receive buffer %4 bytes")
                                       .arg(count())
                                       .arg(m_options.port)
                                       .arg(m_options.broadcast.toString())
                                       .arg(m_ipx.receiveBufferBytes());
    askServerTime();
}

void Room::stop()
{
    if (!m_started) {
        return;
    }
    m_timeRetry.stop();
    // EndNow goes out only when the PCs have announced themselves.
    if (m_ready) {
        withdrawAll();
    }
    m_started = false;
    m_ready = false;
    // Both flags are already cleared at this point, so a failed Close is only logged and the room
    // still ends up stopped.
    try {
        m_ipx.Close();
    } catch (const ESocketError& error) {
        qCWarning(lcRoomSim).noquote() << QStringLiteral("closing the socket failed: %1").arg(error.message());
    }
}

bool Room::send(const QString& envelope)
{
    const QByteArray bytes = AnsiText::encode(envelope);
    // An envelope over the size limit is not sealed. Both that case and a seal that returns
    // nothing count as failed sends.
    const QByteArray datagram = bytes.size() > Envelope::MaxBytes ? QByteArray() : m_link.seal(bytes);
    if (datagram.isEmpty()) {
        ++m_sendFailed;
        qCWarning(lcRoomSim).noquote() << QStringLiteral("not sent (%1 bytes): cannot be sealed").arg(bytes.size());
        return false;
    }
    if (!m_ipx.SendBuffer(datagram.constData(), static_cast<int>(datagram.size()))) {
        ++m_sendFailed;
        // A burst may fill the socket; report the first failures only.
        if (m_sendFailed <= 10) {
            qCWarning(lcRoomSim).noquote()
                << QStringLiteral("send failed: %1 (%2)").arg(IPX::ErrorText(m_ipx.lastError())).arg(m_ipx.lastError());
        }
        return false;
    }
    // Remembered only after a successful send, so the socket's own broadcast echo is recognised in
    // receiveDatagram.
    m_sentNonces.remember(datagram);
    ++m_sent;
    return true;
}

bool Room::reply(int pc, const QString& target, const QStringList& lines)
{
    // The body starts with the command tag line and is addressed from the PC to the target.
    return send(
        Envelope::addressedText(nameAt(pc), target, Envelope::joinLines(QStringList{Envelope::commandTag()} + lines)));
}

bool Room::request(int pc, const QString& text)
{
    // Nothing is sent before the time answer or for an index outside 0 to count()-1.
    if (!m_ready || pc < 0 || pc >= count()) {
        return false;
    }
    return send(Envelope::broadcastText(nameAt(pc), text));
}

void Room::announceAll()
{
    for (const Pc& pc : m_pcs) {
        send(Envelope::broadcastText(pc.name, Protocol::startNow()));
    }
}

void Room::withdrawAll()
{
    for (const Pc& pc : m_pcs) {
        send(Envelope::broadcastText(pc.name, Protocol::endNow()));
    }
}

void Room::askServerTime()
{
    if (!m_started) {
        return;
    }
    ++m_timeRequests;
    if (m_timeRequests > 1) {
        qCInfo(lcRoomSim).noquote() << QStringLiteral("asking Server's time again (request %1)").arg(m_timeRequests);
    }
    // The time request is sent under the first PC's name.
    send(Envelope::broadcastText(nameAt(0), m_link.newTimeRequestBody()));
    // As a Client does: again after 2 s, 4 s, 8 s … at most 30 s apart.
    m_retryPauseMs = m_retryPauseMs == 0 ? FirstTimePauseMs : std::min(2 * m_retryPauseMs, LongestTimePauseMs);
    m_timeRetry.start(m_retryPauseMs);
}

void Room::receiveDatagram(const char* data, int length)
{
    ++m_received;
    // An echo of the room's own datagram is counted in m_own and never reaches the seal.
    if (m_sentNonces.take(data, length)) {
        ++m_own;
        return;
    }
    try {
        const SealedLink::Result result = m_link.open(data, length, m_opened);
        // Any time answer stops the retries and resets the backoff. Only the first one makes the
        // room ready, announces the PCs and, if enabled, sends one billing question per PC.
        if (result == SealedLink::Result::TimeAnswer) {
            m_timeRetry.stop();
            m_retryPauseMs = 0;
            m_timeRequests = 0;
            if (!m_ready) {
                m_ready = true;
                announceAll();
                Q_EMIT report(QStringLiteral("ready %1").arg(count()));
                if (m_options.askBilling) {
                    for (int pc = 0; pc < count(); ++pc) {
                        request(pc, Protocol::requestText(
                                        Protocol::Request::simple(Protocol::Request::Kind::SessionQuestion)));
                    }
                }
            }
            return;
        }
        if (result != SealedLink::Result::Deliver) {
            // Other non-delivered results are dropped. A resync starts a new time request only
            // when no retry is pending, so two retry chains never run at once.
            if (m_link.needsResync() && !m_timeRetry.isActive()) {
                askServerTime();
            }
            return;
        }
        ++m_delivered;
        // The plaintext is moved out of m_opened, which the next open() fills again.
        const QByteArray envelope = std::move(m_opened.plaintext);
        handleEnvelope(envelope.constData(), static_cast<int>(envelope.size()));
    } catch (const std::exception& error) {
        qCWarning(lcRoomSim) << "datagram handling failed:" << error.what();
    }
}

void Room::handleEnvelope(const char* data, int length)
{
    const QStringList lines = Envelope::splitLines(Envelope::decode(data, length, false));
    if (lines.size() < 3) {
        return;
    }
    const QString& sender = lines.at(0);
    if (m_byName.contains(sender)) {
        return; // the PCs of the room know each other
    }
    if (lines.at(2).contains(Protocol::startNow())) {
        Q_EMIT report(QStringLiteral("startnow-from ") + sender);
        if (!m_peers.contains(sender)) {
            m_peers.append(sender);
            Q_EMIT report(QStringLiteral("peer+ ") + sender);
            // Every PC that hears a new computer announces itself to it.
            announceAll();
        }
        return;
    }
    if (lines.at(2).contains(Protocol::endNow())) {
        if (m_peers.removeOne(sender)) {
            Q_EMIT report(QStringLiteral("peer- ") + sender);
        }
        return;
    }
    if (lines.at(1) == Envelope::kindBroadcast()) {
        const QString body = lines.mid(2).join(QStringLiteral("\r\n"));
        if (body.contains(Protocol::statusPoll())) {
            handleStatusPoll(sender);
        } else if (body.contains(Protocol::rollCall())) {
            handleRollCall(sender);
        }
        return;
    }
    if (lines.at(1) == Envelope::kindAddressed()) {
        const int pc = m_byName.value(lines.at(2), -1);
        if (pc >= 0) {
            handleCommand(pc, sender, lines.mid(3));
        }
    }
}

void Room::handleStatusPoll(const QString& sender)
{
    ++m_statusPolls;
    if (!m_options.quiet) {
        Q_EMIT report(QStringLiteral("status-poll ") + sender);
    }
    // The limit follows the Client's wait rule at the simulated clock's time. With statusWait off,
    // or a limit of 0, every reply goes out at once.
    const int limit = m_options.statusWait ? ClientMessenger::statusReplyWaitLimitMs(m_clock.now().time()) : 0;
    for (int pc = 0; pc < count(); ++pc) {
        // Each PC draws its own delay from 0 to limit-1; with a limit of 1000, for example, a PC
        // waits 0 to 999 ms. A draw of 0 replies synchronously.
        const int wait = limit > 0 ? static_cast<int>(QRandomGenerator::global()->bounded(limit)) : 0;
        if (wait == 0) {
            sendStatusReply(pc, sender);
        } else {
            // The timer's context is this, so a pending reply is dropped if the room is destroyed
            // first.
            QTimer::singleShot(wait, this, [this, pc, sender] { sendStatusReply(pc, sender); });
        }
    }
}

void Room::sendStatusReply(int pc, const QString& target)
{
    // Delayed replies that fire after stop() are dropped.
    if (!m_started) {
        return;
    }
    const bool locked = m_pcs.at(static_cast<size_t>(pc)).locked;
    if (reply(pc, target, Protocol::replyLines(Protocol::Reply::Status, {lockedText(locked)}))) {
        ++m_statusReplies;
    }
}

void Room::handleRollCall(const QString& sender)
{
    ++m_rollCalls;
    Q_EMIT report(QStringLiteral("roll-call ") + sender);
    // A roll call is answered by every PC at once, with no wait.
    for (int pc = 0; pc < count(); ++pc) {
        const Pc& state = m_pcs.at(static_cast<size_t>(pc));
        reply(pc, sender, Protocol::replyLines(Protocol::Reply::RollCall, {state.name, lockedText(state.locked)}));
    }
}

void Room::handleCommand(int pc, const QString& sender, QStringList lines)
{
    ++m_commands;
    Pc& state = m_pcs.at(static_cast<size_t>(pc));
    // Only commands that start with the command tag change state; untagged ones are just reported.
    const bool tagged = !lines.isEmpty() && lines.first() == Envelope::commandTag();
    if (tagged) {
        lines.removeFirst();
    }
    Q_EMIT report(QStringLiteral("command ") + state.name + u' ' + sender + u' ' + lines.join(u'|'));
    if (!tagged || lines.isEmpty()) {
        return;
    }
    // An unparsable command maps to BootTime, which falls into default and changes nothing.
    switch (Protocol::parseCommand(lines.first()).value_or(Protocol::Command::BootTime)) {
    case Protocol::Command::StartSession:
        state.locked = false;
        // The mode comes from the second line, or is empty when there is none.
        state.mode = lines.value(1);
        break;
    case Protocol::Command::EndSession:
        state.locked = true;
        state.mode = Protocol::notStartedMode();
        break;
    case Protocol::Command::Lock:
        state.locked = true;
        // Lock is the only command the PC acknowledges.
        reply(pc, sender, Protocol::replyLines(Protocol::Reply::Short, {QStringLiteral("已经被成功锁定")}));
        break;
    case Protocol::Command::Unlock:
        state.locked = false;
        break;
    default:
        break;
    }
}

QString Room::statsLine() const
{
    int locked = 0;
    for (const Pc& pc : m_pcs) {
        locked += pc.locked ? 1 : 0;
    }
    QString text = QStringLiteral("stats pcs %1 locked %2 peers %3 received %4 own %5 delivered %6 sent %7 "
                                  "send-failed %8 status-polls %9 status-replies %10 roll-calls %11 commands %12")
                       .arg(count())
                       .arg(locked)
                       .arg(m_peers.size())
                       .arg(m_received)
                       .arg(m_own)
                       .arg(m_delivered)
                       .arg(m_sent)
                       .arg(m_sendFailed)
                       .arg(m_statusPolls)
                       .arg(m_statusReplies)
                       .arg(m_rollCalls)
                       .arg(m_commands);
    // The table fixes the order and key of the per-reason drop counts that follow the total.
    static constexpr struct
    {
        SealedLink::Drop reason;
        const char* key;
    } Reasons[] = {
        {SealedLink::Drop::Format, "format"},         {SealedLink::Drop::KeyId, "key-id"},
        {SealedLink::Drop::Decryption, "decryption"}, {SealedLink::Drop::BadSignature, "bad-signature"},
        {SealedLink::Drop::Unsigned, "unsigned"},     {SealedLink::Drop::Time, "time"},
        {SealedLink::Drop::Replay, "replay"},         {SealedLink::Drop::TooManyTimeRequests, "time-requests"},
    };
    text += QStringLiteral(" dropped %1").arg(m_link.droppedTotal());
    for (const auto& entry : Reasons) {
        text += u' ' + QLatin1String(entry.key) + u'=' + QString::number(m_link.dropped(entry.reason));
    }
    return text;
}

} // namespace brenvik
