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
            RunCommandLine,
            StartProgram,
            StartOwnProgram, // as this program's own account
        };
        Kind kind = Kind::OpenDocument;
        QString text;          // the document, the command line or the program
        QStringList arguments; // StartProgram, StartOwnProgram
        QString workingFolder; // StartProgram, StartOwnProgram

        bool operator==(const Request&) const = default;
    };

    PlatformResult openDocument(const QString& pathOrUrl) override;
    PlatformResult runCommandLine(const QString& commandLine) override;
    PlatformResult startProgram(const QString& program, const QStringList& arguments,
                                const QString& workingFolder) override;
    PlatformResult startOwnProgram(const QString& program, const QStringList& arguments,
                                   const QString& workingFolder) override;

    // Every request in order, failed ones included.
    const QList<Request>& requests() const { return m_requests; }
    // Makes the following requests fail with `error`; an empty text makes them succeed again.
    void setFailure(const QString& error) { m_failure = error; }

private:
    PlatformResult record(Request request);

    QList<Request> m_requests;
    QString m_failure;
};

} // namespace brenvik
