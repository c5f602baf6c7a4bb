/*
 * Dialog that sends text to the checked computers of the room. Its recipient list is rebuilt from
 * PeerMessage::recipients when peers change and when the core is ready, through a single-shot
 * timer that merges bursts, and at once whenever the dialog is shown. Button1 hands the listed
 * names, the checked names and the text to PeerMessage::send, and reports every outcome other than
 * Sent. Chat mode docks the shared inbox at the screen's top left with this dialog beside it, and
 * keeps the dialog open after sending.
 */
#include "client/ui/TfrmSendMessage.h"

#include "client/ClientCore.h"
#include "client/ClientMessenger.h"
#include "client/PeerMessage.h"
#include "client/ui/TfrmReceive.h"
#include "common/ShellServices.h"
#include "common/dialogs/Dialogs.h"
#include "ui_TfrmSendMessage.h"

#include <QScreen>
#include <QSet>

namespace brenvik {

namespace {

// The inbox in chat mode is this much shorter than the screen: the taskbar
// stays visible under it.
constexpr int TaskbarHeight = 28;

} // namespace

TfrmSendMessage::TfrmSendMessage(ClientCore& core, Dialogs& dialogs, TfrmReceive& inbox, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_core(core)
    , m_dialogs(dialogs)
    , m_inbox(inbox)
    , ui(std::make_unique<Ui::TfrmSendMessage>())
{
    ui->setupUi(this);
    // Single-shot and started only when idle (scheduleRefresh): a burst of peer changes within 200
    // ms causes one rebuild, 200 ms after the first signal.
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(RefreshIntervalMs);
    connect(&m_refresh, &QTimer::timeout, this, &TfrmSendMessage::refreshRecipients);
    connect(&m_core.messenger(), &ClientMessenger::peersChanged, this, &TfrmSendMessage::scheduleRefresh);
    // Server's name is known once its time is.
    connect(&m_core, &ClientCore::ready, this, &TfrmSendMessage::scheduleRefresh);
    connect(ui->SpeedButton1, &QToolButton::clicked, this, &TfrmSendMessage::SpeedButton1Click);
    connect(ui->Button1, &QPushButton::clicked, this, &TfrmSendMessage::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::close);
    connect(ui->cbChat, &QCheckBox::toggled, this, &TfrmSendMessage::cbChatClick);
    refreshRecipients();
}

TfrmSendMessage::~TfrmSendMessage() = default;

void TfrmSendMessage::applyLanguage()
{
    const Language& language = m_core.language();
    setWindowTitle(language.text(QStringLiteral("btnsend"), QStringLiteral("发送消息")));
    ui->Label1->setText(language.text(QStringLiteral("receiv"), QStringLiteral(" 收件计算机:")));
    ui->Label2->setText(language.text(QStringLiteral("usul"), QStringLiteral(" 常用消息:")));
    ui->Label3->setText(language.text(QStringLiteral("sendmsg"), QStringLiteral(" 待发送消息内容：")));
    ui->cbChat->setText(language.text(QStringLiteral("ChatMode"), QStringLiteral(" 聊天模式")));
}

void TfrmSendMessage::showInFront()
{
    if (m_core.settings().sendDisabled) {
        return;
    }
    show();
    raise();
    activateWindow();
}

void TfrmSendMessage::showEvent(QShowEvent* event)
{
    applyLanguage();
    // A pending refresh is dropped because the list is rebuilt right here, before the dialog
    // appears.
    m_refresh.stop();
    refreshRecipients();
    if (ui->cbChat->isChecked()) {
        m_inbox.showInFront();
    }
    QDialog::showEvent(event);
    ui->mMsgCont->setFocus();
}

void TfrmSendMessage::changeEvent(QEvent* event)
{
    // Focus returns to the message text whenever the window becomes active, so typing goes on
    // without a click.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        ui->mMsgCont->setFocus();
    }
    QDialog::changeEvent(event);
}

void TfrmSendMessage::scheduleRefresh()
{
    if (!m_refresh.isActive()) {
        m_refresh.start();
    }
}

void TfrmSendMessage::refreshRecipients()
{
    // Check marks are remembered by the plain name stored in UserRole, not by the shown text,
    // which may carry the operator suffix. For example, with PC03 and PC07 checked and PC07
    // leaving, only PC03 comes back checked.
    const QStringList checked = checkedNames();
    const QSet<QString> keep(checked.cbegin(), checked.cend());
    ui->clbComputer->clear();
    for (const PeerMessage::Recipient& recipient : PeerMessage::recipients(m_core.messenger())) {
        auto* item = new QListWidgetItem(
            recipient.isOperator ? recipient.name + PeerMessage::operatorSuffix() : recipient.name, ui->clbComputer);
        item->setData(Qt::UserRole, recipient.name);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(keep.contains(recipient.name) ? Qt::Checked : Qt::Unchecked);
    }
}

QStringList TfrmSendMessage::listedNames() const
{
    QStringList names;
    for (int row = 0; row < ui->clbComputer->count(); ++row) {
        names.append(ui->clbComputer->item(row)->data(Qt::UserRole).toString());
    }
    return names;
}

QStringList TfrmSendMessage::checkedNames() const
{
    QStringList names;
    for (int row = 0; row < ui->clbComputer->count(); ++row) {
        const QListWidgetItem* item = ui->clbComputer->item(row);
        if (item->checkState() == Qt::Checked) {
            names.append(item->data(Qt::UserRole).toString());
        }
    }
    return names;
}

void TfrmSendMessage::SpeedButton1Click()
{
    ui->mMsgCont->appendPlainText(ui->cbCommonMsg->currentText());
}

void TfrmSendMessage::Button1Click()
{
    using Outcome = PeerMessage::Outcome;
    const Outcome outcome =
        PeerMessage::send(m_core.messenger(), listedNames(), checkedNames(), ui->mMsgCont->toPlainText());
    const QString warning = PeerMessage::warning(outcome, m_core.language());
    switch (outcome) {
    // An empty list or empty text is reported through the shell's message box; no check mark or
    // overlong text is reported through Dialogs with the application title. Only Sent reaches the
    // code below.
    case Outcome::NoComputers:
    case Outcome::NoText:
        m_core.shell().MsgBoxEx(warning, QString(), ShellServices::BoxInform);
        return;
    case Outcome::NoneChecked:
    case Outcome::TooLong:
        m_dialogs.inform(warning, m_core.applicationTitle(), Dialogs::Icon::Warning);
        return;
    case Outcome::Sent:
        break;
    }
    ui->mMsgCont->clear();
    // Outside chat mode a successful send closes the dialog; in chat mode it stays open for the
    // next message.
    if (!ui->cbChat->isChecked()) {
        close();
    }
}

void TfrmSendMessage::cbChatClick(bool on)
{
    if (on) {
        placeForChat();
    }
}

void TfrmSendMessage::placeForChat()
{
    const QScreen* target = screen();
    if (target == nullptr) {
        return;
    }
    const QRect area = target->geometry();
    // Shown first: the sizes below are of the whole window, frame included,
    // and the frame is known once the window is.
    m_inbox.showInFront();
    // The inbox's frame extra is its frame size minus its client size. For example, with a
    // 1920x1080 screen, this dialog's frame 400 wide and the inbox frame adding 16 by 39, the
    // inbox client becomes 1920-400-16 = 1504 by 1080-28-39 = 1013, so the two frames together
    // span the screen width.
    const QSize inboxFrame = m_inbox.frameGeometry().size() - m_inbox.size();
    m_inbox.resize(area.width() - frameGeometry().width() - inboxFrame.width(),
                   area.height() - TaskbarHeight - inboxFrame.height());
    m_inbox.move(area.topLeft());
    // right() is the last pixel column of the inbox frame, so adding 1 puts the dialog directly
    // after it, at its current height.
    move(m_inbox.frameGeometry().right() + 1, y());
    raise();
}

} // namespace brenvik
