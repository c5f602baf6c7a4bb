// The input box; see TfrmInput.h.
#include "common/dialogs/TfrmInput.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace brenvik {

TfrmInput::TfrmInput(Dialogs& warnings, QWidget* parent)
    : QDialog(parent)
    , m_warnings(warnings)
    , m_lblCaption(new QLabel(this))
    , m_edtPassword(new QLineEdit(this))
    , m_lblCheck(new QLabel(QStringLiteral("确认："), this))
    , m_edtCheck(new QLineEdit(this))
    , m_btnOK(new QPushButton(QStringLiteral("确认(&O)"), this))
    , m_btnCancel(new QPushButton(QStringLiteral("放弃(&C)"), this))
{
    setWindowTitle(QStringLiteral("输入"));
    m_lblCaption->setObjectName(QStringLiteral("lblCaption"));
    m_edtPassword->setObjectName(QStringLiteral("edtPassword"));
    m_lblCheck->setObjectName(QStringLiteral("lblCheck"));
    m_edtCheck->setObjectName(QStringLiteral("edtCheck"));
    m_btnOK->setObjectName(QStringLiteral("btnOK"));
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));

    m_lblCaption->setWordWrap(true);
    m_lblCaption->setTextFormat(Qt::PlainText);
    m_lblCheck->setBuddy(m_edtCheck);
    m_btnOK->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnOK);
    buttons->addWidget(m_btnCancel);

    auto* layout = new QGridLayout(this);
    layout->addWidget(m_lblCaption, 0, 0, 1, 2);
    layout->addWidget(m_edtPassword, 1, 0, 1, 2);
    layout->addWidget(m_lblCheck, 2, 0);
    layout->addWidget(m_edtCheck, 2, 1);
    layout->addLayout(buttons, 3, 0, 1, 2);
    m_edtPassword->setMinimumWidth(240);

    // A check typed against an earlier password proves nothing.
    connect(m_edtPassword, &QLineEdit::textChanged, m_edtCheck, &QLineEdit::clear);
    connect(m_btnOK, &QPushButton::clicked, this, &TfrmInput::confirm);
    connect(m_btnCancel, &QPushButton::clicked, this, &TfrmInput::reject);

    setMode(m_mode);
}

void TfrmInput::setPrompt(const QString& prompt)
{
    m_lblCaption->setText(prompt);
}

void TfrmInput::setMode(Dialogs::InputMode mode)
{
    m_mode = mode;
    const bool masked = mode != Dialogs::InputMode::Text;
    const bool confirmed = mode == Dialogs::InputMode::ConfirmedPassword;
    m_edtPassword->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
    m_edtCheck->setEchoMode(QLineEdit::Password);
    m_lblCheck->setVisible(confirmed);
    m_edtCheck->setVisible(confirmed);
}

QString TfrmInput::answer() const
{
    return result() == QDialog::Accepted ? m_edtPassword->text() : Dialogs::cancelledText();
}

QString TfrmInput::ask(const QString& prompt, Dialogs::InputMode mode)
{
    setPrompt(prompt);
    setMode(mode);
    m_edtPassword->clear();
    m_edtCheck->clear();
    m_edtPassword->setFocus();
    exec();
    return answer();
}

void TfrmInput::confirm()
{
    if (m_mode == Dialogs::InputMode::ConfirmedPassword && m_edtPassword->text() != m_edtCheck->text()) {
        m_warnings.message(QStringLiteral("您输入的密码和校验密码不相同。"), QStringLiteral("提示"),
                           Dialogs::Icon::Warning, Dialogs::Buttons::Ok);
        m_edtCheck->setFocus();
        m_edtCheck->selectAll();
        return;
    }
    accept();
}

} // namespace brenvik
