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

namespace {

// The entry with every character that starts a new block of the text
// document (QTextCursor::insertText breaks at CR, LF, CR LF, the paragraph
// separator and the frame marks) made a plain line break, so that what is
// shown and what is counted agree.
QString plainLines(const QString& entry)
{
    QString text = entry;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (QChar& c : text) {
        switch (c.unicode()) {
        case u'\r':
        case QChar::ParagraphSeparator:
        case 0xfdd0: // QTextBeginningOfFrame
        case 0xfdd1: // QTextEndOfFrame
            c = u'\n';
            break;
        default:
            break;
        }
    }
    return text;
}

} // namespace

void TfrmReceive::addMessage(const QString& entry)
{
    const QString text = plainLines(entry);
    QTextDocument* document = ui->mCont->document();
    // An empty inbox is one empty block, which the first message takes over.
    const int before = m_blockCounts.empty() ? 0 : document->blockCount();
    // Inserted at the top: the older messages are not touched.
    QTextCursor top(document);
    top.movePosition(QTextCursor::Start);
    top.insertText(m_blockCounts.empty() ? text : text + u'\n');
    // What the document made of it, whatever the text held.
    const int added = document->blockCount() - before;
    m_blockCounts.push_front(added);
    m_lineCount += added;

    // The oldest messages (their lines at the bottom and the break before
    // them) while there are too many; the newest always stays.
    int dropped = 0;
    while (m_blockCounts.size() > 1 &&
           (m_blockCounts.size() > static_cast<std::size_t>(MaxMessages) || m_lineCount > MaxLines)) {
        dropped += m_blockCounts.back();
        m_lineCount -= m_blockCounts.back();
        m_blockCounts.pop_back();
    }
    if (dropped > 0) {
        const QTextBlock first = document->findBlockByNumber(document->blockCount() - dropped);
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
        m_blockCounts.clear();
        m_lineCount = 0;
    }
}

} // namespace brenvik
