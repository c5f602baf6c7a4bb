/*
 * Keeps only the diagnostics of each reported error, one list per report.
 */
#include "tests/fakes/FakeDataSourceErrorReporter.h"

namespace brenvik {

void FakeDataSourceErrorReporter::report(const EDataSourceError& error)
{
    m_reports.append(error.diagnostics());
}

} // namespace brenvik
