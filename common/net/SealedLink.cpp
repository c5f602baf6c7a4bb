#include "common/net/SealedLink.h"

#include "common/AnsiText.h"
#include "common/Clock.h"
#include "common/net/Envelope.h"
#include "common/net/IPX.h"
#include "common/net/Protocol.h"

#include <QLoggingCategory>

#include <limits>
#include <sodium.h>

Q_LOGGING_CATEGORY(lcSeal, "brenvik.net.seal")

namespace brenvik {

// The socket's buffer and the seal agree on the longest datagram.
static_assert(IPX::MaxDatagram == Seal::MaxDatagram);

namespace {

constexpr int MaxHeadLines = 5;
constexpr int MaxRateEntries = 4096;

// The first lines of an envelope, as views into its bytes, split as
// Envelope::splitLines splits text. Returns how many were found (at most max;
// max + 1 means there are more).
int headLines(QByteArrayView bytes, QByteArrayView* lines, int max)
{
    int count = 0;
    qsizetype start = 0;
    const qsizetype size = bytes.size();
    const char* data = bytes.constData();
    for (qsizetype i = 0; i < size; ++i) {
        const char c = data[i];
        if (c != '\r' && c != '\n') {
            continue;
        }
        if (count == max) {
            return max + 1;
        }
        lines[count++] = QByteArrayView(data + start, i - start);
        if (c == '\r' && i + 1 < size && data[i + 1] == '\n') {
            ++i;
        }
        start = i + 1;
    }
    if (start < size) {
        if (count == max) {
            return max + 1;
        }
        lines[count++] = QByteArrayView(data + start, size - start);
    }
    return count;
}

__extension__ using Int128 = __int128;

// |timestamp − now| ≤ window, for any two 64-bit values.
bool withinWindow(qint64 timestampMs, qint64 nowMs)
{
    const Int128 difference = static_cast<Int128>(timestampMs) - nowMs;
    return difference <= SealedLink::WindowMs && difference >= -SealedLink::WindowMs;
}

bool isLowerHex(QByteArrayView text)
{
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

// The words of the envelope and of the protocol that the link looks at, as
// the envelope carries them (GB18030), taken once from where they are
// defined. The time handshake's own words are the link's.
struct Words
{
    QByteArray broadcast = AnsiText::encode(Envelope::kindBroadcast());
    QByteArray addressed = AnsiText::encode(Envelope::kindAddressed());
    QByteArray startNow = AnsiText::encode(Protocol::startNow());
    QByteArray endNow = AnsiText::encode(Protocol::endNow());
    QByteArray newMessage = AnsiText::encode(Protocol::commandText(Protocol::Command::NewMessage));
    QByteArray statusPoll = AnsiText::encode(Protocol::statusPoll());
    QByteArray rollCall = AnsiText::encode(Protocol::rollCall());
};

const Words& words()
{
    static const Words instance;
    return instance;
}

constexpr QByteArrayView TimeRequestTag("TIME?");
constexpr QByteArrayView TimeAnswerTag("TIME!");
constexpr qsizetype TagLength = 5;
static_assert(TimeRequestTag.size() == TagLength && TimeAnswerTag.size() == TagLength);

// Whether a sender's bytes name the computer enrolled as `enrolled` (its
// name's bytes): the same characters, ASCII letters in either case. A byte
// of a character of two or four bytes (GB18030) must match exactly, so that
// nothing reads as the name that is not its encoding.
bool sameName(QByteArrayView sender, QByteArrayView enrolled)
{
    if (sender.size() != enrolled.size() || enrolled.isEmpty()) {
        return false;
    }
    const auto lower = [](unsigned char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c;
    };
    qsizetype i = 0;
    while (i < enrolled.size()) {
        const auto c = static_cast<unsigned char>(enrolled[i]);
        if (c < 0x80) {
            if (lower(c) != lower(static_cast<unsigned char>(sender[i]))) {
                return false;
            }
            ++i;
            continue;
        }
        const auto next = i + 1 < enrolled.size() ? static_cast<unsigned char>(enrolled[i + 1]) : 0;
        const qsizetype length = next >= 0x30 && next <= 0x39 ? 4 : 2;
        if (enrolled.sliced(i, std::min(length, enrolled.size() - i)) !=
            sender.sliced(i, std::min(length, sender.size() - i))) {
            return false;
        }
        i += length;
    }
    return true;
}

// "StartNow" or "EndNow" alone in a broadcast.
bool isAnnouncement(const QByteArrayView* lines, int count)
{
    return count == 3 && lines[1] == words().broadcast && (lines[2] == words().startNow || lines[2] == words().endNow);
}

// A PC's message to another: an addressed envelope whose command is the new message.
bool isPeerMessage(const QByteArrayView* lines, int count)
{
    return count >= 5 && lines[1] == words().addressed && lines[4] == words().newMessage;
}

// The broadcasts a Client answers: Server's status poll and the roll call.
bool isClientQuestion(const QByteArray& plaintext)
{
    return plaintext.contains(words().statusPoll) || plaintext.contains(words().rollCall);
}

// "TIME?" + 32 hex digits in a kind "B" envelope.
bool isTimeRequest(const QByteArrayView* lines, int count)
{
    return count >= 3 && lines[1] == words().broadcast &&
           lines[2].size() == TagLength + SealedLink::ChallengeHexDigits && lines[2].startsWith(TimeRequestTag) &&
           isLowerHex(lines[2].sliced(TagLength));
}

bool isTimeAnswer(const QByteArrayView* lines, int count)
{
    return count >= 4 && lines[1] == words().addressed && lines[3].startsWith(TimeAnswerTag);
}

} // namespace

SealedLink::SealedLink(Role role, const RoomKeys& keys, const Clock& clock, size_t replayCapacity)
    : m_role(role)
    , m_keys(keys)
    , m_clock(clock)
    , m_roomState(replayCapacity)
    , m_signedState(replayCapacity)
{
    if (sodium_init() < 0) {
        qCCritical(lcSeal) << "libsodium cannot start: no datagram will be sealed or opened";
        m_keys = RoomKeys();
    }
    if (m_role == Role::Client) {
        for (const ComputerKey& computer : m_keys.computers()) {
            m_ownByName.insert(computer.name.toLower(), &computer);
            m_ownByNumber.insert(computer.number, &computer);
        }
    }
    m_startMonotonicMs = m_clock.monotonicMs();
    if (m_role != Role::Client) {
        m_floorMs = std::numeric_limits<qint64>::min();
    }
}

bool SealedLink::enrolled() const
{
    if (!m_keys.valid()) {
        return false;
    }
    return m_role != Role::Client || !m_ownByNumber.isEmpty();
}

void SealedLink::setComputerKeys(const ComputerKeys& computers)
{
    m_computers = computers;
    m_nameBytes.clear();
    for (const ComputerKey& computer : m_computers.entries()) {
        m_nameBytes.insert(computer.number, AnsiText::encode(computer.name));
    }
    // A revoked or re-enrolled computer's nonces are of no use any more.
    for (auto it = m_computerStates.begin(); it != m_computerStates.end();) {
        it = m_computers.find(it->first) == nullptr ? m_computerStates.erase(it) : std::next(it);
    }
}

void SealedLink::setOwnName(const QString& name)
{
    m_ownName = AnsiText::encode(name);
}

qint64 SealedLink::floorMs() const
{
    return floorMs(m_role == Role::Client ? m_signedState : m_roomState);
}

qint64 SealedLink::floorMs(const KeyState& state) const
{
    qint64 base = m_floorMs;
    qint64 now = 0;
    if (m_role != Role::Client) {
        now = wallClockMs();
        base = now - (m_clock.monotonicMs() - m_startMonotonicMs);
    } else {
        now = serverTimeMs().value_or(wallClockMs());
    }
    // A floor raised by a replay cache stays within the time window of now.
    return std::max(base, std::min(state.evictedFloorMs, now + WindowMs));
}

qint64 SealedLink::wallClockMs() const
{
    return m_clock.utcMs();
}

std::optional<qint64> SealedLink::serverTimeMs() const
{
    // A Listener runs on the counter's computer, by Server's clock.
    if (m_role != Role::Client) {
        return wallClockMs();
    }
    if (m_offsetMs) {
        return m_clock.monotonicMs() + *m_offsetMs;
    }
    return std::nullopt;
}

QByteArray SealedLink::seal(QByteArrayView envelope)
{
    if (!enrolled() || envelope.size() > Envelope::MaxBytes) {
        return {};
    }
    const qint64 stamp = serverTimeMs().value_or(wallClockMs());
    if (m_role == Role::Server) {
        return Seal::seal(m_keys.roomKey(), Seal::RoomKeyId, 0, envelope, stamp, &m_keys.secretKey());
    }
    // A message to the operator is a request like any other.
    if (underRoomKey(envelope) && !addressedToServer(envelope)) {
        return Seal::seal(m_keys.roomKey(), Seal::RoomKeyId, 0, envelope, stamp, nullptr);
    }
    const qsizetype end = envelope.indexOf('\r');
    const QString sender = AnsiText::decode(envelope.first(end < 0 ? envelope.size() : end).toByteArray());
    const ComputerKey* computer = m_ownByName.value(sender.toLower());
    if (computer == nullptr) {
        return {}; // a PC speaks only for itself
    }
    return Seal::seal(computer->key, Seal::ComputerKeyId, computer->number, envelope, stamp, nullptr);
}

QByteArray SealedLink::sealFor(const QString& computerName, QByteArrayView envelope)
{
    const ComputerKey* computer = m_role == Role::Server ? m_computers.find(computerName) : nullptr;
    if (computer == nullptr || !m_keys.canSign() || envelope.size() > Envelope::MaxBytes) {
        return {};
    }
    return Seal::seal(computer->key, Seal::ComputerKeyId, computer->number, envelope, wallClockMs(),
                      &m_keys.secretKey());
}

SealedLink::Result SealedLink::drop(Drop reason, Received& out)
{
    out.drop = reason;
    if (reason == Drop::Count) {
        return Result::Dropped; // not worth counting: traffic meant for others
    }
    const auto index = static_cast<size_t>(reason);
    ++m_drops[index];
    const qint64 now = m_clock.monotonicMs();
    DropRun& run = m_dropRuns[index];
    if (run.count++ == 0) {
        run.startMs = now;
        const qint64 due = now + DropLogIntervalMs;
        m_nextSummaryMs = m_nextSummaryMs == 0 ? due : std::min(m_nextSummaryMs, due);
    }
    if (m_drops[index] == 1 || now - m_lastLogMs[index] >= DropLogIntervalMs) {
        m_lastLogMs[index] = now;
        qCInfo(lcSeal).noquote() << QStringLiteral("datagram dropped (%1); %2 so far for this reason")
                                        .arg(QLatin1String(dropName(reason)))
                                        .arg(m_drops[index]);
    } else {
        ++run.unlogged;
    }
    return Result::Dropped;
}

void SealedLink::summarizeDrops(bool force)
{
    if (m_nextSummaryMs == 0) {
        return;
    }
    const qint64 now = m_clock.monotonicMs();
    if (!force && now < m_nextSummaryMs) {
        return;
    }
    m_nextSummaryMs = 0;
    for (size_t index = 0; index < m_dropRuns.size(); ++index) {
        DropRun& run = m_dropRuns[index];
        if (run.count == 0) {
            continue;
        }
        if (!force && now - run.startMs < DropLogIntervalMs) {
            const qint64 due = run.startMs + DropLogIntervalMs;
            m_nextSummaryMs = m_nextSummaryMs == 0 ? due : std::min(m_nextSummaryMs, due);
            continue;
        }
        // A run whose every drop was logged on its own needs no summary.
        if (run.unlogged > 0) {
            qCInfo(lcSeal).noquote() << QStringLiteral("%1 datagrams dropped (%2) in the last %3 s; %4 so far for "
                                                       "this reason")
                                            .arg(run.count)
                                            .arg(QLatin1String(dropName(static_cast<Drop>(index))))
                                            .arg((now - run.startMs) / 1000)
                                            .arg(m_drops[index]);
        }
        run = DropRun();
    }
}

quint64 SealedLink::droppedTotal() const
{
    quint64 total = 0;
    for (const quint64 count : m_drops) {
        total += count;
    }
    return total;
}

const char* SealedLink::dropName(Drop reason)
{
    switch (reason) {
    case Drop::Format:
        return "length or magic";
    case Drop::KeyId:
        return "key id";
    case Drop::Decryption:
        return "decryption";
    case Drop::BadSignature:
        return "bad signature";
    case Drop::Unsigned:
        return "unsigned";
    case Drop::Time:
        return "time window";
    case Drop::Replay:
        return "replay";
    case Drop::TooManyTimeRequests:
        return "too many time requests";
    case Drop::UnknownComputer:
        return "unknown computer";
    case Drop::WrongSender:
        return "sender is not the key's computer";
    case Drop::NotEnrolled:
        return "announcement of a computer that is not enrolled";
    case Drop::RoomKeyRequest:
        return "request under the room key";
    case Drop::Count:
        break;
    }
    return "other";
}

bool SealedLink::underRoomKey(QByteArrayView plaintext)
{
    QByteArrayView lines[MaxHeadLines];
    const int count = headLines(plaintext, lines, MaxHeadLines);
    return isAnnouncement(lines, count) || isPeerMessage(lines, count);
}

const ComputerKey* SealedLink::lookUp(quint32 number)
{
    if (const ComputerKey* computer = m_computers.find(number)) {
        return computer;
    }
    if (m_reload && m_reload()) {
        return m_computers.find(number);
    }
    return nullptr;
}

SealedLink::KeyState& SealedLink::stateFor(const Seal::Header& header, bool signedByServer)
{
    if (m_role == Role::Client) {
        return signedByServer ? m_signedState : m_roomState;
    }
    if (header.keyId == Seal::ComputerKeyId) {
        return m_computerStates
            .try_emplace(header.computerNumber, std::min(m_roomState.replay.capacity(), ComputerReplayCapacity))
            .first->second;
    }
    return m_roomState;
}

std::optional<SealedLink::Drop> SealedLink::checkSender(const Seal::Header& header, const unsigned char* bytes,
                                                        int length, const QByteArrayView* lines, int count,
                                                        Received& out, const ComputerKey*& sender)
{
    sender = nullptr;
    if (header.hasSignature()) {
        if (!Seal::verifySignature(m_keys.serverPublicKey(), bytes, length)) {
            return Drop::BadSignature;
        }
        // Only a Server signs: its own datagrams coming back, or another
        // Server's announcement. What it sealed for one PC is that PC's.
        if (header.keyId == Seal::ComputerKeyId) {
            return Drop::Count;
        }
        out.signedByServer = true;
        return std::nullopt;
    }
    const QByteArrayView raw = count > 0 ? lines[0] : QByteArrayView();
    if (header.keyId == Seal::ComputerKeyId) {
        const ComputerKey* computer = m_computers.find(header.computerNumber);
        if (computer == nullptr || !sameName(raw, m_nameBytes.value(computer->number))) {
            return Drop::WrongSender;
        }
        sender = computer;
        out.underComputerKey = true;
        return std::nullopt;
    }
    // The room key: only announcements of enrolled computers. Messages
    // between PCs are theirs.
    if (isAnnouncement(lines, count)) {
        // A PC enrolled since the table was read is looked for once more.
        const QString name = AnsiText::decode(raw.toByteArray());
        sender = m_computers.find(name);
        if (sender == nullptr && m_reload && m_reload()) {
            sender = m_computers.find(name);
        }
        if (sender == nullptr || !sameName(raw, m_nameBytes.value(sender->number))) {
            sender = nullptr;
            return Drop::NotEnrolled;
        }
        return std::nullopt;
    }
    if (isPeerMessage(lines, count)) {
        return Drop::Count;
    }
    return Drop::RoomKeyRequest;
}

SealedLink::Result SealedLink::open(const char* data, int length, Received& out)
{
    out.signedByServer = false;
    out.underComputerKey = false;
    out.timestampMs = 0;
    out.drop = Drop::Count;
    out.requester.clear();
    out.challenge.clear();
    summarizeDrops();

    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    Seal::Header header;
    switch (Seal::readHeader(bytes, length, header)) {
    case Seal::Status::Format:
        return drop(Drop::Format, out);
    case Seal::Status::KeyId:
    case Seal::Status::Decryption:
        return drop(Drop::KeyId, out);
    case Seal::Status::Ok:
        break;
    }
    if (!enrolled()) {
        return drop(Drop::KeyId, out);
    }
    const SymmetricKey* key = &m_keys.roomKey();
    if (header.keyId == Seal::ComputerKeyId) {
        if (m_role == Role::Client) {
            const ComputerKey* own = m_ownByNumber.value(header.computerNumber);
            if (own == nullptr) {
                return drop(Drop::Count, out); // sealed for another computer
            }
            key = &own->key;
        } else {
            const ComputerKey* computer = lookUp(header.computerNumber);
            if (computer == nullptr) {
                return drop(Drop::UnknownComputer, out);
            }
            key = &computer->key;
        }
    }
    if (Seal::decrypt(*key, bytes, length, header, out.plaintext) != Seal::Status::Ok) {
        return drop(Drop::Decryption, out);
    }
    out.timestampMs = header.timestampMs;

    QByteArrayView lines[MaxHeadLines];
    const int count = headLines(out.plaintext, lines, MaxHeadLines);

    if (m_role == Role::Client && isTimeRequest(lines, count)) {
        return drop(Drop::Count, out); // another Client asking Server the time
    }

    if (m_role == Role::Client && !m_ownName.isEmpty() && count >= 3 && lines[1] == words().addressed &&
        lines[2] != m_ownName) {
        return drop(Drop::Count, out); // for another computer: not worth a signature check
    }

    const bool timeAnswer = m_role == Role::Client && isTimeAnswer(lines, count);
    const ComputerKey* sender = nullptr;
    if (m_role == Role::Client) {
        if (header.hasSignature()) {
            if (!Seal::verifySignature(m_keys.serverPublicKey(), bytes, length)) {
                return drop(Drop::BadSignature, out);
            }
            out.signedByServer = true;
            out.underComputerKey = header.keyId == Seal::ComputerKeyId;
        } else if (header.keyId == Seal::ComputerKeyId) {
            // Its own key unsigned: what this PC sent, coming back.
            return drop(Drop::Count, out);
        } else if (timeAnswer || !underRoomKey(out.plaintext)) {
            // Other clients' requests are no business of a Client; only an
            // unsigned command or question for it counts as refused.
            const bool meantForUs = timeAnswer || (count >= 3 && lines[1] == words().addressed) ||
                                    (count >= 3 && lines[1] == words().broadcast && isClientQuestion(out.plaintext));
            return drop(meantForUs ? Drop::Unsigned : Drop::Count, out);
        }
    } else if (const std::optional<Drop> refused = checkSender(header, bytes, length, lines, count, out, sender)) {
        return drop(*refused, out);
    }

    KeyState& state = stateFor(header, out.signedByServer);
    if (m_role == Role::Server && isTimeRequest(lines, count)) {
        // Exempt from the time window: the asker does not know the time yet.
        // Its stamp is not to be trusted, so it must never become the floor
        // when the cache forgets it.
        if (!state.replay.insert(header.nonce, m_clock.monotonicMs(), std::numeric_limits<qint64>::min())) {
            return drop(Drop::Replay, out);
        }
        const QByteArray requester = sender != nullptr ? m_nameBytes.value(sender->number) : lines[0].toByteArray();
        if (!allowTimeAnswerTo(requester)) {
            return drop(Drop::TooManyTimeRequests, out);
        }
        out.requester = requester;
        out.challenge = lines[2].sliced(TagLength).toByteArray();
        return Result::TimeRequest;
    }
    if (m_role != Role::Client && isTimeAnswer(lines, count)) {
        return drop(Drop::Count, out); // a Server's answer to a Client
    }
    if (m_role == Role::Listener && isTimeRequest(lines, count)) {
        return drop(Drop::Count, out); // Server's to answer
    }
    if (timeAnswer) {
        // Fresh because it carries the challenge just sent; answers to other
        // computers' challenges are not ours.
        if (!acceptTimeAnswer(lines[3].toByteArray())) {
            return drop(Drop::Count, out);
        }
        m_serverName = lines[0].toByteArray();
        state.replay.insert(header.nonce, m_clock.monotonicMs(), std::numeric_limits<qint64>::min());
        return Result::TimeAnswer;
    }
    const std::optional<qint64> now = serverTimeMs();
    if (!now || !withinWindow(header.timestampMs, *now) || header.timestampMs < floorMs(state)) {
        if (now && out.signedByServer) {
            m_needsResync = true;
        }
        return drop(Drop::Time, out);
    }
    std::optional<qint64> evicted;
    if (!state.replay.insert(header.nonce, m_clock.monotonicMs(), header.timestampMs, &evicted)) {
        return drop(Drop::Replay, out);
    }
    if (evicted && *evicted != std::numeric_limits<qint64>::min()) {
        // The cache is full: what it forgot must not be accepted again. Its
        // stamp passed the window, so the floor moves at most two minutes
        // ahead of Server time, and only for this key.
        state.evictedFloorMs = std::max(state.evictedFloorMs, *evicted + 1);
    }
    if (sender != nullptr) {
        // "pc01" and "PC01" are one computer: its rows, logs and answers go
        // under the name it was enrolled with.
        const QByteArray enrolled = m_nameBytes.value(sender->number);
        if (lines[0] != enrolled) {
            out.plaintext.replace(0, lines[0].size(), enrolled);
        }
    }
    return Result::Deliver;
}

QString SealedLink::serverName() const
{
    return AnsiText::decode(m_serverName);
}

bool SealedLink::addressedToServer(QByteArrayView envelope) const
{
    QByteArrayView lines[MaxHeadLines];
    const int count = headLines(envelope, lines, MaxHeadLines);
    return !m_serverName.isEmpty() && count >= 3 && lines[1] == words().addressed && lines[2] == m_serverName;
}

bool SealedLink::allowTimeAnswerTo(const QByteArray& requester)
{
    const qint64 now = m_clock.monotonicMs();
    if (m_timeRequests.size() > MaxRateEntries) {
        for (auto it = m_timeRequests.begin(); it != m_timeRequests.end();) {
            it = now - it->startMs >= 1000 ? m_timeRequests.erase(it) : std::next(it);
        }
        if (m_timeRequests.size() > MaxRateEntries) {
            return false;
        }
    }
    RateWindow& window = m_timeRequests[requester];
    if (now - window.startMs >= 1000) {
        window.startMs = now;
        window.count = 0;
    }
    return ++window.count <= TimeAnswersPerSecond;
}

QString SealedLink::newTimeRequestBody()
{
    unsigned char random[ChallengeHexDigits / 2];
    randombytes_buf(random, sizeof random);
    m_challenge = QByteArray(reinterpret_cast<const char*>(random), sizeof random).toHex();
    return QString::fromLatin1(TimeRequestTag) + QString::fromLatin1(m_challenge);
}

bool SealedLink::acceptTimeAnswer(const QByteArray& line)
{
    // "TIME!" + challenge + ":" + Server time in ms
    if (m_challenge.isEmpty() || line.size() < TagLength + ChallengeHexDigits + 2 ||
        line.mid(TagLength, ChallengeHexDigits) != m_challenge || line.at(TagLength + ChallengeHexDigits) != ':') {
        return false;
    }
    bool ok = false;
    const qint64 serverMs = line.mid(TagLength + ChallengeHexDigits + 1).toLongLong(&ok);
    if (!ok || serverMs <= 0 || serverMs > LatestServerTimeMs) {
        return false;
    }
    m_offsetMs = serverMs - m_clock.monotonicMs();
    m_floorMs = serverMs;
    m_challenge.clear();
    m_needsResync = false;
    return true;
}

QString SealedLink::timeAnswerBody(const QByteArray& challenge) const
{
    return QString::fromLatin1(TimeAnswerTag) + QString::fromLatin1(challenge) + u':' + QString::number(wallClockMs()) +
           QStringLiteral("\r\n");
}

} // namespace brenvik
