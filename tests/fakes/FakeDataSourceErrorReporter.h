// A DataSourceErrorReporter for tests: records the diagnostics of every
// report, in order, and shows nothing.
#pragma once

#include "common/db/DataSourceErrorReporter.h"

#include <QList>
#include <QStringList>

namespace brenvik {

class FakeDataSourceErrorReporter final : public DataSourceErrorReporter
{
public:
    void report(const EDataSourceError& error) override;

    // The diagnostics of each report.
    const QList<QStringList>& reports() const { return m_reports; }
    void clear() { m_reports.clear(); }

private:
    QList<QStringList> m_reports;
};

} // namespace brenvik
