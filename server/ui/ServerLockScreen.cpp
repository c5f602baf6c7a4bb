/*
 * Puts up a full-screen window that takes all keyboard and mouse input until the unlock password
 * is given. lock() sets m_locked and grabs input; a left click runs FormClick(), which lends the
 * input to the password box and, on a match, clears the flag, hides the window and emits
 * unlocked(). While m_locked is set, closing is refused and every key press is consumed.
 */
#include "server/ui/ServerLockScreen.h"

#include "common/PasswordHash.h"
#include "common/dialogs/Dialogs.h"
#include "ui_ServerLockScreen.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

namespace brenvik {

ServerLockScreen::ServerLockScreen(Dialogs& dialogs, QString unlockPassword, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_dialogs(dialogs)
    , m_unlockPassword(std::move(unlockPassword))
    , ui(std::make_unique<Ui::ServerLockScreen>())
{
    ui->setupUi(this);
}

ServerLockScreen::~ServerLockScreen() = default;

void ServerLockScreen::lock()
{
    m_locked = true;
    // Without a primary screen the geometry is left as it is and only showFullScreen() sizes the
    // window.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        setGeometry(screen->geometry());
    }
    showFullScreen();
    raise();
    activateWindow();
    grabKeyboard();
    grabMouse();
}

bool ServerLockScreen::FormClick()
{
    if (!m_locked) {
        return true;
    }
    // The password box must be usable while the screen holds the input.
    releaseKeyboard();
    releaseMouse();
    const QString answer =
        m_dialogs.askText(QStringLiteral("此计算机已经被系统管理员锁定,请输入解锁密码:"), Dialogs::InputMode::Password);
    const bool cancelled = answer == Dialogs::cancelledText();
    // A cancelled box is never compared with the stored value and shows no error.
    if (!cancelled && PasswordHash::verifyAside(m_unlockPassword, answer).matches) {
        m_locked = false;
        hide();
        Q_EMIT unlocked();
        return true;
    }
    if (!cancelled) {
        m_dialogs.message(QStringLiteral("密码错误."), QStringLiteral("错误"), Dialogs::Icon::Error,
                          Dialogs::Buttons::Ok);
    }
    // Input is grabbed back only while the window is still shown, so a hidden window never holds
    // the keyboard or mouse.
    if (isVisible()) {
        grabKeyboard();
        grabMouse();
    }
    return false;
}

void ServerLockScreen::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        FormClick();
    }
}

void ServerLockScreen::keyPressEvent(QKeyEvent* event)
{
    // Every key stays here while the computer is locked.
    event->accept();
}

void ServerLockScreen::closeEvent(QCloseEvent* event)
{
    if (m_locked) {
        event->ignore();
    } else {
        QWidget::closeEvent(event);
    }
}

} // namespace brenvik
