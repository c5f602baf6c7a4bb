#include "server/ui/TfrmLogin.h"

#include "common/dialogs/Dialogs.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace brenvik {

TfrmLogin::TfrmLogin(OperatorList& operators, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent)
    , m_operators(operators)
    , m_dialogs(dialogs)
    , m_logOn(operators)
{
    setObjectName(QStringLiteral("TfrmLogin"));
    setWindowTitle(QStringLiteral("请输入登录口令"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setModal(true);

    m_users = new QComboBox(this);
    m_users->setObjectName(QStringLiteral("cbUsers"));
    m_users->setEditable(true);
    for (const Operator& op : m_operators.operators()) {
        m_users->addItem(op.name);
    }
    m_users->setCurrentIndex(-1);
    m_users->setEditText(QString());
    m_users->setMinimumWidth(200);

    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("edtMask"));
    m_password->setEchoMode(QLineEdit::Password);

    m_ok = new QPushButton(QStringLiteral("确认"), this);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    m_ok->setDefault(true);
    m_exit = new QPushButton(QStringLiteral("退出"), this);
    m_exit->setObjectName(QStringLiteral("btnExit"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("用户名："), m_users);
    form->addRow(QStringLiteral("密  码："), m_password);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_exit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, &TfrmLogin::btnOKClick);
    connect(m_exit, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmLogin::prepareForChange()
{
    m_logOn.setAttempts(1);
    m_password->clear();
}

void TfrmLogin::btnOKClick()
{
    switch (m_logOn.confirm(m_users->currentText(), m_password->text())) {
    case OperatorLogOn::Outcome::Cancelled:
        reject();
        break;
    case OperatorLogOn::Outcome::UnknownName:
        m_dialogs.message(QStringLiteral("没有找到你输入的用户名。"), QStringLiteral("Mimbo告诉你"),
                          Dialogs::Icon::Warning, Dialogs::Buttons::Ok);
        m_users->setFocus();
        break;
    case OperatorLogOn::Outcome::WrongPassword:
        m_dialogs.message(QStringLiteral("密码错误。"), QStringLiteral("Mimbo告诉你"), Dialogs::Icon::Warning,
                          Dialogs::Buttons::Ok);
        m_password->setFocus();
        break;
    case OperatorLogOn::Outcome::Confirmed:
        m_upgraded = m_logOn.passwordUpgraded();
        accept();
        break;
    }
}

} // namespace brenvik
