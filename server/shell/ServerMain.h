// The network side of Server's main bar: this computer's name, the computers
// that announced themselves (PeerList), the datagram socket IPX1, announcing
// and withdrawing, the two ways of sending, and the handling of everything
// received: announcements, replies addressed to Server, and the requests the
// clients broadcast. The main bar window owns one and forwards to it.
//
// Every datagram is sealed: Server signs what it sends and opens what it
// receives through a SealedLink; only opened envelopes reach the handlers.
#pragma once

#include "common/net/IPX.h"
#include "common/net/RoomKeys.h"
#include "common/net/SealedLink.h"
#include "server/settings/ServerSettings.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

namespace brenvik {

class Clock;
class ClientHistoryRecorder;
class ClientRequestHandler;
class ComputerList;
class HostName;
class SoundPlayer;

class ServerMain : public QObject
{
    Q_OBJECT

public:
    struct Services
    {
        const Clock& clock;
        SoundPlayer& sound;
        HostName& hostName;
    };

    // keys: Server's keys as loaded (or their error, shown when the network
    // is opened). dataFolder holds History.net and MsgSound.wav.
    ServerMain(Services services, ComputerList& computers, const RoomKeys::Loaded& keys, QString dataFolder,
               QObject* parent = nullptr);
    ~ServerMain() override;

    // Settings that reach the network: the free period, socket numbers and
    // the broadcast address. Socket numbers take effect at the next opening.
    void setSettings(const ServerSettings& settings);
    const ServerSettings& settings() const { return m_settings; }
    // --name: the computer name to use instead of the host name.
    void setComputerNameOverride(const QString& name) { m_nameOverride = name; }
    // Billing and member requests go here; none: they are not answered.
    void setRequestHandler(ClientRequestHandler* handler) { m_requestHandler = handler; }
    // The clients' reports of their use (History.net), kept at a rate.
    ClientHistoryRecorder& clientHistory() { return *m_history; }
    // The wait before answering "我在计费吗?" (500 ms).
    void setSessionAnswerDelayMs(int ms) { m_sessionAnswerDelayMs = ms; }

    const QString& ComputerName() const { return m_computerName; }
    const QStringList& PeerList() const { return m_peerList; }
    bool opened() const { return m_opened; }
    IPX& IPX1() { return m_ipx; }
    SealedLink& link() { return *m_link; }

    // Opens the network on the first call and broadcasts "StartNow".
    void Announce();
    // Broadcasts "EndNow" and closes the network.
    void Withdraw();
    // ComputerName CR LF "B" CR LF text.
    void BroadcastToAll(const QString& text);
    // ComputerName CR LF "M" CR LF target CR LF body.
    void SendAddressed(const QString& target, const QString& body);
    // SendAddressed with "VarNet" in front of the lines, each line ended by CR LF.
    void sendCommand(const QString& target, const QStringList& lines);
    // The error reply: "VarNet", "error", text.
    void sendErrorReply(const QString& target, const QString& text);
    // sendCommand for a command that carries a secret: sealed with the
    // target's own computer key, so that only that PC can read it. Not sent
    // to a computer that is not enrolled.
    void sendSecretCommand(const QString& target, const QStringList& lines);

    // Reads computers.key again when it changed on disk (a PC was enrolled
    // or revoked, also by another program); true when the table changed.
    // Without force at most once a second: a flood of unknown numbers costs
    // no more than that.
    bool reloadComputerKeys(bool force = false);

    // The receive handler of IPX1: opens the seal and handles the envelope.
    void IPX1ReceiveData(IPX* Sender, const char* Buffer, int BufferLength, const TSockAddrIPX& SockAddr,
                         int SockAddrLen);
    // Handling of an opened envelope (receiving steps 1 to 9).
    void receiveEnvelope(const char* data, int length);

    // Marks the rows of the computer list from PeerList (all of them; a
    // computer that comes or goes updates only its own row).
    void refreshComputerList();

Q_SIGNALS:
    // A computer was added to or removed from PeerList.
    void peerListChanged();
    // The same, naming it: a room of thousands starting at once costs one
    // row and one signal per computer, never a pass over the whole list.
    void peerAdded(const QString& name);
    void peerRemoved(const QString& name);
    // Text for a panel of the main window's status bar (panels from 0).
    void statusText(int panel, const QString& text);
    // A resource or system report for the information window.
    void informationReceived(const QString& sender, const QString& text);
    // A client's message for the top of the inbox: header, dashes, text.
    void inboxMessage(const QString& entry);
    // A client's task list.
    void taskListReceived(const QString& sender, const QStringList& tasks);
    // The application should come to the front.
    void bringToFront();
    // The network could not be opened or closed: the text for the operator
    // ("初始化IPX协议出错,…" and the reason).
    void networkError(const QString& text);
    // Another Server announced itself ("又一个服务器版本进来了。").
    void anotherServerStarted(const QString& sender);
    // A client's answer to ending one of its tasks.
    void taskEndReported(const QString& sender, const QString& text);
    // History.net has grown past ClientHistoryRecorder::WarningBytes (said
    // once, until the file is emptied).
    void clientHistoryLarge(const QString& path, qint64 bytes);

private:
    void sendEnvelope(const QString& text);
    void sendDatagram(const QByteArray& bytes, const QByteArray& datagram);
    void handleReply(const QString& sender, const QStringList& body);
    void handleClientRequest(const QString& sender, const QString& body);
    void answerSessionQuestion(const QString& sender);
    void answerTimeRequest(const SealedLink::Received& request);
    void showPeer(const QString& name, bool present);
    void endPeerRows();

    Services m_services;
    ComputerList& m_computers;
    QString m_dataFolder;
    ServerSettings m_settings;
    QString m_keyError;
    QString m_nameOverride;
    ClientRequestHandler* m_requestHandler = nullptr;
    std::unique_ptr<ClientHistoryRecorder> m_history;
    int m_sessionAnswerDelayMs = 500;

    QString m_computerName;
    QStringList m_peerList;
    QSet<QString> m_peers; // PeerList's names, to tell a newcomer at once
    // The rows of the computers that came or went within one turn of the
    // event loop (a room starting at once) are announced to the list's views
    // together, when the turn is over.
    bool m_peerRowsOpen = false;
    bool m_opened = false;
    IPX m_ipx;
    std::unique_ptr<SealedLink> m_link;
    SealedLink::Received m_received; // reused for every datagram
    // computers.key as last read: its change time and size, and when it was
    // last looked at (monotonic ms).
    qint64 m_keysStamp = -1;
    qint64 m_keysSize = -1;
    qint64 m_keysCheckedMs = 0;
};

} // namespace brenvik
