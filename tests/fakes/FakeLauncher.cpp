#include "tests/fakes/FakeLauncher.h"

namespace brenvik {

PlatformResult FakeLauncher::openDocument(const QString& pathOrUrl)
{
    return record(Request::Kind::OpenDocument, pathOrUrl);
}

PlatformResult FakeLauncher::runCommandLine(const QString& commandLine)
{
    return record(Request::Kind::RunCommandLine, commandLine);
}

PlatformResult FakeLauncher::record(Request::Kind kind, const QString& text)
{
    m_requests.append({kind, text});
    return m_failure.isEmpty() ? PlatformResult::success() : PlatformResult::failure(m_failure);
}

} // namespace brenvik
