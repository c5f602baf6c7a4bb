/*
 * Full-screen lock screen. While the core's lock is active it covers the screen with a picture or
 * a patterned capture of the desktop, shows a draggable card for member log-on or administrator
 * unlock, and holds keyboard and mouse through InputHold. The core's lockChanged drives showLocked
 * and hideUnlocked. m_mayClose gates closeEvent, so in the shown code only hideUnlocked actually
 * closes the window. The card is a stack of two pages, the form and a message page that OK leaves.
 * The panel's size is measured again and the panel centred again whenever its contents change. The
 * chosen log-on type is saved when the window is destroyed.
 */
#include "client/ui/TfrmLockedOnMeLea.h"

#include "client/ClientCore.h"
#include "client/Language.h"
#include "client/ui/InputHold.h"
#include "client/ui/LockBackground.h"
#include "common/net/Protocol.h"
#include "ui_TfrmLockedOnMeLea.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QWindow>

#include <algorithm>

Q_LOGGING_CATEGORY(lcLock, "brenvik.client.lock")

namespace brenvik {

namespace {

// Default time before the log-on fields clear and btnUp works again; setLogOnWaitMs changes it.
constexpr int DefaultLogOnWaitMs = 200;
// The shadow label sits 8 px right of and below the card.
constexpr int ShadowOffset = 8;
// The card's width is fixed; its height follows the layout in fitPanel.
constexpr int PanelWidth = 468;

const QString LockedTitle = QStringLiteral(" 锁定状态");
const QString EmptyCardText =
    QStringLiteral("    请输入会员卡号,如果您是非会员上机,请与管理员联系, 让他给您从服务端开通.");

// "1.2" → "1.2.0.0": four numbers, each the leading digits of its part.
QString fourPartVersion(const QString& version)
{
    const QStringList parts = version.split(u'.');
    QStringList numbers;
    for (qsizetype i = 0; i < 4; ++i) {
        const QString part = i < parts.size() ? parts.at(i).trimmed() : QString();
        qsizetype digits = 0;
        while (digits < part.size() && part.at(digits) >= u'0' && part.at(digits) <= u'9') {
            ++digits;
        }
        numbers.append(QString::number(part.left(digits).toUInt()));
    }
    return numbers.join(u'.');
}

void repolish(QWidget* widget)
{
    // Unpolish and polish make the style sheet match again on properties such as default and tone.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

} // namespace

TfrmLockedOnMeLea::TfrmLockedOnMeLea(ClientCore& core, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_core(core)
    , ui(std::make_unique<Ui::TfrmLockedOnMeLea>())
{
    ui->setupUi(this);
    // paintBackground later hands this tile, through Image2's pixmap, to patternedDesktop.
    ui->Image2->setPixmap(LockBackground::patternTile());
    ui->Image2->setFixedSize(LockBackground::TileSize, LockBackground::TileSize);
    ui->lblShadow->stackUnder(ui->pnlCard);
    ui->lblVer->setText(QStringLiteral("Quorlix专业版 v") + fourPartVersion(QCoreApplication::applicationVersion()));
    // The buttons' ids are the log-on digits.
    m_types = new QButtonGroup(this);
    m_types->addButton(ui->r1, 1);
    m_types->addButton(ui->r2, 2);
    m_types->addButton(ui->r3, 3);
    setTitle(LockedTitle, Tone::Locked);
    setLanguage(m_core.language());

    // The stored type counts from 0, so +1 gives the button id. An id out of range gives nullptr,
    // and then no button is checked.
    if (QAbstractButton* type = m_types->button(m_core.lastLogOnType() + 1)) {
        type->setChecked(true);
    }

    m_logOnWait = new QTimer(this);
    m_logOnWait->setSingleShot(true);
    m_logOnWait->setInterval(DefaultLogOnWaitMs);
    // Input is held only while the lock is active and this window is visible; the predicate is
    // asked by InputHold.
    m_inputHold = new InputHold(*this, [this] { return m_core.LockActive() && isVisible(); });

    connect(ui->btnUp, &QPushButton::clicked, this, &TfrmLockedOnMeLea::btnUpClick);
    connect(ui->btnUnlock, &QPushButton::clicked, this, &TfrmLockedOnMeLea::btnUnlockClick);
    connect(ui->btnOK, &QPushButton::clicked, this, &TfrmLockedOnMeLea::btnOKClick);
    connect(ui->btnShutDown, &QPushButton::clicked, this, &TfrmLockedOnMeLea::btnShutDownClick);
    connect(ui->edtCardID, &QLineEdit::textChanged, this, &TfrmLockedOnMeLea::edtCardIDChange);
    connect(ui->edtPassWord, &QLineEdit::textChanged, this, &TfrmLockedOnMeLea::edtPassWordChange);
    connect(m_logOnWait, &QTimer::timeout, this, &TfrmLockedOnMeLea::logOnWaitOver);
    // Watches the focus window of the whole application, so switching to another Client window can
    // release the input.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &TfrmLockedOnMeLea::focusWindowChanged);
    connect(&m_core, &ClientCore::lockChanged, this, &TfrmLockedOnMeLea::onLockChanged);
    connect(&m_core, &ClientCore::settingsChanged, this, &TfrmLockedOnMeLea::applySettings);
    connect(&m_core, &ClientCore::languageChanged, this, [this] { setLanguage(m_core.language()); });
    connect(&m_core, &ClientCore::lockScreenStatusChanged, this, &TfrmLockedOnMeLea::showStatus);
    connect(&m_core, &ClientCore::noticeReceived, this, &TfrmLockedOnMeLea::noticeReceived);
    // Label2 is the drag handle, and clicks in pnlCard take the input back; see eventFilter.
    ui->Label2->installEventFilter(this);
    ui->pnlCard->installEventFilter(this);

    setDefaultButton(ui->btnUp);
    showStatus();
    centrePanel();
    placeVersion();
    // If the lock is already active at construction the screen appears at once; otherwise it waits
    // for lockChanged.
    if (m_core.LockActive()) {
        showLocked();
    }
}

TfrmLockedOnMeLea::~TfrmLockedOnMeLea()
{
    const int type = m_types->checkedId();
    // Saved counting from 0. With no button checked (-1), 1 is saved, which checks r2 next time.
    m_core.saveLastLogOnType(type > 0 ? type - 1 : 1);
}

bool TfrmLockedOnMeLea::LockActive() const
{
    return m_core.LockActive();
}

void TfrmLockedOnMeLea::applySettings()
{
    const ClientSettings& settings = m_core.settings();
    setShowShutDown(settings.showShutDown);
    // Settings can only switch auto mode on; nothing here switches it off again.
    if (settings.autoMode) {
        setAutoMode(true);
    }
    setLanguage(m_core.language());
}

void TfrmLockedOnMeLea::setAutoMode(bool on)
{
    for (QRadioButton* type : {ui->r1, ui->r2, ui->r3}) {
        type->setVisible(!on);
    }
    ui->pnlTypes->setVisible(!on);
    if (on) {
        // In auto mode the hidden choice is always r2, which is log-on digit 2.
        ui->r2->setChecked(true);
    }
    centrePanel();
}

void TfrmLockedOnMeLea::setShowShutDown(bool on)
{
    ui->btnShutDown->setVisible(on);
    centrePanel();
}

void TfrmLockedOnMeLea::setLogOnWaitMs(int ms)
{
    m_logOnWait->setInterval(ms);
}

void TfrmLockedOnMeLea::setLanguage(const Language& language)
{
    const auto text = [&language](const char* key, const QString& fallback) {
        return language.text(QString::fromLatin1(key), fallback);
    };
    ui->Label1->setText(
        text("lockcap",
             QStringLiteral("这台计算机已经被系统管理员锁定,如果您要上机,并且您是会员的话,请输入您的会员卡号和密码.")));
    ui->Label3->setText(text("lockcap2", QStringLiteral("如果您是系统管理员要管理计算机,请输入密码:")));
    ui->Label4->setText(text("lockcardid", QStringLiteral("会员卡号:")));
    ui->Label5->setText(text("lockpassword", QStringLiteral("密码:")));
    ui->r1->setText(text("type1", QStringLiteral("上网")));
    ui->r2->setText(text("type2", QStringLiteral("普通上机")));
    ui->r3->setText(text("type3", QStringLiteral("无限制")));
    ui->btnUp->setText(text("btnonline", QStringLiteral("上机")));
    ui->btnUnlock->setText(text("btnunlock", QStringLiteral("解除锁定")));
    // Changed texts change the card's height, so the card is measured and centred again.
    centrePanel();
}

void TfrmLockedOnMeLea::onLockChanged(bool locked)
{
    if (locked) {
        showLocked();
    } else {
        hideUnlocked();
    }
}

void TfrmLockedOnMeLea::showLocked()
{
    // The window takes the current screen, the close guard is set, and both password fields are
    // emptied before the screen is shown.
    placeWindow();
    showStatus();
    m_mayClose = false;
    ui->edtPass->clear();
    ui->edtPassWord->clear();
    // The desktop is captured before this window covers it.
    paintBackground();
    showFullScreen();
    raise();
    activateWindow();
    // The card number field gets the focus, ready for typing.
    ui->edtCardID->setFocus();
}

void TfrmLockedOnMeLea::hideUnlocked()
{
    // Input is released before closing, and m_mayClose lets closeEvent accept.
    releaseInput();
    m_mayClose = true;
    close();
}

void TfrmLockedOnMeLea::showStatus()
{
    const QString status = m_core.lockScreenStatus();
    ui->lblStatus->setText(status);
    // An empty status hides the line, and the card shrinks in centrePanel.
    ui->lblStatus->setVisible(!status.isEmpty());
    centrePanel();
}

void TfrmLockedOnMeLea::noticeReceived(const QString& text)
{
    // Unlocked, the desktop shows it in a box.
    if (m_core.LockActive()) {
        showNotice(text);
    }
}

void TfrmLockedOnMeLea::showNotice(const QString& text)
{
    showMessage(text, QStringLiteral(" 提示"), Tone::Notice);
    QApplication::beep();
}

void TfrmLockedOnMeLea::btnUpClick()
{
    // The buttons' ids are the log-on digits; none checked is ordinary use.
    const std::optional<Protocol::SessionType> type = Protocol::logOnType(QString::number(m_types->checkedId()));
    // Only the EmptyCard result is handled here. Any other result disables btnUp and starts the
    // wait.
    if (m_core.memberLogOn(type.value_or(Protocol::SessionType::Game), ui->edtCardID->text(), ui->edtPass->text()) ==
        ClientCore::LogOn::EmptyCard) {
        showMessage(EmptyCardText, QStringLiteral(" 错误"), Tone::Error);
        return;
    }
    // The fields stay a moment, so that a second press does not send again.
    ui->btnUp->setEnabled(false);
    // When the wait (200 ms by default) ends, logOnWaitOver empties the card and password fields
    // and enables btnUp again.
    m_logOnWait->start();
}

void TfrmLockedOnMeLea::logOnWaitOver()
{
    ui->edtCardID->clear();
    ui->edtPass->clear();
    ui->btnUp->setEnabled(true);
}

void TfrmLockedOnMeLea::btnUnlockClick()
{
    const QString typed = ui->edtPassWord->text();
    // The field is emptied before the check, so the typed text never stays in it.
    ui->edtPassWord->clear();
    // A wrong password only empties the field; without an unlock password
    // the status line already says why nothing opens here.
    if (m_core.adminUnlock(typed) != ClientCore::AdminUnlock::Unlocked) {
        ui->edtPassWord->setFocus();
    }
}

void TfrmLockedOnMeLea::btnOKClick()
{
    // Back to the form page, with the locked title restored after a message.
    showMessagePage(false);
    setTitle(LockedTitle, Tone::Locked);
    ui->edtCardID->setFocus();
}

void TfrmLockedOnMeLea::btnShutDownClick()
{
    // The shut-down dialog needs the keyboard and mouse; this window takes
    // them back when it has the focus again.
    releaseInput();
    Q_EMIT shutDownRequested();
    // If, after the signal, no modal window is open and this window still has the focus, input is
    // held again now. Otherwise focusWindowChanged holds it when the focus comes back.
    if (!QGuiApplication::modalWindow() && QGuiApplication::focusWindow() == windowHandle()) {
        holdInput();
    }
}

void TfrmLockedOnMeLea::edtCardIDChange(const QString& text)
{
    // Enter follows what is typed: with the card field empty, Enter unlocks; with a card number,
    // it logs on.
    setDefaultButton(text.isEmpty() ? ui->btnUnlock : ui->btnUp);
}

void TfrmLockedOnMeLea::edtPassWordChange(const QString& text)
{
    setDefaultButton(text.isEmpty() ? ui->btnUp : ui->btnUnlock);
}

void TfrmLockedOnMeLea::showMessage(const QString& text, const QString& title, Tone tone)
{
    ui->Label7->setText(text);
    setTitle(title, tone);
    showMessagePage(true);
    ui->btnOK->setFocus();
}

void TfrmLockedOnMeLea::setDefaultButton(QPushButton* button)
{
    // Does nothing for the same button, which saves a repolish.
    if (m_defaultButton == button) {
        return;
    }
    if (m_defaultButton) {
        m_defaultButton->setDefault(false);
        repolish(m_defaultButton);
    }
    m_defaultButton = button;
    m_defaultButton->setDefault(true);
    repolish(m_defaultButton);
}

void TfrmLockedOnMeLea::paintBackground()
{
    QPixmap picture;
    const QString path = QDir(m_core.dataFolder()).filePath(lockPictureName());
    // A load is tried only when the file exists. A failed load is logged, and the null picture
    // then falls through to the desktop capture.
    if (QFileInfo::exists(path) && !picture.load(path)) {
        qCWarning(lcLock).noquote() << "cannot load" << path << "- the desktop is shown instead";
    }
    if (picture.isNull()) {
        picture = LockBackground::patternedDesktop(screen(), ui->Image2->pixmap());
    }
    ui->Image1->setPicture(picture);
}

void TfrmLockedOnMeLea::placeWindow()
{
    if (const QScreen* current = screen()) {
        setGeometry(current->geometry());
    }
}

void TfrmLockedOnMeLea::setTitle(const QString& text, Tone tone)
{
    ui->Label2->setText(text);
    // The tone property selects the title's look in the style sheet; the last case covers the
    // locked tone.
    const char* name = tone == Tone::Error ? "error" : tone == Tone::Notice ? "notice" : "locked";
    ui->Label2->setProperty("tone", QString::fromLatin1(name));
    const QStyle::StandardPixmap icon =
        tone == Tone::Error ? QStyle::SP_MessageBoxCritical : QStyle::SP_MessageBoxInformation;
    ui->msgIcon->setPixmap(ui->msgIcon->style()->standardIcon(icon).pixmap(32, 32));
    // A changed property takes effect in the style sheet only when polished again.
    repolish(ui->Label2);
}

void TfrmLockedOnMeLea::showMessagePage(bool on)
{
    ui->body->setCurrentWidget(on ? ui->pnlMsg : ui->pnlForm);
}

bool TfrmLockedOnMeLea::messagePageShown() const
{
    return ui->body->currentWidget() == ui->pnlMsg;
}

void TfrmLockedOnMeLea::fitPanel()
{
    ui->pnlCard->setFixedWidth(PanelWidth);
    // Sizes count only once the style sheet is applied; controls shown or
    // hidden while the window is hidden leave the outer layouts' sizes stale.
    ui->pnlCard->ensurePolished();
    // Every child's size hint is marked stale, so visibility changes made while hidden are
    // counted.
    const auto controls = ui->pnlCard->findChildren<QWidget*>();
    for (QWidget* control : controls) {
        control->updateGeometry();
    }
    const auto layouts = ui->pnlCard->findChildren<QLayout*>();
    for (QLayout* nested : layouts) {
        nested->invalidate();
    }
    QLayout* layout = ui->pnlCard->layout();
    layout->invalidate();
    const int height =
        layout->hasHeightForWidth() ? layout->totalHeightForWidth(PanelWidth) : layout->totalSizeHint().height();
    ui->pnlCard->setFixedHeight(height);
}

void TfrmLockedOnMeLea::centrePanel()
{
    fitPanel();
    const QSize panel = ui->pnlCard->size();
    // Example: a 1920×1080 window and a 468×300 card place the card at (726, 390).
    movePanel(QPoint((width() - panel.width()) / 2, (height() - panel.height()) / 2));
}

void TfrmLockedOnMeLea::movePanel(QPoint topLeft)
{
    // The panel can be moved anywhere, but not off the screen.
    const QSize panel = ui->pnlCard->size();
    // Clamped to 0 … window width minus card width. When the card is wider than the window, max
    // makes it 0.
    topLeft.setX(std::max(0, std::min(topLeft.x(), width() - panel.width())));
    topLeft.setY(std::max(0, std::min(topLeft.y(), height() - panel.height())));
    ui->pnlCard->move(topLeft);
    // The shadow follows the card, offset by 8 px.
    ui->lblShadow->setGeometry(ui->pnlCard->geometry().translated(ShadowOffset, ShadowOffset));
}

void TfrmLockedOnMeLea::placeVersion()
{
    ui->lblVer->adjustSize();
    // Kept 20 px from the right edge and 14 px from the bottom.
    ui->lblVer->move(width() - ui->lblVer->width() - 20, height() - ui->lblVer->height() - 14);
}

bool TfrmLockedOnMeLea::dragPanel(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) {
            return false;
        }
        m_dragging = true;
        // The grab point in card coordinates. Each move sets the card's top-left to the cursor
        // minus this offset, so the grabbed point stays under the cursor.
        m_dragOffset = ui->Label2->mapTo(ui->pnlCard, mouse->position().toPoint());
        // A press on the title also takes the input back.
        holdInput();
        return true;
    }
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (!m_dragging || !(mouse->buttons() & Qt::LeftButton)) {
            return false;
        }
        movePanel(mapFromGlobal(mouse->globalPosition().toPoint()) - m_dragOffset);
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            m_dragging = false;
        }
        // The release ends the drag but is not consumed.
        return false;
    default:
        return false;
    }
}

