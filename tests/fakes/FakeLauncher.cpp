/*
 * Each of the four launch calls packs its arguments into a Request and passes it to record, which
 * returns the set failure, if any. The calls that take no arguments or working folder leave those
 * fields empty.
 */
#include "tests/fakes/FakeLauncher.h"

namespace brenvik {

PlatformResult FakeLauncher::openDocument(const QString& pathOrUrl)
{
    return record({Request::Kind::OpenDocument, pathOrUrl, {}, {}});
}

PlatformResult FakeLauncher::runCommandLine(const QString& commandLine)
{
    return record({Request::Kind::RunCommandLine, commandLine, {}, {}});
}

PlatformResult FakeLauncher::startProgram(const QString& program, const QStringList& arguments,
                                          const QString& workingFolder)
{
    return record({Request::Kind::StartProgram, program, arguments, workingFolder});
}

PlatformResult FakeLauncher::startOwnProgram(const QString& program, const QStringList& arguments,
                                             const QString& workingFolder)
{
    return record({Request::Kind::StartOwnProgram, program, arguments, workingFolder});
}

PlatformResult FakeLauncher::record(Request request)
{
    m_requests.append(std::move(request));
    // The request is stored before the failure check, so requests() also lists failed ones.
    return m_failure.isEmpty() ? PlatformResult::success() : PlatformResult::failure(m_failure);
}

} // namespace brenvik
