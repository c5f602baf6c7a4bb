// The "ODBC Error" dialog; see OdbcErrorDialog.h.
#include "common/db/qt/OdbcErrorDialog.h"

#include "common/db/EDataSourceError.h"
#include "common/dialogs/DialogButton.h"
#include "ui_OdbcErrorDialog.h"

#include <QPushButton>
#include <QStyle>

#include <algorithm>

namespace brenvik {

OdbcErrorDialog::OdbcErrorDialog(const EDataSourceError& error, QWidget* parent)
    : QDialog(parent)
    , m_diagnostics(error.diagnostics())
    , ui(std::make_unique<Ui::OdbcErrorDialog>())
{
    ui->setupUi(this);
    // The icon is sized by the style's message-box metric, so it matches a standard critical
    // message box.
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    ui->lblIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical, nullptr, this).pixmap(iconSize));
    // Walking the diagnostics is what Back and Next are for; OK takes Enter.
    dialogButton(*ui->buttonBox, QDialogButtonBox::Ok, QStringLiteral("btnOK"), QStringLiteral("OK"))->setDefault(true);

    // Back and Next pass an index one step away; showDiagnostic() clamps it, so pressing past
    // either end stays put.
    connect(ui->btnBack, &QPushButton::clicked, this, [this] { showDiagnostic(m_current - 1); });
    connect(ui->btnNext, &QPushButton::clicked, this, [this] { showDiagnostic(m_current + 1); });
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);

    // The first diagnostic and the button states are set before the dialog is shown.
    showDiagnostic(0);
}

OdbcErrorDialog::~OdbcErrorDialog() = default;

void OdbcErrorDialog::showDiagnostic(int index)
{
    const int last = static_cast<int>(m_diagnostics.size()) - 1;
    // With no diagnostics last is -1, and max keeps the clamp bound at 0, so the memo is empty and
    // both buttons are disabled. With three diagnostics an index of 5 clamps to 2.
    m_current = std::clamp(index, 0, std::max(last, 0));
    ui->memMessage->setPlainText(m_current <= last ? m_diagnostics[m_current] : QString());
    ui->btnBack->setEnabled(m_current > 0);
    ui->btnNext->setEnabled(m_current < last);
}

} // namespace brenvik
