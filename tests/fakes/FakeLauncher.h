// A Launcher for tests: records what it is asked to open or run, in order,
// and starts nothing.
#pragma once

#include "common/platform/Launcher.h"

#include <QList>

namespace brenvik {

class FakeLauncher final : public Launcher
{
public:
    struct Request
    {
        enum class Kind
        {
            OpenDocument,
            RunCommandLine
        };
        Kind kind = Kind::OpenDocument;
        QString text;

        bool operator==(const Request&) const = default;
    };

    PlatformResult openDocument(const QString& pathOrUrl) override;
    PlatformResult runCommandLine(const QString& commandLine) override;

    // Every request in order, failed ones included.
    const QList<Request>& requests() const { return m_requests; }
    // Makes the following requests fail with `error`; an empty text makes them succeed again.
    void setFailure(const QString& error) { m_failure = error; }

private:
    PlatformResult record(Request::Kind kind, const QString& text);

    QList<Request> m_requests;
    QString m_failure;
};

} // namespace brenvik
