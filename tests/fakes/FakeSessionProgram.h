// A SessionProgram for tests: keeps the program in memory and records every
// request in order.
#pragma once

#include "common/platform/SessionProgram.h"

#include <QList>

namespace brenvik {

class FakeSessionProgram final : public SessionProgram
{
public:
    struct Request
    {
        bool enabled = false;
        QString programPath;
        bool operator==(const Request&) const = default;
    };

    bool isSessionProgram(const QString& programPath) const override
    {
        return !m_program.isEmpty() && m_program == programPath;
    }
    PlatformResult setSessionProgram(bool enabled, const QString& programPath) override;

    // The program the session runs now; empty for the usual desktop.
    QString program() const { return m_program; }
    void setProgram(const QString& programPath) { m_program = programPath; }
    // Every request in order, failed ones included.
    const QList<Request>& requests() const { return m_requests; }
    // Makes the following requests fail with `error`; an empty text makes them succeed again.
    void setFailure(const QString& error) { m_failure = error; }

private:
    QString m_program;
    QList<Request> m_requests;
    QString m_failure;
};

} // namespace brenvik
