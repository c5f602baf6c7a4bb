#include "client/ui/TfrmReceive.h"

#include "client/Language.h"
#include "common/ShellServices.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace brenvik {

TfrmReceive::TfrmReceive(ShellServices& shell, const Language& language, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
    , m_shell(shell)
    , m_language(language)
{
    setObjectName(QStringLiteral("TfrmReceive"));
    setMinimumSize(184, 195);
    resize(420, 320);

    m_label = new QLabel(this);
    m_mCont = new QPlainTextEdit(this);
    m_mCont->setObjectName(QStringLiteral("mCont"));
    m_mCont->setReadOnly(true);
    m_mCont->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_btnSend = new QPushButton(this);
    m_btnSend->setObjectName(QStringLiteral("btnSend"));
    m_btnClear = new QPushButton(this);
    m_btnClear->setObjectName(QStringLiteral("btnClear"));
    m_btnClose = new QPushButton(this);
    m_btnClose->setObjectName(QStringLiteral("btnClose"));

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    buttons->addStretch();
    buttons->addWidget(m_btnSend);
    buttons->addWidget(m_btnClear);
    buttons->addWidget(m_btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_mCont, 1);
    layout->addLayout(buttons);

    connect(m_btnSend, &QPushButton::clicked, this, [this] {
        close();
        Q_EMIT sendRequested();
    });
    connect(m_btnClear, &QPushButton::clicked, this, &TfrmReceive::btnClearClick);
    connect(m_btnClose, &QPushButton::clicked, this, &QWidget::close);
    applyLanguage();
}

void TfrmReceive::applyLanguage()
{
    setWindowTitle(m_language.text(QStringLiteral("receive"), QStringLiteral("收件箱")));
    m_label->setText(m_language.text(QStringLiteral("msg"), QStringLiteral("内容:")));
    m_btnSend->setText(m_language.text(QStringLiteral("btnsend"), QStringLiteral("发送消息")));
    m_btnClear->setText(m_language.text(QStringLiteral("btnClear"), QStringLiteral("清空")));
    m_btnClose->setText(m_language.text(QStringLiteral("btnClose"), QStringLiteral("关闭")));
}

void TfrmReceive::showEvent(QShowEvent* event)
{
    applyLanguage();
    QWidget::showEvent(event);
}

void TfrmReceive::addMessage(const QString& entry)
{
    const QString older = m_mCont->toPlainText();
    QString text = entry;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_mCont->setPlainText(older.isEmpty() ? text : text + u'\n' + older);
}

QString TfrmReceive::text() const
{
    return m_mCont->toPlainText();
}

void TfrmReceive::setSendDisabled(bool disabled)
{
    m_btnSend->setEnabled(!disabled);
}

void TfrmReceive::showInFront()
{
    showNormal();
    raise();
    activateWindow();
}

void TfrmReceive::btnClearClick()
{
    const int answer =
        m_shell.MsgBoxEx(m_language.text(QStringLiteral("askclear"), QStringLiteral("是否真要清空所有的消息？")),
                         QGuiApplication::applicationDisplayName(), ShellServices::BoxQuestion);
    if (answer != ShellServices::AnswerDeclined) {
        m_mCont->clear();
    }
}

} // namespace brenvik
