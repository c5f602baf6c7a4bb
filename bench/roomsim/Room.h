// A room of simulated client PCs behind one datagram socket, enrolled with
// one Server. The room learns Server's time once, then every PC announces
// itself and behaves on the network as a Client does: it answers status
// polls and roll calls, answers the announcements of computers it does not
// know yet, keeps a locked flag and a mode that Server's commands change,
// and sends the requests it is told to send. The PCs know each other: they
// never answer one another.
//
// What happens is reported as lines (see report()): "ready N",
// "startnow-from NAME", "peer+ NAME", "peer- NAME",
// "command PC SENDER LINE|LINE|…", and, unless quiet, "status-poll SENDER".
#pragma once

#include "bench/roomsim/SentNonces.h"
#include "common/net/IPX.h"
#include "common/net/RoomKeys.h"
#include "common/net/SealedLink.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <vector>

namespace brenvik {

class Clock;

class Room : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        QStringList names;
        quint16 port = 11011;
        QHostAddress broadcast{QStringLiteral("127.255.255.255")};
        // Status replies wait as a Client's do; otherwise they go at once.
        bool statusWait = true;
        bool startLocked = true;
        // Every PC asks "我在计费吗?" after announcing itself.
        bool askBilling = false;
        // No line for each status poll.
        bool quiet = false;
    };

    Room(const RoomKeys& keys, const Clock& clock, Options options, QObject* parent = nullptr);
    ~Room() override;

    // Opens the socket and starts asking for Server's time. Raises ESocketError.
    void start();
    // Withdraws every PC (when the room has announced itself) and closes the socket.
    void stop();
    bool ready() const { return m_ready; }

    int count() const { return static_cast<int>(m_pcs.size()); }
    // A PC by its name, or by its number (1 to count) when no PC has that name; -1 for none.
    int find(const QString& nameOrNumber) const;
    const QString& nameAt(int pc) const { return m_pcs.at(static_cast<size_t>(pc)).name; }
    const QStringList& peers() const { return m_peers; }

    // The PC's one-line request, as a broadcast. False when it was not sent.
    bool request(int pc, const QString& text);
    // "StartNow" / "EndNow" of every PC.
    void announceAll();
    void withdrawAll();

    // The counters: datagrams, and what the seal dropped by reason.
    QString statsLine() const;

Q_SIGNALS:
    // A line for the room's log (standard output).
    void report(const QString& line);

private:
    struct Pc
    {
        QString name;
        bool locked = true;
        QString mode;
    };

    bool send(const QString& envelope);
    bool reply(int pc, const QString& target, const QStringList& lines);
    void askServerTime();
    void receiveDatagram(const char* data, int length);
    void handleEnvelope(const char* data, int length);
    void handleStatusPoll(const QString& sender);
    void handleRollCall(const QString& sender);
    void handleCommand(int pc, const QString& sender, QStringList lines);
    void sendStatusReply(int pc, const QString& target);

    const Clock& m_clock;
    Options m_options;
    std::vector<Pc> m_pcs;
    QHash<QString, int> m_byName;
    QStringList m_peers;

    IPX m_ipx;
    SealedLink m_link;
    SealedLink::Received m_opened;
    SentNonces m_sentNonces;
    QTimer m_timeRetry;
    int m_retryPauseMs = 0;
    int m_timeRequests = 0;
    bool m_started = false;
    bool m_ready = false;

    quint64 m_received = 0;
    quint64 m_own = 0;
    quint64 m_delivered = 0;
    quint64 m_sent = 0;
    quint64 m_sendFailed = 0;
    quint64 m_statusPolls = 0;
    quint64 m_statusReplies = 0;
    quint64 m_rollCalls = 0;
    quint64 m_commands = 0;
};

} // namespace brenvik
