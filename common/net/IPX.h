// The datagram component that Server, Client and Urlog talk through. It keeps
// the properties and behaviour of the café's old IPX socket component, mapped
// onto a UDP/IPv4 socket: socket numbers are UDP ports, every datagram goes to
// the broadcast address setting, and the IPX-only options (packet types,
// receive header) are kept as stored values that do not touch the socket.
//
// Received datagrams are delivered by OnReceiveData on the thread that owns
// the component (the GUI thread), one at a time, from one fixed buffer; a
// handler that needs the bytes later copies them. The component knows nothing
// of what the datagrams carry.
#pragma once

#include "common/net/ESocketError.h"

#include <QHostAddress>
#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace brenvik {

// The sender of a received datagram: an IPv4 address and a port.
struct TSockAddrIPX
{
    quint32 ipv4 = 0; // host byte order
    quint16 port = 0;

    QHostAddress address() const { return QHostAddress(ipv4); }
};

class IPX : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool AllowSendBroadcast READ allowSendBroadcast WRITE setAllowSendBroadcast)
    Q_PROPERTY(bool ReceiveHeader READ receiveHeader WRITE setReceiveHeader)
    Q_PROPERTY(bool Linger READ linger WRITE setLinger)
    Q_PROPERTY(quint16 LingerTimeout READ lingerTimeout WRITE setLingerTimeout)
    Q_PROPERTY(quint16 LocalSocketNumber READ localSocketNumber WRITE setLocalSocketNumber)
    Q_PROPERTY(QString RemoteNetworkNumber READ remoteNetworkNumber WRITE setRemoteNetworkNumber)
    Q_PROPERTY(QString RemoteNodeNumber READ remoteNodeNumber WRITE setRemoteNodeNumber)
    Q_PROPERTY(quint16 RemoteSocketNumber READ remoteSocketNumber WRITE setRemoteSocketNumber)
    Q_PROPERTY(bool PacketTypeFiltered READ packetTypeFiltered WRITE setPacketTypeFiltered)
    Q_PROPERTY(quint32 PacketTypeFilter READ packetTypeFilter WRITE setPacketTypeFilter)
    Q_PROPERTY(quint32 SendPacketType READ sendPacketType WRITE setSendPacketType)

