/*
 * Runs the operator log-on dialog. The name box lists every operator, and each press of the
 * default confirm button passes the name and password to the OperatorLogOn member, which counts
 * the tries and picks the outcome. A wrong entry keeps the dialog open with focus on the field to
 * fix. A confirmation stores the upgrade flag and accepts, so callers read confirmedIndex and
 * passwordUpgraded after exec returns.
 */
#include "server/ui/TfrmLogin.h"

#include "common/dialogs/DialogButton.h"
#include "common/dialogs/Dialogs.h"
#include "ui_TfrmLogin.h"

#include <QPushButton>

namespace brenvik {

TfrmLogin::TfrmLogin(OperatorList& operators, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent)
    , m_operators(operators)
    , m_dialogs(dialogs)
    , m_logOn(operators)
    , ui(std::make_unique<Ui::TfrmLogin>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    dialogButton(*ui->buttonBox, QDialogButtonBox::Ok, QStringLiteral("btnOK"), QStringLiteral("确认"))
        ->setDefault(true);
    dialogButton(*ui->buttonBox, QDialogButtonBox::Cancel, QStringLiteral("btnExit"), QStringLiteral("退出"));

    for (const Operator& op : m_operators.operators()) {
        ui->cbUsers->addItem(op.name);
    }
    // Nothing is preselected: index -1 and an empty edit text leave the operator to pick or type a
    // name.
    ui->cbUsers->setCurrentIndex(-1);
    ui->cbUsers->setEditText(QString());

    // Accepted goes to btnOKClick, not straight to accept, so a failed try does not close the
    // dialog.
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &TfrmLogin::btnOKClick);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

TfrmLogin::~TfrmLogin() = default;

void TfrmLogin::prepareForChange()
{
    m_logOn.setAttempts(1);
    ui->edtMask->clear();
}

void TfrmLogin::btnOKClick()
{
    switch (m_logOn.confirm(ui->cbUsers->currentText(), ui->edtMask->text())) {
    case OperatorLogOn::Outcome::Cancelled:
        reject();
        break;
    case OperatorLogOn::Outcome::UnknownName:
        m_dialogs.message(QStringLiteral("没有找到你输入的用户名。"), QStringLiteral("Mimbo告诉你"),
                          Dialogs::Icon::Warning, Dialogs::Buttons::Ok);
        ui->cbUsers->setFocus();
        break;
    case OperatorLogOn::Outcome::WrongPassword:
        m_dialogs.message(QStringLiteral("密码错误。"), QStringLiteral("Mimbo告诉你"), Dialogs::Icon::Warning,
                          Dialogs::Buttons::Ok);
        ui->edtMask->setFocus();
        break;
    case OperatorLogOn::Outcome::Confirmed:
        // Read before accept so the value is ready when exec returns to the caller.
        m_upgraded = m_logOn.passwordUpgraded();
        accept();
        break;
    }
}

} // namespace brenvik
