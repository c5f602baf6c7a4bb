/*
 * Runs a non-blocking UDP socket behind the component's socket-number interface: Open binds the
 * local port, applies the broadcast permission, sizes the receive buffer and watches the
 * descriptor with Qt socket notifiers. readPending drains incoming datagrams to OnReceiveData;
 * SendBuffer sends to m_broadcast and, when the socket would block, arms the write notifier so
 * that writeReady later calls OnSendDataEmpty. System errors are turned into Windows Sockets codes
 * by winsockCode and given their table text by ErrorText, then raised as ESocketError or passed to
 * OnErrorHappened. Network and node numbers are byte arrays shown and parsed as dotted hex.
 */
#include "common/net/IPX.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

// Defined here; BroadcastAddress.cpp declares it too.
Q_LOGGING_CATEGORY(lcIpx, "brenvik.net.ipx")

namespace brenvik {

namespace {

// One row of ErrorTable: a Windows Sockets code and the text ErrorText returns for it.
struct ErrorEntry
{
    int code;
    const char16_t* text;
};

// The messages as the café's programs have always shown them.
constexpr ErrorEntry ErrorTable[] = {
    {10004, u"被系统调用中断"},
    {10009, u"错误的文件号"},
    {10013, u"拒绝接受许可"},
    {10014, u"The name or the namelen argument is not a valid part of the user address space"},
    {10022, u"The socket has not been bound to an address with bind"},
    {10024, u"No more socket descriptors are available"},
    {10035, u"Operation would block"},
    {10036, u"A blocking Windows Sockets 1.1 call is in progress"},
    {10037, u"操作已经在进行中"},
    {10038, u"描述符不是一个socket"},
    {10039, u"需要指定目标地址"},
    {10040, u"发送的信息太长"},
    {10041, u"这个socket指定的协议类型错误"},
    {10042, u"协议不可用"},
    {10043, u"不支持指定的协议"},
    {10044, u"在这个地址类中不支持指定的socket"},
    {10045, u"soket不支持这个操作"},
    {10046, u"兼容协议不被支持"},
    {10047, u"不支持指定的地址"},
    {10048, u"指定的地址已经在使用中了"},
    {10049, u"指定的地址不对本地计算机有效"},
    {10050, u"网络子系统失败"},
    {10051, u"再此时这个主机不能连通网络"},
    {10052, u"网络已经重新复位"},
    {10053, u"这次连接被发生的\"连接超时\"或者其他错误中断"},
    {10054, u"连接被远程计算机复位"},
    {10055, u"没有足够的有效的缓存空间. 无法创建Socket"},
    {10056, u"这个Socket已经连接了"},
    {10057, u"这个Socket还没有被连接"},
    {10058, u"无法在socket断开后发送"},
    {10059, u"引用太多: 无法连接"},
    {10060, u"在没有确定连接的情况下尝试连接超时"},
    {10061, u"尝试连接被拒绝"},
    {10062, u"符号连接层数过多"},
    {10063, u"文件名太长"},
    {10064, u"主机已经断开连接"},
    {10065, u"无法连通主机"},
    {10066, u"目录不为空"},
    {10067, u"要处理的进程太多"},
    {10068, u"用户太多"},
    {10069, u"磁盘需求量超过指定值"},
    {10070, u"网络文件系统句柄版本太老"},
    {10071, u"远程路径的层数太多"},
    {10091, u"网络子系统不可用"},
    {10092, u"WinSock动态连接库不支持这个应用程序"},
    {10093, u"在使用这个函数之前必须有一个成功的WSAStartup发生"},
    {11001, u"无法找到主机"},
    {11002, u"无法找到有效适用的主机"},
    {11003, u"无法补偿的错误"},
    {11004, u"没有数据"},
};

// Datagrams handled per notification before the event loop gets a turn.
constexpr int MaxDatagramsPerWakeUp = 256;

} // namespace

// The receive buffer is allocated once here and reused by every readPending call.
IPX::IPX(QObject* parent)
    : QObject(parent)
    , m_buffer(new char[ReceiveBufferSize])
{}

// Close may raise and a destructor must not, so a failed close is dropped here.
IPX::~IPX()
{
    try {
        Close();
    } catch (const ESocketError&) {
        // A failed close at destruction is of no interest to anybody.
    }
}

// A linear search of ErrorTable; a code without a row, such as a plain errno passed through by
// winsockCode, gets the fixed fallback text.
QString IPX::ErrorText(int code)
{
    for (const ErrorEntry& entry : ErrorTable) {
        if (entry.code == code) {
            return QString::fromUtf16(entry.text);
        }
    }
    return QStringLiteral("不是一个WinSock错误");
}

// Translates an errno value to the Windows Sockets number whose text ErrorTable holds, e.g.
// EADDRINUSE becomes 10048.
int IPX::winsockCode(int errnoValue)
{
    switch (errnoValue) {
    case EINTR:
        return 10004;
    case EBADF:
        return 10009;
    case EACCES:
        return 10013;
    case EFAULT:
        return 10014;
    case EINVAL:
        return 10022;
    // Both descriptor limits share one Windows code, as do the two memory errors further down.
    case EMFILE:
    case ENFILE:
        return 10024;
    case EWOULDBLOCK:
        return 10035;
    case EINPROGRESS:
        return 10036;
    case EALREADY:
        return 10037;
    case ENOTSOCK:
        return 10038;
    case EDESTADDRREQ:
        return 10039;
    case EMSGSIZE:
        return 10040;
    case EPROTOTYPE:
        return 10041;
    case ENOPROTOOPT:
        return 10042;
    case EPROTONOSUPPORT:
        return 10043;
    case ESOCKTNOSUPPORT:
        return 10044;
    case EOPNOTSUPP:
        return 10045;
    case EPFNOSUPPORT:
        return 10046;
    case EAFNOSUPPORT:
        return 10047;
    case EADDRINUSE:
        return 10048;
    case EADDRNOTAVAIL:
        return 10049;
    case ENETDOWN:
        return 10050;
    case ENETUNREACH:
        return 10051;
    case ENETRESET:
        return 10052;
    case ECONNABORTED:
        return 10053;
    case ECONNRESET:
        return 10054;
    case ENOBUFS:
    case ENOMEM:
        return 10055;
    case EISCONN:
        return 10056;
    case ENOTCONN:
        return 10057;
    case ESHUTDOWN:
        return 10058;
    case ETOOMANYREFS:
        return 10059;
    case ETIMEDOUT:
        return 10060;
    case ECONNREFUSED:
        return 10061;
    case ELOOP:
        return 10062;
    case ENAMETOOLONG:
        return 10063;
    case EHOSTDOWN:
        return 10064;
    case EHOSTUNREACH:
        return 10065;
    case ENOTEMPTY:
        return 10066;
    case EUSERS:
        return 10068;
    case EDQUOT:
        return 10069;
    case ESTALE:
        return 10070;
    case EREMOTE:
        return 10071;
    // Unmapped values come back unchanged; being far below the table's codes, they get ErrorText's
    // fallback.
    default:
        return errnoValue;
    }
}

// Used while Open is half done: the descriptor is closed and m_socket reset before raising, so a
// later Open starts afresh instead of returning early on a broken socket.
void IPX::raiseAndClose(int code)
{
    if (m_socket >= 0) {
        ::close(m_socket);
        m_socket = -1;
    }
    throw ESocketError(ErrorText(code), code);
}

void IPX::Open()
{
    // Open on an open component does nothing, so a changed local socket number takes effect only
    // after Close and Open.
    if (m_socket >= 0) {
        return;
    }
    // Non-blocking so readPending and SendBuffer never stall the event loop; close-on-exec keeps
    // the socket out of child processes.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        const int code = winsockCode(errno);
        throw ESocketError(ErrorText(code), code);
    }
    // Stored before the options are set, so raiseAndClose can close it if any of them fails.
    m_socket = fd;

