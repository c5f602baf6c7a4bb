/*
 * Runs the counter's dialog for starting and changing sessions on the room's computers, and passes
 * re-sends to the session logic. One dialog object serves both modes. startSession clears the
 * fields, while changeSession prefills them from a row and afterwards restores the start mode's
 * deposit and type. The sessions themselves are handled by m_sessions, which is built from the
 * context. Button1Click checks the time and deposit and, when a card number is given, checks the
 * card before accepting. Leaving the card or memo field shows the card's details, and an event
 * filter limits three number fields to digits and one point.
 */
#include "server/ui/TfrmStart.h"

#include "common/Clock.h"
#include "common/DateTime.h"
#include "common/Money.h"
#include "common/Registry.h"
#include "common/RegistryKeys.h"
#include "common/db/DataSourceErrorReporter.h"
#include "common/db/EDataSourceError.h"
#include "common/dialogs/Dialogs.h"
#include "common/dialogs/WaitCursor.h"
#include "server/members/MemberCard.h"
#include "server/room/ComputerList.h"
#include "server/settings/ServerSettings.h"
#include "server/ui/TicketPrinter.h"
#include "ui_TfrmStart.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <optional>

namespace brenvik {

namespace {

const QString AppTitle = QStringLiteral("Brenvik网管软件服务器端");
const QString TellTitle = QStringLiteral("Mimbo告诉你");
const QString NoticeTitle = QStringLiteral("提示");

// resetInfoLabels puts these captions back before each card lookup and before each start or
// change.
const QString Label9Caption = QStringLiteral("卡中余款：");
const QString Label8Caption = QStringLiteral("剩余机时：");
const QString Label10Caption = QStringLiteral("    折扣：");
const QString Label11Caption = QStringLiteral("有效期到:");
// Written into edtTime when the hours entry cannot be turned into minutes; Button1Click refuses to
// confirm while it is there.
const QString BadTime = QStringLiteral("----");

// The remembered type, 1 "普通", 2 "上网", 3 "无限制".
const QString TypeValue = QStringLiteral("Type");

// Shows the percentage as Money text when Money::fromDouble accepts it, and otherwise as a plain
// number.
QString percentText(double percent)
{
    if (const auto money = Money::fromDouble(percent)) {
        return money->toString();
    }
    return QString::number(percent);
}

} // namespace

// m_sessions is built from m_context's moved-in members. Members are initialised in declaration
// order, so this requires m_context to be declared before m_sessions.
TfrmStart::TfrmStart(StartContext context, QWidget* parent)
    : QDialog(parent)
    , m_context(std::move(context))
    , m_sessions(m_context.computers, m_context.settings, m_context.clock, m_context.room)
    , ui(std::make_unique<Ui::TfrmStart>())
{
    ui->setupUi(this);
    ui->Label6->setForegroundRole(QPalette::PlaceholderText);
    setUpButtons();

    // The ids 1 to 3 are the values stored under TypeValue and passed to typeClicked.
    ui->types->setId(ui->rbType1, 1);
    ui->types->setId(ui->rbType2, 2);
    ui->types->setId(ui->rbType3, 3);
    connect(ui->types, &QButtonGroup::idClicked, this, &TfrmStart::typeClicked);
    // With no stored value the type defaults to 3. A stored value outside 1 to 3 also falls back
    // to rbType3.
    const qint32 remembered = m_context.registry.readInteger(RegistryKeys::viewSettings(), TypeValue).value_or(3);
    (typeButton(remembered) != nullptr ? typeButton(remembered) : ui->rbType3)->setChecked(true);

    // The filter limits keys in these three fields, and runs the card lookup when the card or memo
    // field loses focus.
    for (QLineEdit* number : {ui->edtMoney, ui->edtSenc, ui->edtTime}) {
        number->installEventFilter(this);
    }
    ui->edtCardId->installEventFilter(this);
    ui->edtMemo->installEventFilter(this);
    // Each edit of the hours field recomputes the minutes in edtTime.
    connect(ui->edtSenc, &QLineEdit::textChanged, this, &TfrmStart::edtSencChange);
}

TfrmStart::~TfrmStart() = default;

void TfrmStart::setUpButtons()
{
    // The box's own buttons are renamed and retitled rather than replaced.
    m_button1 = ui->buttonBox->button(QDialogButtonBox::Ok);
    m_button1->setObjectName(QStringLiteral("Button1"));
    m_button1->setText(QStringLiteral("确认"));
    m_button1->setDefault(true);
    m_button2 = ui->buttonBox->button(QDialogButtonBox::Cancel);
    m_button2->setObjectName(QStringLiteral("Button2"));
    m_button2->setText(QStringLiteral("放弃"));
    // The form's tab order ends at the types; the box's buttons come next.
    setTabOrder(ui->rbType1, m_button1);
    setTabOrder(m_button1, m_button2);
    setTabOrder(m_button2, ui->Button3);
    // "确认" checks before it closes: its click, not the box's accepted().
    connect(m_button1, &QPushButton::clicked, this, &TfrmStart::Button1Click);
    connect(m_button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->Button3, &QPushButton::clicked, this, &TfrmStart::printTicket);
}

bool TfrmStart::startSession(const QStringList& rows)
{
    // An empty selection returns false without showing the dialog.
    if (rows.isEmpty()) {
        return false;
    }
    const auto refuse = [this](const QString& name) {
        m_context.dialogs.message(QStringLiteral("你选择的计算机\"") + name +
                                      QStringLiteral("\"已经有人在使用了，请另选计算机。"),
                                  TellTitle, Dialogs::Icon::Warning, Dialogs::Buttons::Ok);
    };
    // A busy row is refused before the dialog opens. After confirmation, start reports any row
    // taken in the meantime by name.
    if (const ComputerEntry* busy = m_sessions.firstBusy(rows)) {
        refuse(busy->name);
        return false;
    }
    m_mode = Mode::Start;
    // reset leaves edtMoney and the chosen type untouched, so the deposit and type carry over from
    // one start to the next.
    reset();
    setWindowTitle(QStringLiteral("开始计时"));
    ui->edtCardId->setFocus();
    if (exec() != QDialog::Accepted) {
        return false;
    }
    const SessionStart::Outcome outcome = m_sessions.start(rows, fields());
    if (!outcome.busy.isEmpty()) {
        refuse(outcome.busy);
    }
    // True when at least one row started, even if another row was refused.
    return outcome.started > 0;
}

bool TfrmStart::changeSession(const QString& row)
{
    const ComputerEntry* entry = m_context.computers.find(row);
    // Only rows that are in session and have a changeable type can be changed; otherwise the
    // dialog is not shown.
    if (entry == nullptr || !entry->inSession() || !SessionStart::changeableType(entry->sessionType)) {
        return false;
    }
    // The change borrows the start dialog: what the counter chose for new
    // sessions comes back afterwards, unless the operator picked a type here.
    const QString startDeposit = ui->edtMoney->text();
    const QString startType = sessionType();
    m_mode = Mode::Change;
    m_typeClicked = false;
    prefill(*entry);
    setWindowTitle(QStringLiteral("修改上机时间"));
    ui->edtCardId->setFocus();
    const bool confirmed = exec() == QDialog::Accepted;
    // The change runs only on confirmation. A cancelled dialog returns false and still restores
    // the start mode.
    const bool changed = confirmed && m_sessions.change(row, fields());

    m_mode = Mode::Start;
    ui->edtMoney->setText(startDeposit);
    // A type the operator clicked during the change is kept as the start default, since
    // typeClicked has also stored it.
    if (!m_typeClicked) {
        setSessionType(startType);
    }
    setWindowTitle(QStringLiteral("开始计时"));
    return changed;
}

bool TfrmStart::reopenSession(const QString& row)
{
    // No dialog is shown; the result comes from m_sessions.
    return m_sessions.resend(row);
}

SessionFields TfrmStart::fields() const
{
    // The order follows SessionFields: deposit, minutes, card, type, memo.
    return {ui->edtMoney->text(), ui->edtTime->text(), ui->edtCardId->text(), sessionType(), ui->edtMemo->text()};
}

// rbType3, or no checked button, yields the no-limit type.
QString TfrmStart::sessionType() const
{
    if (ui->rbType1->isChecked()) {
        return SessionStart::gameType();
    }
    if (ui->rbType2->isChecked()) {
        return SessionStart::netType();
    }
    return SessionStart::noLimitType();
}

void TfrmStart::reset()
{
    ui->edtCardId->clear();
    ui->edtSenc->clear();
    ui->edtTime->clear();
    ui->edtMemo->clear();
    resetInfoLabels();
}

void TfrmStart::prefill(const ComputerEntry& row)
{
    resetInfoLabels();
    // edtSenc is cleared before edtTime is set, because clearing the hours runs edtSencChange,
    // which empties edtTime.
    ui->edtSenc->clear();
    ui->edtTime->setText(row.limitMinutes());
    ui->edtMoney->setText(row.deposit());
    ui->edtCardId->setText(row.cardId);
    ui->edtMemo->setText(row.memo);
    setSessionType(row.sessionType);
}

// Any type that is neither game nor net selects rbType3.
void TfrmStart::setSessionType(const QString& type)
{
    if (type == SessionStart::gameType()) {
        ui->rbType1->setChecked(true);
    } else if (type == SessionStart::netType()) {
        ui->rbType2->setChecked(true);
    } else {
        ui->rbType3->setChecked(true);
    }
}

void TfrmStart::resetInfoLabels()
{
    ui->Label9->setText(Label9Caption);
    ui->Label8->setText(Label8Caption);
    ui->Label10->setText(Label10Caption);
    ui->Label11->setText(Label11Caption);
}

QRadioButton* TfrmStart::typeButton(int type) const
{
    switch (type) {
    case 1:
        return ui->rbType1;
    case 2:
        return ui->rbType2;
    case 3:
        return ui->rbType3;
    default:
        return nullptr;
    }
}

// idClicked fires only on clicks, not on setChecked. So this flag marks the operator's own choice,
// and the stored value becomes the next dialog's default type.
void TfrmStart::typeClicked(int type)
{
    m_typeClicked = true;
    m_context.registry.writeInteger(RegistryKeys::viewSettings(), TypeValue, type);
}

// Empty hours empty the minutes. Text that limitMinutes rejects shows BadTime, so the bad entry
// stays visible until it is corrected.
void TfrmStart::edtSencChange()
{
    const QString hours = ui->edtSenc->text();
    if (hours.isEmpty()) {
        ui->edtTime->clear();
    } else if (const std::optional<qint64> minutes = SessionStart::limitMinutes(hours)) {
        ui->edtTime->setText(QString::number(*minutes));
    } else {
        ui->edtTime->setText(BadTime);
    }
}

// Looks up the card and fills the info labels. A lookup failure, an unknown card or an unusable
// status each stop with a message.
void TfrmStart::showCardInfo()
{
    const QString cardId = ui->edtCardId->text();
    if (cardId.isEmpty()) {
        return;
    }
    resetInfoLabels();
    std::optional<MemberCard::Info> card;
    {
        WaitCursor wait;
        try {
            card = m_context.memberCards.find(cardId);
        } catch (const EDataSourceError& error) {
            wait.release();
            reportDataSource(error);
            return;
        }
    }
    if (!card) {
        m_context.dialogs.message(MemberCard::notFoundText(), NoticeTitle, Dialogs::Icon::Warning,
                                  Dialogs::Buttons::Ok);
        return;
    }
    if (card->unlimited()) {
        ui->Label11->setText(QStringLiteral("此会员卡无限期使用"));
    } else {
        QString validity = QStringLiteral("有效期到：") + DateTime::shortDate(card->vail.date());
        // An expired date is marked only when sessions are settled from the card.
        if (m_context.clock.today() > card->vail.date() && m_context.settings.settleFromCard) {
            validity += QStringLiteral("  有效期已过");
        }
        ui->Label11->setText(validity);
    }
    // For an unusable card, the validity label has already been set, but the balance, minutes and
    // discount keep their bare captions.
    if (!card->usableStatus()) {
        m_context.dialogs.message(MemberCard::unusableText(card->status), NoticeTitle, Dialogs::Icon::Warning,
                                  Dialogs::Buttons::Ok);
        return;
    }
    // Minutes become hours as Money: 90 minutes gives 1.5. When Money::fromDouble fails, an empty
    // Money is shown instead.
    const QString hours = Money::fromDouble(static_cast<double>(card->jishi) / 60).value_or(Money()).toString();
    ui->Label8->setText(Label8Caption + QString::number(card->jishi) + QStringLiteral("分钟(合") + hours +
                        QStringLiteral("小时)"));
    ui->Label9->setText(Label9Caption + card->remain.toString() + QStringLiteral("元"));
    ui->Label10->setText(Label10Caption + QStringLiteral("按上机金额的") + percentText(card->zhekou) +
                         QStringLiteral("% 收取"));
    // The card's minutes fill the time limit only when they are under 120. A card with 90 minutes
    // sets "90", while one with 200 leaves the field as typed.
    if (card->jishi < 120) {
        ui->edtTime->setText(QString::number(card->jishi));
    }
}

void TfrmStart::Button1Click()
{
    // The BadTime marker blocks confirmation and sends focus back to the hours field.
    if (ui->edtTime->text() == BadTime) {
        m_context.dialogs.message(QStringLiteral("请输入一个正确的时间。"), TellTitle, Dialogs::Icon::Warning,
                                  Dialogs::Buttons::Ok);
        ui->edtSenc->setFocus();
        return;
    }
    // An empty limit becomes "0", and an empty deposit becomes "0" just below.
    if (ui->edtTime->text().isEmpty()) {
        ui->edtTime->setText(QStringLiteral("0"));
    }
    const QString deposit = ui->edtMoney->text();
    if (deposit.isEmpty()) {
        ui->edtMoney->setText(QStringLiteral("0"));
    } else if (!Money::parse(deposit)) {
        // Only a warning: the deposit is kept as typed.
        m_context.dialogs.message(QStringLiteral("你输入的预交押金有错。"), AppTitle, Dialogs::Icon::Warning,
                                  Dialogs::Buttons::Ok);
    }
    const QString cardId = ui->edtCardId->text();
    // With no card number there is no card check, and the dialog closes at once.
    if (cardId.isEmpty()) {
        accept();
        return;
    }
    const bool needsPassword = m_context.settings.cardNeedsPassword;
    QString password;
    if (needsPassword) {
        password = m_context.dialogs.askText(QStringLiteral("请输入密码:"), Dialogs::InputMode::Password);
        // Cancelling the password prompt leaves the dialog open.
        if (password == Dialogs::cancelledText()) {
            return;
        }
    }
    QString result;
    {
        WaitCursor wait;
        try {
            result =
                m_context.memberCards.CheckMemberCard(cardId, password, needsPassword, MemberCard::Origin::Counter);
        } catch (const EDataSourceError& error) {
            wait.release();
            reportDataSource(error);
            return;
        }
    }
    // Any text other than MemberCard::ok() is shown as the error, and the dialog stays open.
    if (result == MemberCard::ok()) {
        accept();
        return;
    }
    m_context.dialogs.message(result, QStringLiteral("错误"), Dialogs::Icon::Error, Dialogs::Buttons::Ok);
}

QStringList TfrmStart::ticketLines() const
{
    // The lines are taken from the fields as they stand, before any confirmation, and end with an
    // empty line.
    return {
        QStringLiteral("     ") + m_context.settings.cafeName + QStringLiteral("上机记录"),
        QStringLiteral("会员卡号：") + ui->edtCardId->text(),
        QStringLiteral("预交押金：") + ui->edtMoney->text() + QStringLiteral("元"),
        QStringLiteral("限时使用：") + ui->edtTime->text() + QStringLiteral("分钟"),
        QStringLiteral("备注：") + ui->edtMemo->text(),
        sessionType(),
        QString(),
    };
}

bool TfrmStart::printTicket()
{
    return TicketPrinter::printOrSay(m_context.printer, QStringLiteral("上机记录"), ticketLines(), m_context.dialogs);
}

bool TfrmStart::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true swallows the key. Keys with no text, such as arrows, always pass through.
    if (event->type() == QEvent::KeyPress &&
        (watched == ui->edtMoney || watched == ui->edtSenc || watched == ui->edtTime)) {
        auto* edit = static_cast<QLineEdit*>(watched);
        const QString text = static_cast<QKeyEvent*>(event)->text();
        return !text.isEmpty() && !acceptsKey(edit, text);
    }
    if (event->type() == QEvent::FocusOut && (watched == ui->edtCardId || watched == ui->edtMemo)) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Leaving the field, not the window; and not on the way out by "放弃".
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
            QApplication::focusWidget() != m_button2 && isVisible()) {
            // Runs only when focus moves within the window, and not when the window is being left
            // or cancelled with "放弃".
            showCardInfo();
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Works on the text as it would be once the selection is replaced. Digits and control characters
// pass, and a point passes only while no other point remains. For example, with ".5" of "1.5"
// selected, typing "." is accepted.
bool TfrmStart::acceptsKey(QLineEdit* edit, const QString& text) const
{
    QString kept = edit->text();
    if (edit->hasSelectedText()) {
        kept.remove(edit->selectionStart(), edit->selectedText().size());
    }
    for (const QChar c : text) {
        if ((c >= u'0' && c <= u'9') || c.unicode() < 0x20 || c.unicode() == 0x7f) {
            continue;
        }
        if (c == u'.' && !kept.contains(u'.')) {
            // Adding the point to kept means a second point in the same key text is refused.
            kept += c;
            continue;
        }
        return false;
    }
    return true;
}

void TfrmStart::reportDataSource(const EDataSourceError& error)
{
    // Errors go to the shared reporter when the context has one, and otherwise appear as a plain
    // message with the error's text.
    if (m_context.dataSourceErrors != nullptr) {
        m_context.dataSourceErrors->report(error);
    } else {
        m_context.dialogs.message(error.message(), QStringLiteral("ODBC Error"), Dialogs::Icon::Error,
                                  Dialogs::Buttons::Ok);
    }
}

} // namespace brenvik
