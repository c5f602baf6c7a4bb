#include "server/ui/TfrmStart.h"

#include "common/Clock.h"
#include "common/DateTime.h"
#include "common/Int128.h"
#include "common/Money.h"
#include "common/Registry.h"
#include "common/RegistryKeys.h"
#include "common/db/DataSourceErrorReporter.h"
#include "common/db/EDataSourceError.h"
#include "common/dialogs/Dialogs.h"
#include "server/members/MemberCard.h"
#include "server/room/ComputerList.h"
#include "server/settings/ServerSettings.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFocusEvent>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <memory>
#include <optional>

namespace brenvik {

namespace {

const QString AppTitle = QStringLiteral("Brenvik网管软件服务器端");
const QString TellTitle = QStringLiteral("Mimbo告诉你");
const QString NoticeTitle = QStringLiteral("提示");

const QString Label9Caption = QStringLiteral("卡中余款：");
const QString Label8Caption = QStringLiteral("剩余机时：");
const QString Label10Caption = QStringLiteral("    折扣：");
const QString Label11Caption = QStringLiteral("有效期到:");
const QString BadTime = QStringLiteral("----");

// The remembered type, 1 "普通", 2 "上网", 3 "无限制".
const QString TypeValue = QStringLiteral("Type");

// The wait cursor while the data source works; let go before a message.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { release(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
    void release()
    {
        if (m_held) {
            m_held = false;
            QApplication::restoreOverrideCursor();
        }
    }

private:
    bool m_held = true;
};

template <typename T> T* named(T* widget, const QString& name)
{
    widget->setObjectName(name);
    return widget;
}

// The hours as whole minutes, halves to even; nothing for a text that is not
// a number. Money's exact decimal keeps 1.5 hours at exactly 90 minutes.
std::optional<qint64> minutesOfHours(const QString& hours)
{
    const std::optional<Money> value = Money::parse(hours);
    if (!value) {
        return std::nullopt;
    }
    return static_cast<qint64>(divideHalfEven(static_cast<Int128>(value->count()) * 60, Money::Scale));
}

QString percentText(double percent)
{
    if (const auto money = Money::fromDouble(percent)) {
        return money->toString();
    }
    return QString::number(percent);
}

} // namespace

TfrmStart::TfrmStart(StartContext context, QWidget* parent)
    : QDialog(parent)
    , m_context(std::move(context))
    , m_sessions(m_context.computers, m_context.settings, m_context.clock, m_context.sender, m_context.saveStates)
{
    setObjectName(QStringLiteral("frmStart"));
    setWindowTitle(QStringLiteral("开始计时"));
    setModal(true);
    createControls();

    const qint32 remembered = m_context.registry.readInteger(RegistryKeys::viewSettings(), TypeValue).value_or(3);
    (typeButton(remembered) != nullptr ? typeButton(remembered) : m_rbType3)->setChecked(true);
}

TfrmStart::~TfrmStart() = default;

