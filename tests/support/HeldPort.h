// A UDP port held by a socket that does not share it, as a foreign program
// would hold it: opening the programs' sockets on it fails.
#pragma once

#include <QtGlobal>

namespace brenvik::test {

class HeldPort
{
public:
    HeldPort();
    ~HeldPort();
    HeldPort(const HeldPort&) = delete;
    HeldPort& operator=(const HeldPort&) = delete;

    quint16 port() const { return m_port; }

private:
    int m_socket = -1;
    quint16 m_port = 0;
};

} // namespace brenvik::test
