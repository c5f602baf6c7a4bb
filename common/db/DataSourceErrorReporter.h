// The application-wide handler of data-source errors: any EDataSourceError
// that no code catches is shown to the operator (the "ODBC Error" dialog in
// the programs) and the operation that failed is abandoned.
#pragma once

#include "common/db/EDataSourceError.h"

#include <functional>

namespace brenvik {

class DataSourceErrorReporter
{
public:
    virtual ~DataSourceErrorReporter() = default;

    // Shows the error; returns once the operator has seen it.
    virtual void report(const EDataSourceError& error) = 0;
};

// Runs work; when it raises EDataSourceError, reports it and returns false,
// the rest of the work being abandoned. True when the work finished. Other
// exceptions pass through.
inline bool guardDataSource(DataSourceErrorReporter& reporter, const std::function<void()>& work)
{
    try {
        work();
        return true;
    } catch (const EDataSourceError& error) {
        reporter.report(error);
        return false;
    }
}

} // namespace brenvik
