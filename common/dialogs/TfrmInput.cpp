// The input box; see TfrmInput.h.
#include "common/dialogs/TfrmInput.h"

#include "common/dialogs/DialogButton.h"
#include "ui_TfrmInput.h"

#include <QPointer>
#include <QPushButton>

namespace brenvik {

// The warnings service is kept by reference and is used for the mismatch warning, so it must
// outlive the form.
TfrmInput::TfrmInput(Dialogs& warnings, QWidget* parent)
    : QDialog(parent)
    , m_warnings(warnings)
    , ui(std::make_unique<Ui::TfrmInput>())
{
    ui->setupUi(this);
    // OK is made the default, so Enter confirms.
    QPushButton* ok =
        dialogButton(*ui->buttonBox, QDialogButtonBox::Ok, QStringLiteral("btnOK"), QStringLiteral("确认(&O)"));
    dialogButton(*ui->buttonBox, QDialogButtonBox::Cancel, QStringLiteral("btnCancel"), QStringLiteral("放弃(&C)"));
    ok->setDefault(true);

    // A check typed against an earlier password proves nothing.
    connect(ui->edtPassword, &QLineEdit::textChanged, ui->edtCheck, &QLineEdit::clear);
    // Accepted goes through confirm() rather than straight to accept(), so a mismatched check
    // keeps the form open.
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &TfrmInput::confirm);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &TfrmInput::reject);

    // Applies the initial m_mode to the echo mode and to the visibility of the check field.
    setMode(m_mode);
}

TfrmInput::~TfrmInput() = default;

void TfrmInput::setPrompt(const QString& prompt)
{
    ui->lblCaption->setText(prompt);
}

void TfrmInput::setMode(Dialogs::InputMode mode)
{
    m_mode = mode;
    // Both password modes mask the entry; only ConfirmedPassword shows the check field.
    const bool masked = mode != Dialogs::InputMode::Text;
    const bool confirmed = mode == Dialogs::InputMode::ConfirmedPassword;
    ui->edtPassword->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
    ui->lblCheck->setVisible(confirmed);
    ui->edtCheck->setVisible(confirmed);
}

QString TfrmInput::answer() const
{
    // The answer is read from result(), so before an accepted exec() it is cancelledText().
    return result() == QDialog::Accepted ? ui->edtPassword->text() : Dialogs::cancelledText();
}

QString TfrmInput::ask(const QString& prompt, Dialogs::InputMode mode)
{
    setPrompt(prompt);
    setMode(mode);
    // Both fields are cleared so that a reused form never shows an earlier answer.
    ui->edtPassword->clear();
    ui->edtCheck->clear();
    ui->edtPassword->setFocus();
    // The parent may take the form along while it runs (see QtDialogs).
    const QPointer<TfrmInput> alive(this);
    exec();
    // If the form was destroyed during exec(), the guard is null and the answer is
    // cancelledText().
    return alive ? answer() : Dialogs::cancelledText();
}

void TfrmInput::confirm()
{
    // In the other modes the check field is ignored. On a mismatch the warning is shown, and focus
    // goes to the check field with its text selected for retyping, while the form stays open.
    if (m_mode == Dialogs::InputMode::ConfirmedPassword && ui->edtPassword->text() != ui->edtCheck->text()) {
        m_warnings.message(QStringLiteral("您输入的密码和校验密码不相同。"), QStringLiteral("提示"),
                           Dialogs::Icon::Warning, Dialogs::Buttons::Ok);
        ui->edtCheck->setFocus();
        ui->edtCheck->selectAll();
        return;
    }
    accept();
}

} // namespace brenvik
