// The "ODBC Error" dialog: the diagnostics of a data-source error, one at a
// time, walked with "< &Back" and "Next >"; "OK" closes it.
#pragma once

#include <QDialog>
#include <QStringList>

class QPlainTextEdit;
class QPushButton;

namespace brenvik {

class EDataSourceError;

class OdbcErrorDialog : public QDialog
{
    Q_OBJECT

public:
    explicit OdbcErrorDialog(const EDataSourceError& error, QWidget* parent = nullptr);

    const QStringList& diagnostics() const { return m_diagnostics; }
    // The diagnostic shown, counted from 0.
    int current() const { return m_current; }
    void showDiagnostic(int index);

private:
    QStringList m_diagnostics;
    int m_current = 0;
    QPlainTextEdit* m_memMessage = nullptr;
    QPushButton* m_btnBack = nullptr;
    QPushButton* m_btnNext = nullptr;
    QPushButton* m_btnOK = nullptr;
};

} // namespace brenvik