    // Server, the Clients and Urlog of one machine share the port.
    const int one = 1;
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0) {
        raiseAndClose(winsockCode(errno));
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(m_localSocketNumber);
    // Binds to every local address on m_localSocketNumber; a number of 0 lets the system choose
    // the port.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        raiseAndClose(winsockCode(errno));
    }
    sockaddr_in bound{};
    socklen_t boundLength = sizeof bound;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundLength) != 0) {
        raiseAndClose(winsockCode(errno));
    }
    const quint32 boundAddress = ntohl(bound.sin_addr.s_addr);
    for (int i = 0; i < 4; ++i) {
        m_localNetwork[static_cast<size_t>(i)] = static_cast<quint8>(boundAddress >> (24 - 8 * i));
    }
    m_localNode.fill(0);

    // Of the stored options only the broadcast permission reaches a UDP
    // socket; packet types, the receive header and linger stay as values.
    try {
        // A refused broadcast permission closes the socket like the earlier failures and re-raises
        // the same code and text.
        applyBroadcastOption(m_allowSendBroadcast);
    } catch (const ESocketError& error) {
        ::close(m_socket);
        m_socket = -1;
        throw ESocketError(error.message(), error.ErrorCode());
    }
    // Buffer sizing never fails Open; a capped size only logs a warning.
    sizeReceiveBuffer();
    m_maxPacketSize = 65507; // the largest UDP payload over IPv4

    // Notifiers come last, once the descriptor is fully set up; reading starts at once, while
    // writing stays off until a send would block.
    m_readNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(m_readNotifier.get(), &QSocketNotifier::activated, this, &IPX::readPending);
    m_writeNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier.get(), &QSocketNotifier::activated, this, &IPX::writeReady);
    // A fresh datagram socket can send at once; say so, as the old socket did.
    QTimer::singleShot(0, this, [this] {
        // Runs on a later event-loop turn; the check skips it if Close came first.
        if (m_socket >= 0 && OnSendDataEmpty) {
            OnSendDataEmpty(this);
        }
    });
}

