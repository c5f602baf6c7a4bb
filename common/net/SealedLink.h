// Sealing and opening the datagrams of one program, with the checks that
// need a clock and a memory: the time window, the replay cache, who must have
// signed, and the time handshake by which Clients learn Server's time.
//
//  - Server signs everything it sends and accepts unsigned datagrams. Its
//    estimate of Server time is its own clock; its floor is its start.
//  - A Client accepts a datagram only when the enrolled Server signed it,
//    except the announcements "StartNow" / "EndNow" and the message command
//    "命令：新消息!!", which other Clients send unsigned. Its estimate of
//    Server time is a monotonic clock plus the offset learnt with
//    "TIME?" / "TIME!"; until then it accepts nothing but that answer.
//  - A Listener (Urlog) accepts unsigned datagrams and learns Server time as
//    a Client does.
//
// Checks, in this order, dropping at the first failure: length and magic,
// key id, decryption, signature (where required), time window (|timestamp −
// Server time| ≤ 120 s, and not before the floor), replay. Drops are counted
// and logged per reason and never answered: the first drop of a reason is
// logged at once and then at most one a minute, and while drops go on a
// summary line per reason, at most once a minute, gives how many were dropped
// since the last one, so that the size of a burst reaches the log too.
// Works on bytes, never on a socket.
#pragma once

#include "common/net/ReplayCache.h"
#include "common/net/RoomKeys.h"
#include "common/net/Seal.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <array>
#include <optional>

namespace brenvik {

class Clock;

class SealedLink
{
public:
    enum class Role
    {
        Server,
        Client,
        Listener
    };

    enum class Drop
    {
        Format,
        KeyId,
        Decryption,
        BadSignature,
        Unsigned,
        Time,
        Replay,
        TooManyTimeRequests,
        Count
    };

    enum class Result
    {
        Dropped,
        Deliver,     // an envelope for the program's handlers
        TimeRequest, // Server: a "TIME?" to answer (see timeAnswerBody)
        TimeAnswer,  // Client, Listener: Server's time is known now
    };

    struct Received
    {
        QByteArray plaintext; // the envelope's bytes
        bool signedByServer = false;
        qint64 timestampMs = 0;
        Drop drop = Drop::Count; // when dropped
        QByteArray requester;    // TimeRequest: the asking computer's name (bytes)
        QByteArray challenge;    // TimeRequest: the 32 hex digits
    };

    static constexpr qint64 WindowMs = 120'000;
    // Single drops of one reason are logged at most this often, and so are
    // the summaries.
    static constexpr qint64 DropLogIntervalMs = 60'000;
    // The latest Server time a time answer may carry: far enough from the
    // 64-bit limit that adding a monotonic clock to it never overflows.
    static constexpr qint64 LatestServerTimeMs = qint64{1} << 52;
    static constexpr int ChallengeHexDigits = 32;
    // Time answers a Server gives one computer per second.
    static constexpr int TimeAnswersPerSecond = 3;

    SealedLink(Role role, const RoomKeys& keys, const Clock& clock,
               size_t replayCapacity = ReplayCache::DefaultCapacity);

    Role role() const { return m_role; }

    // Client: its computer name. Datagrams addressed to other computers are
    // then passed over without further checks, and unsigned traffic that a
    // Client ignores anyway (other clients' requests and replies) is not
    // counted as a drop.
    void setOwnName(const QString& name);
    bool enrolled() const { return m_keys.valid(); }
    const RoomKeys& keys() const { return m_keys; }

    // The datagram for an envelope, stamped with the estimate of Server time
    // (a Client's own clock until it knows better) and signed by Server.
    // Empty when there are no keys or the envelope exceeds Envelope::MaxBytes.
    QByteArray seal(QByteArrayView envelope);

    Result open(const char* data, int length, Received& out);

    // Server time in ms since 1970 as this program estimates it; nothing
    // while a Client or Listener has not learnt it yet.
    std::optional<qint64> serverTimeMs() const;
    bool synchronized() const { return m_role == Role::Server || m_offsetMs.has_value(); }
    // Nothing stamped before the floor is accepted. Server's floor is the
    // moment it started, as its clock reads now (a clock set back moves it
    // back too, or Server would hear nobody until the clock caught up);
    // a Client's is the Server time of its last time answer.
    qint64 floorMs() const;

    // Client, Listener: the body of a new "TIME?" request (its challenge is
    // remembered; only the answer to the latest request counts).
    QString newTimeRequestBody();
    // True after a signed datagram was dropped for its time: the owner asks
    // for Server time again (and this resets when the answer comes).
    bool needsResync() const { return m_needsResync; }

    // Server: the one-line body that answers a challenge.
    QString timeAnswerBody(const QByteArray& challenge) const;

    quint64 dropped(Drop reason) const { return m_drops[static_cast<size_t>(reason)]; }
    quint64 droppedTotal() const;
    static const char* dropName(Drop reason);
    // Writes the summaries that are due (open() does this at every datagram;
    // an owner may call it from a timer so that the end of a burst followed
    // by silence is summed up too). With force, every reason with drops since
    // its last summary is summed up now (at exit).
    void summarizeDrops(bool force = false);

private:
    Result drop(Drop reason, Received& out);
    bool unsignedAllowed(const QByteArray& plaintext) const;
    bool acceptTimeAnswer(const QByteArray& plaintext);
    bool allowTimeAnswerTo(const QByteArray& requester);
    qint64 wallClockMs() const;

    Role m_role;
    RoomKeys m_keys;
    const Clock& m_clock;
    ReplayCache m_replay;
    qint64 m_floorMs = 0; // Server: raised only when the replay cache overflows
    qint64 m_startMonotonicMs = 0;
    std::optional<qint64> m_offsetMs; // Server time − monotonic clock
    QByteArray m_challenge;
    QByteArray m_ownName;
    bool m_needsResync = false;
    std::array<quint64, static_cast<size_t>(Drop::Count)> m_drops{};
    std::array<qint64, static_cast<size_t>(Drop::Count)> m_lastLogMs{};

    // Drops of one reason since its last summary.
    struct DropRun
    {
        quint64 count = 0;    // dropped since the last summary
        quint64 unlogged = 0; // of those, not logged one by one
        qint64 startMs = 0;   // monotonic ms of the first of them
    };
    std::array<DropRun, static_cast<size_t>(Drop::Count)> m_dropRuns{};
    qint64 m_nextSummaryMs = 0; // the earliest a summary may be due; 0: none pending

    struct RateWindow
    {
        qint64 startMs = 0;
        int count = 0;
    };
    QHash<QByteArray, RateWindow> m_timeRequests;
};

} // namespace brenvik
