// Sealing and opening the datagrams of one program, with the checks that
// need a clock, the keys and a memory: the time window, the replay caches,
// who must have sealed and signed, and the time handshake by which Clients
// learn Server's time.
//
//  - Server signs everything it sends, under the room key; a command that
//    carries a secret goes under the target PC's computer key (sealFor). It
//    takes a request or reply only under a known computer key whose enrolled
//    name is the envelope's sender, and under the room key only the
//    announcements ("StartNow" / "EndNow") of enrolled names and what a
//    Server signed. Its estimate of Server time is its own clock; its floor
//    is its start.
//  - A Client seals what it sends to Server with its own computer key, and
//    only its announcements and the message command "命令：新消息!!" to
//    other PCs with the room key. It accepts a datagram only when the
//    enrolled Server signed it (under the room key, or under its own
//    computer key), except those announcements and messages of other PCs.
//    Its estimate of Server time is a monotonic clock plus the offset learnt
//    with "TIME?" / "TIME!"; until then it accepts nothing but that answer.
//  - A Listener (Urlog, on the counter's computer) takes what PCs seal with
//    their computer keys, as Server does, and keeps Server time as Server
//    does: its own clock, the clock of the computer Server runs on. It
//    neither asks for the time nor answers anybody who does.
//
// Checks, in this order, dropping at the first failure: length and magic,
// key id, the key (a known computer number), decryption, signature or sender
// (where required), time window (|timestamp − Server time| ≤ 120 s, and not
// before the floor), replay. Each key has its own replay cache and floor: on
// Server one per computer and one for the room key, on a Client one for what
// Server signed and one for the other PCs, so that a flood under one key
// never moves another's floor. Server and a Listener hand on an envelope
// with its sender spelt as enrolled, whatever case the PC wrote it in, so that
// one PC is one name everywhere after the link. Drops are counted
// and logged per reason and never answered: the first drop of a reason is
// logged at once and then at most one a minute, and while drops go on a
// summary line per reason, at most once a minute, gives how many were dropped
// since the last one, so that the size of a burst reaches the log too.
// Works on bytes, never on a socket.
#pragma once