void TfrmStart::createControls()
{
    // Member card.
    m_edtCardId = named(new QLineEdit(this), QStringLiteral("edtCardId"));
    m_edtCardId->setMinimumWidth(220);
    m_label9 = named(new QLabel(Label9Caption, this), QStringLiteral("Label9"));
    m_label8 = named(new QLabel(Label8Caption, this), QStringLiteral("Label8"));
    m_label10 = named(new QLabel(Label10Caption, this), QStringLiteral("Label10"));
    m_label11 = named(new QLabel(Label11Caption, this), QStringLiteral("Label11"));
    for (QLabel* info : {m_label9, m_label8, m_label10, m_label11}) {
        info->setMinimumWidth(200);
        info->setWordWrap(true);
    }
    auto* card = new QGroupBox(QStringLiteral("会员卡"), this);
    auto* cardLayout = new QGridLayout(card);
    cardLayout->setHorizontalSpacing(16);
    cardLayout->setVerticalSpacing(6);
    auto* cardLabel = new QLabel(QStringLiteral("会员卡号："), card);
    cardLabel->setBuddy(m_edtCardId);
    auto* cardRow = new QHBoxLayout;
    cardRow->addWidget(cardLabel);
    cardRow->addWidget(m_edtCardId, 1);
    cardLayout->addLayout(cardRow, 0, 0, 1, 2);
    cardLayout->addWidget(m_label9, 1, 0);
    cardLayout->addWidget(m_label8, 1, 1);
    cardLayout->addWidget(m_label10, 2, 0);
    cardLayout->addWidget(m_label11, 2, 1);

    // Deposit, limit and remark.
    m_edtMoney = named(new QLineEdit(this), QStringLiteral("edtMoney"));
    m_edtSenc = named(new QLineEdit(this), QStringLiteral("edtSenc"));
    m_edtTime = named(new QLineEdit(this), QStringLiteral("edtTime"));
    m_edtTime->setFocusPolicy(Qt::ClickFocus);
    m_edtMemo = named(new QLineEdit(this), QStringLiteral("edtMemo"));
    for (QLineEdit* number : {m_edtMoney, m_edtSenc, m_edtTime}) {
        number->setAlignment(Qt::AlignRight);
        number->setMaximumWidth(90);
        number->installEventFilter(this);
    }
    auto* session = new QGroupBox(QStringLiteral("上机设置"), this);
    auto* sessionLayout = new QGridLayout(session);
    sessionLayout->setHorizontalSpacing(8);
    sessionLayout->setVerticalSpacing(8);
    const auto caption = [session](const QString& text, QLineEdit* buddy) {
        auto* label = new QLabel(text, session);
        label->setBuddy(buddy);
        return label;
    };
    sessionLayout->addWidget(caption(QStringLiteral("预交押金："), m_edtMoney), 0, 0);
    sessionLayout->addWidget(m_edtMoney, 0, 1);
    sessionLayout->addWidget(new QLabel(QStringLiteral("元"), session), 0, 2);
    sessionLayout->addWidget(caption(QStringLiteral("限时使用："), m_edtSenc), 1, 0);
    sessionLayout->addWidget(m_edtSenc, 1, 1);
    sessionLayout->addWidget(new QLabel(QStringLiteral("小时"), session), 1, 2);
    sessionLayout->addWidget(new QLabel(QStringLiteral("="), session), 1, 3);
    sessionLayout->addWidget(m_edtTime, 1, 4);
    sessionLayout->addWidget(new QLabel(QStringLiteral("分钟"), session), 1, 5);
    sessionLayout->addWidget(caption(QStringLiteral("备注："), m_edtMemo), 2, 0);
    sessionLayout->addWidget(m_edtMemo, 2, 1, 1, 6);
    sessionLayout->setColumnStretch(6, 1);

    // Session type.
    m_rbType1 = named(new QRadioButton(SessionStart::gameType(), this), QStringLiteral("rbType1"));
    m_rbType2 = named(new QRadioButton(SessionStart::netType(), this), QStringLiteral("rbType2"));
    m_rbType3 = named(new QRadioButton(SessionStart::noLimitType(), this), QStringLiteral("rbType3"));
    auto* types = new QButtonGroup(this);
    auto* type = new QGroupBox(QStringLiteral("上机类型"), this);
    auto* typeLayout = new QHBoxLayout(type);
    typeLayout->setSpacing(24);
    int id = 1;
    for (QRadioButton* button : {m_rbType1, m_rbType2, m_rbType3}) {
        types->addButton(button, id++);
        typeLayout->addWidget(button);
    }
    typeLayout->addStretch();
    connect(types, &QButtonGroup::idClicked, this, &TfrmStart::typeClicked);

    m_label6 = named(new QLabel(QStringLiteral("提示：输入会员卡号后可以看到卡中的余款和剩余机时。"
                                               "如果不是会员或者没采用会员制，会员卡号请不要填写"),
                                this),
                     QStringLiteral("Label6"));
    m_label6->setWordWrap(true);
    m_label6->setForegroundRole(QPalette::PlaceholderText);

    m_button1 = named(new QPushButton(QStringLiteral("确认"), this), QStringLiteral("Button1"));
    m_button1->setDefault(true);
    m_button2 = named(new QPushButton(QStringLiteral("放弃"), this), QStringLiteral("Button2"));
    m_button3 = named(new QPushButton(QStringLiteral("打印(&P)"), this), QStringLiteral("Button3"));
    m_button3->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_button3);
    buttons->addStretch();
    buttons->addWidget(m_button1);
    buttons->addWidget(m_button2);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    layout->addWidget(card);
    layout->addWidget(session);
    layout->addWidget(type);
    layout->addWidget(m_label6);
    layout->addSpacing(4);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(m_edtCardId, m_edtMoney);
    setTabOrder(m_edtMoney, m_edtSenc);
    setTabOrder(m_edtSenc, m_edtMemo);
    setTabOrder(m_edtMemo, m_rbType1);
    setTabOrder(m_rbType1, m_button1);
    setTabOrder(m_button1, m_button2);
    setTabOrder(m_button2, m_button3);

    m_edtCardId->installEventFilter(this);
    m_edtMemo->installEventFilter(this);
    connect(m_edtSenc, &QLineEdit::textChanged, this, &TfrmStart::edtSencChange);
    connect(m_button1, &QPushButton::clicked, this, &TfrmStart::Button1Click);
    connect(m_button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_button3, &QPushButton::clicked, this, &TfrmStart::printTicket);
}