void IPX::sizeReceiveBuffer()
{
    // SO_RCVBUFFORCE passes the system's cap when the process may; otherwise
    // SO_RCVBUF gives what net.core.rmem_max allows.
    int wanted = WantedReceiveBuffer;
    // Errors of both setsockopt calls are ignored; the size actually granted is read back below.
    if (::setsockopt(m_socket, SOL_SOCKET, SO_RCVBUFFORCE, &wanted, sizeof wanted) != 0) {
        ::setsockopt(m_socket, SOL_SOCKET, SO_RCVBUF, &wanted, sizeof wanted);
    }
    int effective = 0;
    socklen_t length = sizeof effective;
    ::getsockopt(m_socket, SOL_SOCKET, SO_RCVBUF, &effective, &length);
    // If getsockopt fails, effective stays 0 and the warning below fires.
    m_receiveBufferBytes = effective;
    // The system reports twice the size it was asked for (the rest is its
    // bookkeeping); less than asked means it was capped.
    if (effective / 2 < WantedReceiveBuffer) {
        qCWarning(lcIpx).noquote() << QStringLiteral(
                                          "socket receive buffer is %1 bytes, not %2: raise net.core.rmem_max "
                                          "(sysctl) or bursts of replies will be lost")
                                          .arg(effective / 2)
                                          .arg(WantedReceiveBuffer);
    }
}

void IPX::Close()
{
    // The notifiers go first so nothing keeps watching a descriptor that is about to close.
    m_readNotifier.reset();
    m_writeNotifier.reset();
    if (m_socket < 0) {
        return;
    }
    // m_socket is cleared before close, so even when close fails and raises, the component counts
    // as closed and a second Close returns quietly.
    const int fd = std::exchange(m_socket, -1);
    m_receiveBufferBytes = 0;
    if (::close(fd) != 0) {
        const int code = winsockCode(errno);
        throw ESocketError(ErrorText(code), code);
    }
}

// Failures come back through the return value and m_lastError, never as exceptions;
// SendBufferOrRaise is the raising form.
bool IPX::SendBuffer(const void* data, int length)
{
    if (m_socket < 0) {
        m_lastError = 10038; // not a socket
        return false;
    }
    // A zero-length datagram is allowed; anything over MaxDatagram is refused before it reaches
    // the system.
    if (length < 0 || length > MaxDatagram) {
        m_lastError = 10040; // message too long
        return false;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    // Every datagram goes to m_broadcast on the remote socket number; the remote network and node
    // numbers play no part in addressing.
    to.sin_addr.s_addr = htonl(m_broadcast.toIPv4Address());
    to.sin_port = htons(m_remoteSocketNumber);
    const ssize_t sent = ::sendto(m_socket, data, static_cast<size_t>(length), MSG_NOSIGNAL,
                                  reinterpret_cast<const sockaddr*>(&to), sizeof to);
    if (sent < 0) {
        m_lastError = winsockCode(errno);
        // Only a would-block failure arms the write notifier; any other error just stays in
        // m_lastError.
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // Tell OnSendDataEmpty once the socket can send again.
            if (m_writeNotifier) {
                m_writeNotifier->setEnabled(true);
            }
        }
        return false;
    }
    m_lastError = 0;
    return true;
}

// Raises with the code SendBuffer left in m_lastError and that code's text.
void IPX::SendBufferOrRaise(const void* data, int length)
{
    if (!SendBuffer(data, length)) {
        throw ESocketError(ErrorText(m_lastError), m_lastError);
    }
}

void IPX::applyBroadcastOption(bool allow)
{
    const int value = allow ? 1 : 0;
    if (::setsockopt(m_socket, SOL_SOCKET, SO_BROADCAST, &value, sizeof value) != 0) {
        const int code = winsockCode(errno);
        throw ESocketError(ErrorText(code), code);
    }
}

// While closed the value is only stored; Open applies it to the next socket.
void IPX::setAllowSendBroadcast(bool allow)
{
    if (m_socket >= 0) {
        applyBroadcastOption(allow); // raises; the stored value stays
    }
    m_allowSendBroadcast = allow;
}

