/*
 * Binds a UDP socket with `SO_REUSEADDR` to a free port the system picks and reads that port back.
 * The socket stays open until destruction, which keeps the port taken for tests that do not share
 * it while still letting reusing sockets bind beside it.
 */
#include "tests/support/ReservedPort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace brenvik::test {

ReservedPort::ReservedPort()
{
    m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // The option calls run before the socket is checked, and their results are not read. A failed
    // `socket()` is caught only by the `m_socket < 0` test below.
    const int one = 1;
    ::setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // A small buffer: this socket hears the test's broadcasts and reads none.
    const int small = 4096;
    ::setsockopt(m_socket, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    // Port 0 lets the kernel choose any free port; `getsockname` then tells which one it chose.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("no free UDP port for the test");
    }
    m_port = ntohs(address.sin_port);
}

ReservedPort::~ReservedPort()
{
    if (m_socket >= 0) {
        ::close(m_socket);
    }
}

} // namespace brenvik::test
