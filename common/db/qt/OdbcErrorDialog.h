// The "ODBC Error" dialog: the diagnostics of a data-source error, one at a
// time, walked with "< &Back" and "Next >"; "OK" closes it.
#pragma once

#include <QDialog>
#include <QStringList>

#include <memory>

namespace Ui {
class OdbcErrorDialog;
}

namespace brenvik {

class EDataSourceError;

class OdbcErrorDialog : public QDialog
{
    Q_OBJECT

public:
    explicit OdbcErrorDialog(const EDataSourceError& error, QWidget* parent = nullptr);
    ~OdbcErrorDialog() override;

    const QStringList& diagnostics() const { return m_diagnostics; }
    // The diagnostic shown, counted from 0.
    int current() const { return m_current; }
    void showDiagnostic(int index);

private:
    QStringList m_diagnostics;
    int m_current = 0;
    std::unique_ptr<Ui::OdbcErrorDialog> ui;
};

} // namespace brenvik
