// A failure of the data source: what the driver said, one diagnostic a line.
// Raised by every data-source operation and, where no code catches it, shown
// in the "ODBC Error" dialog; the operation that failed is abandoned.
#pragma once

#include <QString>
#include <QStringList>

#include <stdexcept>

class QSqlError;

namespace brenvik {

class EDataSourceError : public std::runtime_error
{
public:
    explicit EDataSourceError(QStringList diagnostics);

    // The driver's diagnostics of a failed operation, with what was being done.
    static EDataSourceError fromSqlError(const QSqlError& error, const QString& doing);

    const QStringList& diagnostics() const { return m_diagnostics; }
    QString message() const { return m_diagnostics.join(u'\n'); }

private:
    QStringList m_diagnostics;
};

} // namespace brenvik