// Linger can only be on with a non-zero timeout; turning it on while the timeout is 0 leaves it
// off.
void IPX::setLinger(bool on)
{
    m_linger = on && m_lingerTimeout != 0;
}

void IPX::setLingerTimeout(quint16 timeout)
{
    m_lingerTimeout = timeout;
    // A timeout of 0 also turns linger off, keeping the same rule from the other side.
    if (timeout == 0) {
        m_linger = false;
    }
}

QString IPX::remoteNetworkNumber() const
{
    return numberText(m_remoteNetwork.data(), 4);
}

void IPX::setRemoteNetworkNumber(const QString& text)
{
    parseNumberText(text, m_remoteNetwork.data(), 4);
}

QString IPX::remoteNodeNumber() const
{
    return numberText(m_remoteNode.data(), 6);
}

void IPX::setRemoteNodeNumber(const QString& text)
{
    parseNumberText(text, m_remoteNode.data(), 6);
}

// Each byte as two upper-case hex digits joined by dots: the bytes 0A, 01 and FF give 0A.01.FF.
QString IPX::numberText(const quint8* bytes, int count)
{
    QString text;
    text.reserve(count * 3);
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            text += u'.';
        }
        text += QStringLiteral("%1").arg(bytes[i], 2, 16, QLatin1Char('0')).toUpper();
    }
    return text;
}

// Any non-hex character ends a group, empty groups are skipped and each group stores its low byte;
// e.g. "1-2-ff" into 4 bytes gives 01.02.FF.00 and "123" gives 23. Bytes without a group stay 0,
// and groups past count are ignored.
void IPX::parseNumberText(const QString& text, quint8* bytes, int count)
{
    std::fill(bytes, bytes + count, quint8{0});
    int next = 0;
    QString group;
    const auto store = [&] {
        if (group.isEmpty() || next >= count) {
            group.clear();
            return;
        }
        bool ok = false;
        const uint value = group.toUInt(&ok, 16); // fails beyond 32 bits
        // A group too long for 32 bits fails to parse and stores 0 rather than its low byte.
        bytes[next++] = ok ? static_cast<quint8>(value & 0xFF) : 0;
        group.clear();
    };
    for (const QChar c : text) {
        if (next >= count) {
            return;
        }
        // The ASCII test keeps other kinds of digit from reaching isxdigit with a value outside
        // its range.
        if (c.unicode() < 128 && std::isxdigit(c.unicode()) != 0) {
            group += c;
        } else {
            store();
        }
    }
    store();
}

// Drains up to MaxDatagramsPerWakeUp datagrams per notification; any left wait for the next
// notification.
void IPX::readPending()
{
    // The component may be closed or destroyed from inside a handler.
    const QPointer<IPX> self(this);
    // Both checks run before each receive, so neither m_buffer nor the socket is used after a
    // handler closed or deleted the component.
    for (int n = 0; n < MaxDatagramsPerWakeUp && self && m_socket >= 0; ++n) {
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t received = ::recvfrom(m_socket, m_buffer.get(), ReceiveBufferSize, MSG_DONTWAIT | MSG_TRUNC,
                                            reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (received < 0) {
            // An empty queue ends the drain normally.
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                return;
            }
            // An interrupted call is retried but still counts toward the per-wake-up limit.
            if (errno == EINTR) {
                continue;
            }
            // Any other receive error goes to OnErrorHappened and ends this drain; the socket
            // stays open.
            const int code = winsockCode(errno);
            if (OnErrorHappened) {
                OnErrorHappened(this, ReadEvent, code, ErrorText(code));
            }
            return;
        }
        // Without a handler the datagram is still taken off the queue and dropped.
        if (!OnReceiveData) {
            continue;
        }
        // MSG_TRUNC reports the datagram's real length; a longer one than the
        // buffer is delivered cut to the buffer and its receivers drop it.
        const int length = static_cast<int>(std::min<ssize_t>(received, ReceiveBufferSize));
        // The sender is kept as an IPv4 address and port in host byte order.
        TSockAddrIPX sender;
        sender.ipv4 = ntohl(from.sin_addr.s_addr);
        sender.port = ntohs(from.sin_port);
        OnReceiveData(this, m_buffer.get(), length, sender, static_cast<int>(fromLength));
    }
}

// Disarms the write notifier first, so it fires once per blocked send rather than on every loop
// turn while the socket stays writable.
void IPX::writeReady()
{
    if (m_writeNotifier) {
        m_writeNotifier->setEnabled(false);
    }
    if (OnSendDataEmpty) {
        OnSendDataEmpty(this);
    }
}

} // namespace brenvik
