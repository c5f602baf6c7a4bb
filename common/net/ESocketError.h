// The one exception of the datagram component: every failure of a socket
// call is raised as an ESocketError with the Windows Sockets code of the
// failure and its text.
#pragma once

#include <QString>

#include <stdexcept>

namespace brenvik {

class ESocketError : public std::runtime_error
{
public:
    ESocketError(const QString& message, int errorCode)
        : std::runtime_error(message.toStdString())
        , m_message(message)
        , m_errorCode(errorCode)
    {}

    const QString& message() const { return m_message; }
    int ErrorCode() const { return m_errorCode; }

private:
    QString m_message;
    int m_errorCode;
};

} // namespace brenvik