bool TfrmStart::startSession(const QStringList& rows)
{
    if (rows.isEmpty()) {
        return false;
    }
    const auto refuse = [this](const QString& name) {
        m_context.dialogs.message(QStringLiteral("你选择的计算机\"") + name +
                                      QStringLiteral("\"已经有人在使用了，请另选计算机。"),
                                  TellTitle, Dialogs::Icon::Warning, Dialogs::Buttons::Ok);
    };
    if (const ComputerEntry* busy = m_sessions.firstBusy(rows)) {
        refuse(busy->name);
        return false;
    }
    m_mode = Mode::Start;
    reset();
    setWindowTitle(QStringLiteral("开始计时"));
    m_edtCardId->setFocus();
    if (exec() != QDialog::Accepted) {
        return false;
    }
    const SessionStart::Outcome outcome = m_sessions.start(rows, fields());
    if (!outcome.busy.isEmpty()) {
        refuse(outcome.busy);
    }
    return outcome.started > 0;
}

bool TfrmStart::changeSession(const QString& row)
{
    const ComputerEntry* entry = m_context.computers.find(row);
    if (entry == nullptr || !entry->inSession() || !SessionStart::changeableType(entry->sessionType)) {
        return false;
    }
    // The change borrows the start dialog: what the counter chose for new
    // sessions comes back afterwards, unless the operator picked a type here.
    const QString startDeposit = m_edtMoney->text();
    const QString startType = sessionType();
    m_mode = Mode::Change;
    m_typeClicked = false;
    prefill(*entry);
    setWindowTitle(QStringLiteral("修改上机时间"));
    m_edtCardId->setFocus();
    const bool confirmed = exec() == QDialog::Accepted;
    const bool changed = confirmed && m_sessions.change(row, fields());

    m_mode = Mode::Start;
    m_edtMoney->setText(startDeposit);
    if (!m_typeClicked) {
        setSessionType(startType);
    }
    setWindowTitle(QStringLiteral("开始计时"));
    return changed;
}

bool TfrmStart::reopenSession(const QString& row)
{
    return m_sessions.resend(row);
}

SessionFields TfrmStart::fields() const
{
    return {m_edtMoney->text(), m_edtTime->text(), m_edtCardId->text(), sessionType(), m_edtMemo->text()};
}

