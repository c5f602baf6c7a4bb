#include "client/ui/TfrmLockedOnMeLea.h"

#include "client/Language.h"
#include "client/ui/LockBackground.h"
#include "common/PasswordHash.h"
#include "common/Registry.h"
#include "common/RegistryKeys.h"
#include "common/ShellServices.h"
#include "common/net/Protocol.h"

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
#include <QStyle>
#include <QTimer>
#include <QWindow>

#include <algorithm>

Q_LOGGING_CATEGORY(lcLock, "brenvik.client.lock")

namespace brenvik {

namespace {

constexpr int DefaultLogOnWaitMs = 200;
constexpr int HoldRetryMs = 250;
constexpr int HoldTries = 40;
constexpr int ShadowOffset = 8;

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

// Platforms without a display (tests, headless runs) have no input to hold.
bool displayHasInput()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QStringLiteral("offscreen") && platform != QStringLiteral("minimal");
}

void repolish(QWidget* widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

} // namespace

TfrmLockedOnMeLea::TfrmLockedOnMeLea(Services services, QString clientFolder,
                                     std::function<void(const QString&)> sendRequest, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_services(services)
    , m_clientFolder(std::move(clientFolder))
    , m_sendRequest(std::move(sendRequest))
    , m_ui(std::make_unique<LockScreenForm>())
{
    setObjectName(QStringLiteral("TfrmLockedOnMeLea"));
    resize(800, 581);
    m_ui->setupUi(this);
    m_ui->lblVer->setText(QStringLiteral("Quorlix专业版 v") + fourPartVersion(QCoreApplication::applicationVersion()));
    setLanguage(m_services.language);

    const qint32 last = m_services.registry.readInteger(RegistryKeys::viewSettings(), lastTypeName(), 1);
    if (QAbstractButton* type = m_ui->types->button(last + 1)) {
        type->setChecked(true);
    }

    m_logOnWait = new QTimer(this);
    m_logOnWait->setSingleShot(true);
    m_logOnWait->setInterval(DefaultLogOnWaitMs);
    m_holdRetry = new QTimer(this);
    m_holdRetry->setSingleShot(true);
    m_holdRetry->setInterval(HoldRetryMs);

    connect(m_ui->btnUp, &QPushButton::clicked, this, &TfrmLockedOnMeLea::btnUpClick);
    connect(m_ui->btnUnlock, &QPushButton::clicked, this, &TfrmLockedOnMeLea::btnUnlockClick);
    connect(m_ui->btnOK, &QPushButton::clicked, this, &TfrmLockedOnMeLea::btnOKClick);
    connect(m_ui->btnShutDown, &QPushButton::clicked, this, &TfrmLockedOnMeLea::btnShutDownClick);
    connect(m_ui->edtCardID, &QLineEdit::textChanged, this, &TfrmLockedOnMeLea::edtCardIDChange);
    connect(m_ui->edtPassWord, &QLineEdit::textChanged, this, &TfrmLockedOnMeLea::edtPassWordChange);
    connect(m_logOnWait, &QTimer::timeout, this, &TfrmLockedOnMeLea::logOnWaitOver);
    connect(m_holdRetry, &QTimer::timeout, this, &TfrmLockedOnMeLea::tryHoldInput);
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &TfrmLockedOnMeLea::focusWindowChanged);
    m_ui->Label2->installEventFilter(this);
    m_ui->pnlCard->installEventFilter(this);

    setDefaultButton(m_ui->btnUp);
    centrePanel();
    placeVersion();
}

TfrmLockedOnMeLea::~TfrmLockedOnMeLea()
{
    const int type = m_ui->types->checkedId();
    m_services.registry.writeInteger(RegistryKeys::viewSettings(), lastTypeName(), type > 0 ? type - 1 : 1);
}

void TfrmLockedOnMeLea::setAutoMode(bool on)
{
    for (QRadioButton* type : {m_ui->r1, m_ui->r2, m_ui->r3}) {
        type->setVisible(!on);
    }
    m_ui->pnlTypes->setVisible(!on);
    if (on) {
        m_ui->r2->setChecked(true);
    }
    centrePanel();
}

void TfrmLockedOnMeLea::setShowShutDown(bool on)
{
    m_ui->btnShutDown->setVisible(on);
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
    m_ui->Label1->setText(
        text("lockcap",
             QStringLiteral("这台计算机已经被系统管理员锁定,如果您要上机,并且您是会员的话,请输入您的会员卡号和密码.")));
    m_ui->Label3->setText(text("lockcap2", QStringLiteral("如果您是系统管理员要管理计算机,请输入密码:")));
    m_ui->Label4->setText(text("lockcardid", QStringLiteral("会员卡号:")));
    m_ui->Label5->setText(text("lockpassword", QStringLiteral("密码:")));
    m_ui->r1->setText(text("type1", QStringLiteral("上网")));
    m_ui->r2->setText(text("type2", QStringLiteral("普通上机")));
    m_ui->r3->setText(text("type3", QStringLiteral("无限制")));
    m_ui->btnUp->setText(text("btnonline", QStringLiteral("上机")));
    m_ui->btnUnlock->setText(text("btnunlock", QStringLiteral("解除锁定")));
    centrePanel();
}

void TfrmLockedOnMeLea::LockComputer()
{
    if (m_lockActive) {
        return;
    }
    m_lockActive = true;
    placeWindow();
    readUnlockPassword();
    m_services.registry.writeText(RegistryKeys::client(), ShellServices::lockFlagName(), QStringLiteral("Yes"));

    m_mayClose = false;
    m_ui->edtPass->clear();
    m_ui->edtPassWord->clear();
    // The desktop is captured before this window covers it.
    paintBackground();
    showFullScreen();
    raise();
    activateWindow();
    m_ui->edtCardID->setFocus();
    Q_EMIT lockChanged(true);
}

void TfrmLockedOnMeLea::UnlockComputer()
{
    if (!m_lockActive) {
        return;
    }
    releaseInput();
    m_services.registry.writeText(RegistryKeys::client(), ShellServices::lockFlagName(), QStringLiteral("No"));
    m_mayClose = true;
    close();
    m_lockActive = false;
    Q_EMIT lockChanged(false);
}

void TfrmLockedOnMeLea::showNotice(const QString& text)
{
    showMessage(text, QStringLiteral(" 提示"), LockScreenForm::Tone::Notice);
    QApplication::beep();
}

void TfrmLockedOnMeLea::btnUpClick()
{
    const QString card = m_ui->edtCardID->text().trimmed();
    if (card.isEmpty()) {
        showMessage(EmptyCardText, QStringLiteral(" 错误"), LockScreenForm::Tone::Error);
        return;
    }
    // The buttons' ids are the log-on digits; none checked is ordinary use.
    const std::optional<Protocol::SessionType> type = Protocol::logOnType(QString::number(m_ui->types->checkedId()));
    if (m_sendRequest) {
        m_sendRequest(Protocol::requestText(
            Protocol::Request::memberLogOn(type.value_or(Protocol::SessionType::Game), card, m_ui->edtPass->text())));
    }
    // The fields stay a moment, so that a second press does not send again.
    m_ui->btnUp->setEnabled(false);
    m_logOnWait->start();
}

void TfrmLockedOnMeLea::logOnWaitOver()
{
    m_ui->edtCardID->clear();
    m_ui->edtPass->clear();
    m_ui->btnUp->setEnabled(true);
}

void TfrmLockedOnMeLea::btnUnlockClick()
{
    const QString typed = m_ui->edtPassWord->text();
    const PasswordHash::Check check = PasswordHash::verify(m_unlockPassword, typed);
    m_ui->edtPassWord->clear();
    if (!check.matches) {
        m_ui->edtPassWord->setFocus();
        return;
    }
    if (check.needsRehash) {
        const QString hash = PasswordHash::hash(typed);
        if (!hash.isEmpty() && m_services.registry.writeText(RegistryKeys::client(), unlockPasswordName(), hash)) {
            m_unlockPassword = hash;
        }
    }
    UnlockComputer();
    m_services.shell.SaveEventLog(QStringLiteral("客户端手工解除锁定"));
    if (m_reportToServer && m_sendRequest) {
        m_sendRequest(Protocol::requestText(Protocol::Request::history(QStringLiteral("客户端手工解除锁定"))));
    }
}

void TfrmLockedOnMeLea::btnOKClick()
{
    m_ui->showMessagePage(false);
    m_ui->setTitle(LockedTitle, LockScreenForm::Tone::Locked);
    m_ui->edtCardID->setFocus();
}

void TfrmLockedOnMeLea::btnShutDownClick()
{
    // The shut-down dialog needs the keyboard and mouse; this window takes
    // them back when it has the focus again.
    releaseInput();
    Q_EMIT shutDownRequested();
    if (!QGuiApplication::modalWindow() && QGuiApplication::focusWindow() == windowHandle()) {
        holdInput();
    }
}

void TfrmLockedOnMeLea::edtCardIDChange(const QString& text)
{
    setDefaultButton(text.isEmpty() ? m_ui->btnUnlock : m_ui->btnUp);
}

void TfrmLockedOnMeLea::edtPassWordChange(const QString& text)
{
    setDefaultButton(text.isEmpty() ? m_ui->btnUp : m_ui->btnUnlock);
}

void TfrmLockedOnMeLea::showMessage(const QString& text, const QString& title, LockScreenForm::Tone tone)
{
    m_ui->Label7->setText(text);
    m_ui->setTitle(title, tone);
    m_ui->showMessagePage(true);
    m_ui->btnOK->setFocus();
}

void TfrmLockedOnMeLea::setDefaultButton(QPushButton* button)
{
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

void TfrmLockedOnMeLea::readUnlockPassword()
{
    m_unlockPassword = PasswordHash::fromSetting(
        m_services.registry.readText(RegistryKeys::client(), unlockPasswordName(), QString()));
}

void TfrmLockedOnMeLea::paintBackground()
{
    QPixmap picture;
    const QString path = QDir(m_clientFolder).filePath(lockPictureName());
    if (QFileInfo::exists(path) && !picture.load(path)) {
        qCWarning(lcLock).noquote() << "cannot load" << path << "- the desktop is shown instead";
    }
    if (picture.isNull()) {
        picture = LockBackground::patternedDesktop(screen(), m_ui->Image2->pixmap());
    }
    m_ui->Image1->setPicture(picture);
}

void TfrmLockedOnMeLea::placeWindow()
{
    if (const QScreen* current = screen()) {
        setGeometry(current->geometry());
    }
}

void TfrmLockedOnMeLea::centrePanel()
{
    m_ui->fitPanel();
    const QSize panel = m_ui->pnlCard->size();
    movePanel(QPoint((width() - panel.width()) / 2, (height() - panel.height()) / 2));
}

void TfrmLockedOnMeLea::movePanel(QPoint topLeft)
{
    // The panel can be moved anywhere, but not off the screen.
    const QSize panel = m_ui->pnlCard->size();
    topLeft.setX(std::max(0, std::min(topLeft.x(), width() - panel.width())));
    topLeft.setY(std::max(0, std::min(topLeft.y(), height() - panel.height())));
    m_ui->pnlCard->move(topLeft);
    m_ui->lblShadow->setGeometry(m_ui->pnlCard->geometry().translated(ShadowOffset, ShadowOffset));
}

void TfrmLockedOnMeLea::placeVersion()
{
    m_ui->lblVer->adjustSize();
    m_ui->lblVer->move(width() - m_ui->lblVer->width() - 20, height() - m_ui->lblVer->height() - 14);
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
        m_dragOffset = m_ui->Label2->mapTo(m_ui->pnlCard, mouse->position().toPoint());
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
        return false;
    default:
        return false;
    }
}

bool TfrmLockedOnMeLea::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_ui->Label2) {
        return dragPanel(event);
    }
    if (watched == m_ui->pnlCard && event->type() == QEvent::MouseButtonPress) {
        holdInput();
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmLockedOnMeLea::holdInput()
{
    if (!m_lockActive || !isVisible() || !displayHasInput()) {
        m_holdRetry->stop();
        return;
    }
    m_holdTries = 0;
    tryHoldInput();
}

void TfrmLockedOnMeLea::tryHoldInput()
{
    if (!m_lockActive || !isVisible()) {
        return;
    }
    QWindow* handle = windowHandle();
    const bool held = handle && handle->setKeyboardGrabEnabled(true) && handle->setMouseGrabEnabled(true);
    if (held) {
        m_holdRetry->stop();
        return;
    }
    // A window that is not mapped yet, or another program's grab, refuses
    // for a moment.
    if (++m_holdTries < HoldTries) {
        m_holdRetry->start();
    } else if (m_holdTries == HoldTries) {
        qCWarning(lcLock) << "the windowing system does not give the lock screen the keyboard and mouse";
    }
}

void TfrmLockedOnMeLea::releaseInput()
{
    m_holdRetry->stop();
    if (QWindow* handle = windowHandle(); handle && displayHasInput()) {
        handle->setKeyboardGrabEnabled(false);
        handle->setMouseGrabEnabled(false);
    }
}

void TfrmLockedOnMeLea::focusWindowChanged(QWindow* window)
{
    if (!m_lockActive || !window) {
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
    QPushButton* target = m_ui->messagePageShown() ? m_ui->btnOK : m_defaultButton;
    if (auto* focused = qobject_cast<QPushButton*>(focusWidget()); focused && focused->isVisible()) {
        target = focused;
    }
    if (target && target->isEnabled() && target->isVisibleTo(this)) {
        target->click();
    }
}

void TfrmLockedOnMeLea::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_ui->Image1->setGeometry(rect());
    centrePanel();
    placeVersion();
}

void TfrmLockedOnMeLea::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    holdInput();
}

} // namespace brenvik
