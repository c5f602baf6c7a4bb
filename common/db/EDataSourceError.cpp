/*
 * Builds the data-source exception: the constructor joins the diagnostics with newlines into the
 * runtime_error message and keeps the list, and fromSqlError builds that list from a QSqlError.
 */
#include "common/db/EDataSourceError.h"

#include <QSqlError>

namespace brenvik {

EDataSourceError::EDataSourceError(QStringList diagnostics)
    : std::runtime_error(diagnostics.join(u'\n').toStdString())
    , m_diagnostics(std::move(diagnostics))
{}

EDataSourceError EDataSourceError::fromSqlError(const QSqlError& error, const QString& doing)
{
    QStringList diagnostics;
    // The drivers put one diagnostic a line; keep them apart for the dialog.
    for (const QString& text : {error.driverText(), error.databaseText()}) {
        for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts)) {
            const QString trimmed = line.trimmed();
            if (!trimmed.isEmpty() && !diagnostics.contains(trimmed)) {
                diagnostics.append(trimmed);
            }
        }
    }
    // Then come the native code in brackets, the fallback line only when the list is still empty,
    // and what was being done last: a bare code 7 while doing BEGIN gives "[7]", then "BEGIN".
    if (!error.nativeErrorCode().isEmpty()) {
        diagnostics.append(QStringLiteral("[%1]").arg(error.nativeErrorCode()));
    }
    if (diagnostics.isEmpty()) {
        diagnostics.append(QStringLiteral("未知的数据源错误"));
    }
    if (!doing.isEmpty()) {
        diagnostics.append(doing);
    }
    return EDataSourceError(diagnostics);
}

} // namespace brenvik
