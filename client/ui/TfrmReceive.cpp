#include "client/ui/TfrmReceive.h"

#include "client/ClientCore.h"
#include "common/ShellServices.h"
#include "ui_TfrmReceive.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace brenvik {

TfrmReceive::TfrmReceive(ClientCore& core, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
    , m_core(core)
    , ui(std::make_unique<Ui::TfrmReceive>())
{
    ui->setupUi(this);
    connect(ui->btnSend, &QPushButton::clicked, this, [this] {
        close();
        Q_EMIT sendRequested();
    });
    connect(ui->btnClear, &QPushButton::clicked, this, &TfrmReceive::btnClearClick);
    connect(ui->btnClose, &QPushButton::clicked, this, &QWidget::close);
    connect(&m_core, &ClientCore::messageReceived, this, &TfrmReceive::messageReceived);
    connect(&m_core, &ClientCore::settingsChanged, this, [this] {
        setSendDisabled(m_core.settings().sendDisabled);
        applyLanguage();
    });
    connect(&m_core, &ClientCore::languageChanged, this, &TfrmReceive::applyLanguage);
    applyLanguage();
}

TfrmReceive::~TfrmReceive() = default;

void TfrmReceive::applyLanguage()
{
    const Language& language = m_core.language();
    setWindowTitle(language.text(QStringLiteral("receive"), QStringLiteral("收件箱")));
    ui->lblContent->setText(language.text(QStringLiteral("msg"), QStringLiteral("内容:")));
    ui->btnSend->setText(language.text(QStringLiteral("btnsend"), QStringLiteral("发送消息")));
    ui->btnClear->setText(language.text(QStringLiteral("btnClear"), QStringLiteral("清空")));
    ui->btnClose->setText(language.text(QStringLiteral("btnClose"), QStringLiteral("关闭")));
}

void TfrmReceive::showEvent(QShowEvent* event)
{
    applyLanguage();
    QWidget::showEvent(event);
}

void TfrmReceive::messageReceived(const QString& entry)
{
    addMessage(entry);
    showInFront();
}

void TfrmReceive::addMessage(const QString& entry)
{
    QString text = entry;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QTextDocument* document = ui->mCont->document();
    // Inserted at the top: the older messages are not touched.
    QTextCursor top(document);
    top.movePosition(QTextCursor::Start);
    top.insertText(m_lineCounts.empty() ? text : text + u'\n');
    m_lineCounts.push_front(static_cast<int>(text.count(u'\n')) + 1);

    if (m_lineCounts.size() > MaxMessages) {
        // The oldest message: its lines at the bottom and the break before them.
        const int lines = m_lineCounts.back();
        m_lineCounts.pop_back();
        const QTextBlock first = document->findBlockByNumber(document->blockCount() - lines);
        QTextCursor oldest(document);
        oldest.setPosition(first.position() - 1);
        oldest.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        oldest.removeSelectedText();
    }
}

QString TfrmReceive::text() const
{
    return ui->mCont->toPlainText();
}

void TfrmReceive::setSendDisabled(bool disabled)
{
    ui->btnSend->setEnabled(!disabled);
}

void TfrmReceive::showInFront()
{
    showNormal();
    raise();
    activateWindow();
}

void TfrmReceive::btnClearClick()
{
    const int answer = m_core.shell().MsgBoxEx(
        m_core.language().text(QStringLiteral("askclear"), QStringLiteral("是否真要清空所有的消息？")),
        m_core.applicationTitle(), ShellServices::BoxQuestion);
    if (answer != ShellServices::AnswerDeclined) {
        ui->mCont->clear();
        m_lineCounts.clear();
    }
}

} // namespace brenvik
