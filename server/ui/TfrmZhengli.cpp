/*
 * Asks the operator for the member grid's filter. The constructor starts both date pickers at the
 * given day, and chooseFilter runs the dialog modally and reads the ticked boxes into a Filter.
 */
#include "server/ui/TfrmZhengli.h"

#include "common/dialogs/DialogButton.h"
#include "ui_TfrmZhengli.h"

#include <QPushButton>

namespace brenvik {

TfrmZhengli::TfrmZhengli(const QDate& today, QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TfrmZhengli>())
{
    ui->setupUi(this);
    ui->dtp1->setDate(today);
    ui->dtp2->setDate(today);
    dialogButton(*ui->buttonBox, QDialogButtonBox::Ok, QStringLiteral("btnOK"), QStringLiteral("确认(&O)"));
    dialogButton(*ui->buttonBox, QDialogButtonBox::Cancel, QStringLiteral("btnCancel"), QStringLiteral("放弃(&C)"));
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

TfrmZhengli::~TfrmZhengli() = default;

std::optional<TfrmZhengli::Filter> TfrmZhengli::chooseFilter()
{
    // The boxes and pickers keep their values between calls on the same dialog.
    if (exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return filter();
}

TfrmZhengli::Filter TfrmZhengli::filter() const
{
    Filter chosen;
    // An unticked box leaves its fields empty. Both dates are set together, so Filter::any only
    // needs to check from.
    if (ui->cbgl1->isChecked()) {
        chosen.jingban = ui->cbJingban->currentText();
    }
    if (ui->cbgl2->isChecked()) {
        chosen.from = ui->dtp1->date();
        chosen.to = ui->dtp2->date();
    }
    return chosen;
}

} // namespace brenvik
