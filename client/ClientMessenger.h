// The Client's side of the datagram envelope: its name (OwnName), the other
// computers that announced themselves (PeerList), the command socket, the
// sending operations (SendRequest, SendTo, Reply, ShortReply), and the
// receiving steps: announcements, the status poll and the roll call are
// answered here; commands addressed to this computer go on to the
// interpreter through commandReceived.
//
// Every datagram is sealed. A Client without keys opens nothing and sends
// nothing. At start it first learns Server's time ("TIME?" / "TIME!",
// repeated with growing pauses until Server answers) and acts on nothing
// before; then it announces itself and says so with synchronized().
//
// Messages from the other PCs (unsigned "命令：新消息!!") are limited per
// sending PC (PeerMessageLimit); the ones over the limit are dropped before
// they reach the interpreter, counted and logged.
#pragma once

#include "client/PeerMessageLimit.h"
#include "common/net/IPX.h"
#include "common/net/RoomKeys.h"
#include "common/net/SealedLink.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

namespace brenvik {

class Clock;

class ClientMessenger : public QObject
{
    Q_OBJECT

public:
    // nameSource gives the computer name, read at start and at each
    // announcement; isLocked answers whether the PC is locked now.
    ClientMessenger(const RoomKeys& keys, const Clock& clock, std::function<QString()> nameSource,
                    std::function<bool()> isLocked, QObject* parent = nullptr);
    ~ClientMessenger() override;

    bool enrolled() const { return m_link->enrolled(); }
    // True once Server's time is known and Client has announced itself.
    bool ready() const { return m_started && m_link->synchronized(); }

    const QString& OwnName() const { return m_ownName; }
    const QStringList& PeerList() const { return m_peerList; }
    IPX& commandSocket() { return m_ipx; }
    SealedLink& link() { return *m_link; }

    // Opens the command socket and starts asking for Server's time. Raises
    // ESocketError when the socket cannot be opened; does nothing without keys.
    void start();
    // Broadcasts "EndNow", closes the socket and sums up the drops not yet
    // summed up.
    void stop();

    // "StartNow" (the name is read again first).
    void Announce();
    // OwnName CR LF "B" CR LF text. Raise ESocketError when the send fails.
    void SendRequest(const QString& text);
    // OwnName CR LF "M" CR LF target CR LF body.
    void SendTo(const QString& target, const QString& body);
    // "VarNet" and the lines, each ended by CR LF, to the target.
    void Reply(const QString& target, const QStringList& lines);
    // The reply "回复!!" + text.
    void ShortReply(const QString& target, const QString& text);

    // The receive handler of the command socket: opens the seal and handles
    // the envelope (receiving steps 1 to 7).
    void receiveDatagram(IPX* Sender, const char* Buffer, int BufferLength, const TSockAddrIPX& SockAddr,
                         int SockAddrLen);
    // signedByServer: whether the datagram carried Server's signature
    // (what is not signed can only be a message from another PC);
    // forThisPc: whether it was sealed with this PC's own computer key, the
    // only way a command carrying a secret is taken.
    void receiveEnvelope(const char* data, int length, bool signedByServer = true, bool forThisPc = false);

    // Messages from other PCs dropped for the limit.
    const PeerMessageLimit& peerMessageLimit() const { return m_peerLimit; }

    // A new peer's announcement is answered with this Client's own, at most
    // once per interval.
    static constexpr int PeerAnswerIntervalMs = 2000;
    // Computers kept in PeerList: more than a room has. Names announced
    // beyond that are not listed (anybody with the room key can announce).
    static constexpr int MaxPeers = 10'000;

    // The wait before a status reply: random in [0, N) ms with N = 200 ×
    // (time of day as a fraction of the day, rounded): 0 before noon, 200 after.
    static int statusReplyWaitLimitMs(const QTime& timeOfDay);

Q_SIGNALS:
    // The first time Server's time is known; Client has just announced itself.
    void synchronized();
    // A computer was added to or removed from PeerList.
    void peersChanged();
    // A command for this computer: lines[0] is the tag, lines[1] the command.
    void commandReceived(const QString& sender, const QStringList& lines);

private:
    void handleEnvelope(const char* data, int length, bool signedByServer, bool forThisPc);
    void addPeer(const QString& name);
    bool admitPeerMessage(const QString& sender);
    void send(const QString& envelope);
    void askServerTime();
    void answerNewPeer();
    void sendStatusReply(const QString& sender);
    // "锁定" or "正常".
    QString stateText() const;

    const Clock& m_clock;
    std::function<QString()> m_nameSource;
    std::function<bool()> m_isLocked;
    QString m_ownName;
    QStringList m_peerList;
    bool m_started = false;
    bool m_announcedOnce = false;
    IPX m_ipx;
    std::unique_ptr<SealedLink> m_link;
    SealedLink::Received m_received;
    QTimer m_timeRetry;
    QTimer m_peerAnswer;
    qint64 m_lastAnnounceMs = -1;
    qint64 m_peersFullLoggedMs = -1;
    quint64 m_peersRefused = 0;
    int m_retryPauseMs = 0;
    PeerMessageLimit m_peerLimit;
    QElapsedTimer m_monotonic;
};

} // namespace brenvik