bool TfrmLockedOnMeLea::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->Label2) {
        return dragPanel(event);
    }
    // A press on the card takes the input back, but the event still goes on to the card.
    if (watched == ui->pnlCard && event->type() == QEvent::MouseButtonPress) {
        holdInput();
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmLockedOnMeLea::holdInput()
{
    m_inputHold->hold();
}

void TfrmLockedOnMeLea::releaseInput()
{
    m_inputHold->release();
}

void TfrmLockedOnMeLea::focusWindowChanged(QWindow* window)
{
    // Nothing happens while unlocked, or when the focus leaves every window of the application
    // (window is null).
    if (!m_core.LockActive() || !window) {
        return;
    }
    if (window == windowHandle()) {
        holdInput();
    } else {
        // Another window of Client (the shut-down dialog) needs the input.
        releaseInput();
    }
}

void TfrmLockedOnMeLea::closeEvent(QCloseEvent* event)
{
    // Ignored unless hideUnlocked has set m_mayClose.
    if (!m_mayClose) {
        event->ignore();
        return;
    }
    releaseInput();
    QWidget::closeEvent(event);
}

void TfrmLockedOnMeLea::keyPressEvent(QKeyEvent* event)
{
    // Every key that the controls leave ends here: Escape, Alt+F4 and the
    // like do nothing while the PC is locked.
    event->accept();
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        return;
    }
    // OK on the message page, the default button on the form; a focused, visible push button takes
    // precedence.
    QPushButton* target = messagePageShown() ? ui->btnOK : m_defaultButton;
    if (auto* focused = qobject_cast<QPushButton*>(focusWidget()); focused && focused->isVisible()) {
        target = focused;
    }
    // isVisibleTo(this) keeps a hidden button, such as shut-down when it is switched off, from
    // being clicked.
    if (target && target->isEnabled() && target->isVisibleTo(this)) {
        target->click();
    }
}

void TfrmLockedOnMeLea::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The background picture always covers the whole window.
    ui->Image1->setGeometry(rect());
    centrePanel();
    placeVersion();
}

void TfrmLockedOnMeLea::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Input is held on every show; InputHold's predicate decides whether the hold applies.
    holdInput();
}

} // namespace brenvik
