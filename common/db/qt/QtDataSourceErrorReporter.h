// Shows data-source errors in the modal "ODBC Error" dialog.
#pragma once

#include "common/db/DataSourceErrorReporter.h"

#include <QPointer>
#include <QWidget>

namespace brenvik {

class QtDataSourceErrorReporter final : public DataSourceErrorReporter
{
public:
    // The dialog is centred on the parent when there is one.
    explicit QtDataSourceErrorReporter(QWidget* parent = nullptr);

    void report(const EDataSourceError& error) override;

private:
    QPointer<QWidget> m_parent;
};

} // namespace brenvik