#include "common/net/ComputerKeys.h"
#include "common/net/ReplayCache.h"
#include "common/net/RoomKeys.h"
#include "common/net/Seal.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <array>
#include <functional>
#include <limits>
#include <optional>
#include <unordered_map>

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
        UnknownComputer, // a computer number nobody is enrolled with
        WrongSender,     // a computer key used in another computer's name
        NotEnrolled,     // an announcement of a name that is not enrolled
        RoomKeyRequest,  // a request or reply under the room key
        Count
    };

    enum class Result
    {
        Dropped,
        Deliver,     // an envelope for the program's handlers
        TimeRequest, // Server: a "TIME?" to answer (see timeAnswerBody)
        TimeAnswer,  // Client: Server's time is known now
    };

    struct Received
    {
        QByteArray plaintext; // the envelope's bytes
        bool signedByServer = false;
        // Client: sealed with its own computer key (for it alone); Server,
        // Listener: with the sender's computer key.
        bool underComputerKey = false;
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
    // Nonces kept per computer key: far more than a PC sends in 240 s.
    static constexpr size_t ComputerReplayCapacity = 4096;

    SealedLink(Role role, const RoomKeys& keys, const Clock& clock,
               size_t replayCapacity = ReplayCache::DefaultCapacity);
    SealedLink(const SealedLink&) = delete;
    SealedLink& operator=(const SealedLink&) = delete;

    Role role() const { return m_role; }

    // Server, Listener: the enrolled computers. A computer no longer in the
    // table is forgotten with its replay cache.
    void setComputerKeys(const ComputerKeys& computers);
    const ComputerKeys& computerKeys() const { return m_computers; }
    // Server, Listener: asked when a datagram names an unknown computer
    // number; returns true when it changed the table (setComputerKeys), and
    // the number is then looked up once more.
    void setComputerKeysReload(std::function<bool()> reload) { m_reload = std::move(reload); }

    // Client: its computer name. Datagrams addressed to other computers are
    // then passed over without further checks, and unsigned traffic that a
    // Client ignores anyway (other clients' requests and replies) is not
    // counted as a drop.
    void setOwnName(const QString& name);
    // Server: keys of its own; a Client: the room's keys and its own
    // computer key (an enrolment from before computer keys does not count).
    // A Client seals only in the names of the computers it has keys for.
    bool enrolled() const;
    const RoomKeys& keys() const { return m_keys; }

    // The datagram for an envelope, stamped with the estimate of Server time
    // (a Client's own clock until it knows better): Server's signed under the
    // room key, a Client's under its computer key (announcements and messages
    // to other PCs under the room key). Empty when there are no keys or the
    // envelope exceeds Envelope::MaxBytes.
    QByteArray seal(QByteArrayView envelope);
    // Server: the datagram under that computer's key, signed; empty when the
    // computer is not enrolled.
    QByteArray sealFor(const QString& computerName, QByteArrayView envelope);
    // What a PC may send under the room key, unsigned: its announcements
    // ("StartNow" / "EndNow") and the message command to another PC.
    static bool underRoomKey(QByteArrayView envelope);

    Result open(const char* data, int length, Received& out);

    // Server time in ms since 1970 as this program estimates it; nothing
    // while a Client has not learnt it yet.
    std::optional<qint64> serverTimeMs() const;
    bool synchronized() const { return m_role != Role::Client || m_offsetMs.has_value(); }
    // Nothing stamped before the floor is accepted. Server's floor is the
    // moment it started, as its clock reads now (a clock set back moves it
    // back too, or Server would hear nobody until the clock caught up);
    // a Client's is the Server time of its last time answer.
    qint64 floorMs() const;

    // Client: the body of a new "TIME?" request (its challenge is
    // remembered; only the answer to the latest request counts).
    QString newTimeRequestBody();
    // True after a signed datagram was dropped for its time: the owner asks
    // for Server time again (and this resets when the answer comes).
    bool needsResync() const { return m_needsResync; }

    // Server: the one-line body that answers a challenge.
    QString timeAnswerBody(const QByteArray& challenge) const;
    // Client: the name Server's last time answer came from (the
    // operator's computer, to which messages go sealed as requests); empty
    // until Server's time is known.
    QString serverName() const;

    quint64 dropped(Drop reason) const { return m_drops[static_cast<size_t>(reason)]; }
    quint64 droppedTotal() const;
    static const char* dropName(Drop reason);
    // Writes the summaries that are due (open() does this at every datagram;
    // an owner may call it from a timer so that the end of a burst followed
    // by silence is summed up too). With force, every reason with drops since
    // its last summary is summed up now (at exit).
    void summarizeDrops(bool force = false);

private:
    // A replay cache and the floor its evictions raised.
    struct KeyState
    {
        explicit KeyState(size_t capacity)
            : replay(capacity)
        {}
        ReplayCache replay;
        qint64 evictedFloorMs = std::numeric_limits<qint64>::min();
    };

    Result drop(Drop reason, Received& out);
    // Server, Listener: whether the opened datagram may be delivered, by who
    // sealed it; Drop::Count (not counted) for traffic that is not theirs.
    // sender: the enrolled computer the envelope speaks for, when there is one.
    std::optional<Drop> checkSender(const Seal::Header& header, const unsigned char* bytes, int length,
                                    const QByteArrayView* lines, int count, Received& out, const ComputerKey*& sender);
    const ComputerKey* lookUp(quint32 number);
    KeyState& stateFor(const Seal::Header& header, bool signedByServer);
    qint64 floorMs(const KeyState& state) const;
    bool acceptTimeAnswer(const QByteArray& plaintext);
    // A Client: whether the envelope is addressed to Server (by the name of
    // its time answers).
    bool addressedToServer(QByteArrayView envelope) const;
    bool allowTimeAnswerTo(const QByteArray& requester);
    qint64 wallClockMs() const;

    Role m_role;
    RoomKeys m_keys;
    const Clock& m_clock;
    ComputerKeys m_computers;
    QHash<quint32, QByteArray> m_nameBytes; // each enrolled name as the envelope carries it
    std::function<bool()> m_reload;
    // Client: its computer keys (a PC has one; the room simulator one per
    // PC it plays), pointing into m_keys.
    QHash<QString, const ComputerKey*> m_ownByName; // lower case
    QHash<quint32, const ComputerKey*> m_ownByNumber;
    KeyState m_roomState;   // Server: the room key; Client: the other PCs
    KeyState m_signedState; // Client: what Server signed
    std::unordered_map<quint32, KeyState> m_computerStates;
    qint64 m_floorMs = 0; // Client: the Server time of the last time answer
    qint64 m_startMonotonicMs = 0;
    std::optional<qint64> m_offsetMs; // Server time − monotonic clock
    QByteArray m_challenge;
    QByteArray m_ownName;
    QByteArray m_serverName; // Client: the sender of the last time answer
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