QString TfrmStart::sessionType() const
{
    if (m_rbType1->isChecked()) {
        return SessionStart::gameType();
    }
    if (m_rbType2->isChecked()) {
        return SessionStart::netType();
    }
    return SessionStart::noLimitType();
}

void TfrmStart::reset()
{
    m_edtCardId->clear();
    m_edtSenc->clear();
    m_edtTime->clear();
    m_edtMemo->clear();
    resetInfoLabels();
}

void TfrmStart::prefill(const ComputerEntry& row)
{
    resetInfoLabels();
    m_edtSenc->clear();
    m_edtTime->setText(row.limitMinutes);
    m_edtMoney->setText(row.deposit);
    m_edtCardId->setText(row.cardId);
    m_edtMemo->setText(row.memo);
    setSessionType(row.sessionType);
}

void TfrmStart::setSessionType(const QString& type)
{
    if (type == SessionStart::gameType()) {
        m_rbType1->setChecked(true);
    } else if (type == SessionStart::netType()) {
        m_rbType2->setChecked(true);
    } else {
        m_rbType3->setChecked(true);
    }
}

void TfrmStart::resetInfoLabels()
{
    m_label9->setText(Label9Caption);
    m_label8->setText(Label8Caption);
    m_label10->setText(Label10Caption);
    m_label11->setText(Label11Caption);
}

QRadioButton* TfrmStart::typeButton(int type) const
{
    switch (type) {
    case 1:
        return m_rbType1;
    case 2:
        return m_rbType2;
    case 3:
        return m_rbType3;
    default:
        return nullptr;
    }
}

void TfrmStart::typeClicked(int type)
{
    m_typeClicked = true;
    m_context.registry.writeInteger(RegistryKeys::viewSettings(), TypeValue, type);
}

void TfrmStart::edtSencChange()
{
    const QString hours = m_edtSenc->text();
    if (hours.isEmpty()) {
        m_edtTime->clear();
    } else if (const std::optional<qint64> minutes = minutesOfHours(hours)) {
        m_edtTime->setText(QString::number(*minutes));
    } else {
        m_edtTime->setText(BadTime);
    }
}

void TfrmStart::showCardInfo()
{
    const QString cardId = m_edtCardId->text();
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
        m_label11->setText(QStringLiteral("此会员卡无限期使用"));
    } else {
        QString validity = QStringLiteral("有效期到：") + DateTime::shortDate(card->vail.date());
        if (m_context.clock.today() > card->vail.date() && m_context.settings.settleFromCard) {
            validity += QStringLiteral("  有效期已过");
        }
        m_label11->setText(validity);
    }
    if (!card->usableStatus()) {
        m_context.dialogs.message(MemberCard::unusableText(card->status), NoticeTitle, Dialogs::Icon::Warning,
                                  Dialogs::Buttons::Ok);
        return;
    }
    const QString hours = Money::fromDouble(static_cast<double>(card->jishi) / 60).value_or(Money()).toString();
    m_label8->setText(Label8Caption + QString::number(card->jishi) + QStringLiteral("分钟(合") + hours +
                      QStringLiteral("小时)"));
    m_label9->setText(Label9Caption + card->remain.toString() + QStringLiteral("元"));
    m_label10->setText(Label10Caption + QStringLiteral("按上机金额的") + percentText(card->zhekou) +
                       QStringLiteral("% 收取"));
    if (card->jishi < 120) {
        m_edtTime->setText(QString::number(card->jishi));
    }
}