public:
    using TReceiveDataEvent = std::function<void(IPX* Sender, const char* Buffer, int BufferLength,
                                                 const TSockAddrIPX& SockAddr, int SockAddrLen)>;
    using TSendDataEmptyEvent = std::function<void(IPX* Sender)>;
    using TErrorHappenedEvent = std::function<void(IPX* Sender, int EventWord, int ErrorCode, const QString& ErrorMsg)>;

    static constexpr quint16 DefaultSocketNumber = 22136; // hex 5678
    // The largest datagram the system sends: an 8 KiB envelope sealed with
    // its header, tag and signature (Seal::MaxDatagram). The receive buffer
    // holds one more byte, so that anything longer arrives longer than
    // MaxDatagram (cut to the buffer) and its receiver drops it as too long.
    static constexpr int MaxDatagram = 8192 + 42 + 16 + 64;
    static constexpr int ReceiveBufferSize = MaxDatagram + 1;
    // Socket receive buffer asked for: room for a burst of a thousand replies.
    static constexpr int WantedReceiveBuffer = 4 * 1024 * 1024;
    // The event word of a read, as OnErrorHappened reports it.
    static constexpr int ReadEvent = 1;
    static constexpr int WriteEvent = 2;

    explicit IPX(QObject* parent = nullptr);
    ~IPX() override;

    // Creates, binds and configures the socket; nothing when already open.
    // Raises ESocketError.
    void Open();
    // Stops notifications and closes the socket. Raises ESocketError when the
    // close fails (the socket counts as closed anyway).
    void Close();
    bool isOpen() const { return m_socket >= 0; }

    // Sends one datagram to the broadcast address and RemoteSocketNumber.
    // True when the system accepted it; false otherwise, with lastError().
    bool SendBuffer(const void* data, int length);
    // The same, raising ESocketError on failure (the Client's form).
    void SendBufferOrRaise(const void* data, int length);
    int lastError() const { return m_lastError; }

    // The message for a Windows Sockets error code.
    static QString ErrorText(int code);
    // The Windows Sockets code for an operating-system error number; numbers
    // without a counterpart are returned unchanged.
    static int winsockCode(int errnoValue);

    // Where datagrams go. Set before sending; see BroadcastAddress.h.
    QHostAddress broadcastAddress() const { return m_broadcast; }
    void setBroadcastAddress(const QHostAddress& address) { m_broadcast = address; }

    // Effective socket receive buffer in bytes, as the system reports it
    // after Open (0 while closed).
    int receiveBufferBytes() const { return m_receiveBufferBytes; }

    qint32 MaxPacketSize() const { return m_maxPacketSize; }
    std::array<quint8, 4> LocalNetworkNumber() const { return m_localNetwork; }
    std::array<quint8, 6> LocalNodeNumber() const { return m_localNode; }

    bool allowSendBroadcast() const { return m_allowSendBroadcast; }
    void setAllowSendBroadcast(bool allow);
    bool receiveHeader() const { return m_receiveHeader; }
    void setReceiveHeader(bool on) { m_receiveHeader = on; }
    bool linger() const { return m_linger; }
    void setLinger(bool on);
    quint16 lingerTimeout() const { return m_lingerTimeout; }
    void setLingerTimeout(quint16 timeout);
    quint16 localSocketNumber() const { return m_localSocketNumber; }
    void setLocalSocketNumber(quint16 number) { m_localSocketNumber = number; }
    QString remoteNetworkNumber() const;
    void setRemoteNetworkNumber(const QString& text);
    QString remoteNodeNumber() const;
    void setRemoteNodeNumber(const QString& text);
    quint16 remoteSocketNumber() const { return m_remoteSocketNumber; }
    void setRemoteSocketNumber(quint16 number) { m_remoteSocketNumber = number; }
    bool packetTypeFiltered() const { return m_packetTypeFiltered; }
    void setPacketTypeFiltered(bool on) { m_packetTypeFiltered = on; }
    quint32 packetTypeFilter() const { return m_packetTypeFilter; }
    void setPacketTypeFilter(quint32 type) { m_packetTypeFilter = type; }
    quint32 sendPacketType() const { return m_sendPacketType; }
    void setSendPacketType(quint32 type) { m_sendPacketType = type; }

    // The text form of network and node numbers: two upper-case hex digits a
    // byte, joined by "."; and its reading (groups of hex digits, any other
    // character ends a group, empty groups skipped, extra groups ignored).
    static QString numberText(const quint8* bytes, int count);
    static void parseNumberText(const QString& text, quint8* bytes, int count);

    TReceiveDataEvent OnReceiveData;
    TSendDataEmptyEvent OnSendDataEmpty;
    TErrorHappenedEvent OnErrorHappened;

private:
    [[noreturn]] void raiseAndClose(int code);
    void applyBroadcastOption(bool allow);
    void readPending();
    void writeReady();
    void sizeReceiveBuffer();

    int m_socket = -1;
    std::unique_ptr<QSocketNotifier> m_readNotifier;
    std::unique_ptr<QSocketNotifier> m_writeNotifier;
    std::unique_ptr<char[]> m_buffer;
    QHostAddress m_broadcast{QHostAddress::Broadcast};
    int m_lastError = 0;
    int m_receiveBufferBytes = 0;

    qint32 m_maxPacketSize = 546;
    std::array<quint8, 4> m_localNetwork{};
    std::array<quint8, 6> m_localNode{};
    std::array<quint8, 4> m_remoteNetwork{};
    std::array<quint8, 6> m_remoteNode{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

    bool m_allowSendBroadcast = true;
    bool m_receiveHeader = false;
    bool m_linger = false;
    quint16 m_lingerTimeout = 0;
    quint16 m_localSocketNumber = DefaultSocketNumber;
    quint16 m_remoteSocketNumber = DefaultSocketNumber;
    bool m_packetTypeFiltered = false;
    quint32 m_packetTypeFilter = 4;
    quint32 m_sendPacketType = 4;
};

} // namespace brenvik
