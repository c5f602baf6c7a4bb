// A UDP port of our own for one test: a socket that shares its port (as the
// programs' sockets do) holds a free port for as long as the object lives,
// so tests running at the same time never hear each other.
#pragma once

#include <QtGlobal>

namespace brenvik::test {

class ReservedPort
{
public:
    ReservedPort();
    ~ReservedPort();
    ReservedPort(const ReservedPort&) = delete;
    ReservedPort& operator=(const ReservedPort&) = delete;

    quint16 port() const { return m_port; }

private:
    int m_socket = -1;
    quint16 m_port = 0;
};

} // namespace brenvik::test