void TfrmStart::Button1Click()
{
    if (m_edtTime->text() == BadTime) {
        m_context.dialogs.message(QStringLiteral("请输入一个正确的时间。"), TellTitle, Dialogs::Icon::Warning,
                                  Dialogs::Buttons::Ok);
        m_edtSenc->setFocus();
        return;
    }
    if (m_edtTime->text().isEmpty()) {
        m_edtTime->setText(QStringLiteral("0"));
    }
    const QString deposit = m_edtMoney->text();
    if (deposit.isEmpty()) {
        m_edtMoney->setText(QStringLiteral("0"));
    } else if (!Money::parse(deposit)) {
        // Only a warning: the deposit is kept as typed.
        m_context.dialogs.message(QStringLiteral("你输入的预交押金有错。"), AppTitle, Dialogs::Icon::Warning,
                                  Dialogs::Buttons::Ok);
    }
    const QString cardId = m_edtCardId->text();
    if (cardId.isEmpty()) {
        accept();
        return;
    }
    const bool needsPassword = m_context.settings.cardNeedsPassword;
    QString password;
    if (needsPassword) {
        password = m_context.dialogs.askText(QStringLiteral("请输入密码:"), Dialogs::InputMode::Password);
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
    if (result == MemberCard::ok()) {
        accept();
        return;
    }
    m_context.dialogs.message(result, QStringLiteral("错误"), Dialogs::Icon::Error, Dialogs::Buttons::Ok);
}

QStringList TfrmStart::ticketLines() const
{
    return {
        QStringLiteral("     ") + m_context.settings.cafeName + QStringLiteral("上机记录"),
        QStringLiteral("会员卡号：") + m_edtCardId->text(),
        QStringLiteral("预交押金：") + m_edtMoney->text() + QStringLiteral("元"),
        QStringLiteral("限时使用：") + m_edtTime->text() + QStringLiteral("分钟"),
        QStringLiteral("备注：") + m_edtMemo->text(),
        sessionType(),
        QString(),
    };
}

bool TfrmStart::printTicket()
{
    std::unique_ptr<QPrinter> defaultPrinter;
    QPrinter* printer = m_context.printer;
    if (printer == nullptr) {
        defaultPrinter = std::make_unique<QPrinter>();
        printer = defaultPrinter.get();
    }
    printer->setDocName(QStringLiteral("上机记录"));
    QPainter painter;
    if (!painter.begin(printer)) {
        m_context.dialogs.message(QStringLiteral("无法打印，请检查打印机是否已经准备好。"), AppTitle,
                                  Dialogs::Icon::Error, Dialogs::Buttons::Ok);
        return false;
    }
    // "宋体" where it is installed, else the CJK serif. Plain glyphs without
    // shaping: a ticket printed to a PDF file keeps its text searchable
    // (shaped digits have no way back to their characters).
    QFont font;
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"),
                      QStringLiteral("serif")});
    font.setPointSize(11);
    font.setStyleStrategy(QFont::PreferNoShaping);
    painter.setFont(font);
    const QFontMetrics metrics = painter.fontMetrics();
    const int pageBottom = painter.viewport().height();
    int y = metrics.ascent();
    for (const QString& line : ticketLines()) {
        if (y > pageBottom) {
            printer->newPage();
            y = metrics.ascent();
        }
        painter.drawText(0, y, line);
        y += metrics.lineSpacing();
    }
    return painter.end();
}

bool TfrmStart::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && (watched == m_edtMoney || watched == m_edtSenc || watched == m_edtTime)) {
        auto* edit = static_cast<QLineEdit*>(watched);
        const QString text = static_cast<QKeyEvent*>(event)->text();
        return !text.isEmpty() && !acceptsKey(edit, text);
    }
    if (event->type() == QEvent::FocusOut && (watched == m_edtCardId || watched == m_edtMemo)) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Leaving the field, not the window; and not on the way out by "放弃".
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
            QApplication::focusWidget() != m_button2 && isVisible()) {
            showCardInfo();
        }
    }
    return QDialog::eventFilter(watched, event);
}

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
            kept += c;
            continue;
        }
        return false;
    }
    return true;
}

void TfrmStart::reportDataSource(const EDataSourceError& error)
{
    if (m_context.dataSourceErrors != nullptr) {
        m_context.dataSourceErrors->report(error);
    } else {
        m_context.dialogs.message(error.message(), QStringLiteral("ODBC Error"), Dialogs::Icon::Error,
                                  Dialogs::Buttons::Ok);
    }
}

} // namespace brenvik
