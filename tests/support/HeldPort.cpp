/*
 * Binds a UDP socket to a port the system picks, without address reuse, and reads back which port
 * it got. The socket stays open until destruction, so any other non-sharing bind to that port
 * fails meanwhile.
 */
#include "tests/support/HeldPort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace brenvik::test {

HeldPort::HeldPort()
{
    m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t length = sizeof address;
    if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("no UDP port to hold for the test");
    }
    // `getsockname` reports the port in network byte order; `ntohs` turns it into host order.
    m_port = ntohs(address.sin_port);
}

HeldPort::~HeldPort()
{
    if (m_socket >= 0) {
        ::close(m_socket);
    }
}

} // namespace brenvik::test
