/*
 * Reports each data-source error by running the error dialog modally over the stored parent,
 * returning once it closes.
 */
#include "common/db/qt/QtDataSourceErrorReporter.h"

#include "common/db/qt/OdbcErrorDialog.h"

namespace brenvik {

QtDataSourceErrorReporter::QtDataSourceErrorReporter(QWidget* parent)
    : m_parent(parent)
{}

void QtDataSourceErrorReporter::report(const EDataSourceError& error)
{
    OdbcErrorDialog dialog(error, m_parent);
    dialog.exec();
}

} // namespace brenvik
