/*
 * Grabs the keyboard and mouse for a widget's native window while the wanted callback returns
 * true. If the windowing system refuses, a single-shot timer retries every 250 ms for up to 40
 * tries. hold starts a fresh round of tries, and release stops retrying and drops both grabs.
 */
#include "client/ui/InputHold.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QTimer>
#include <QWidget>
#include <QWindow>

Q_LOGGING_CATEGORY(lcInputHold, "brenvik.client.lock")

namespace brenvik {

namespace {

bool displayHasInput()
{
    const QString platform = QGuiApplication::platformName();
    // The offscreen and minimal platforms have no real input, so no grab is tried there.
    return platform != QStringLiteral("offscreen") && platform != QStringLiteral("minimal");
}

} // namespace

InputHold::InputHold(QWidget& window, std::function<bool()> wanted)
    : QObject(&window)
    , m_window(window)
    , m_wanted(std::move(wanted))
    , m_retry(new QTimer(this))
{
    m_retry->setSingleShot(true);
    m_retry->setInterval(RetryMs);
    connect(m_retry, &QTimer::timeout, this, &InputHold::tryHold);
}

void InputHold::hold()
{
    if (!m_wanted() || !displayHasInput()) {
        m_retry->stop();
        return;
    }
    m_tries = 0;
    tryHold();
}

void InputHold::tryHold()
{
    if (!m_wanted()) {
        return;
    }
    QWindow* handle = m_window.windowHandle();
    // Keyboard and mouse must both be grabbed; because of the short-circuit, the mouse grab is
    // only tried after the keyboard grab succeeds.
    const bool held = handle && handle->setKeyboardGrabEnabled(true) && handle->setMouseGrabEnabled(true);
    if (held) {
        m_retry->stop();
        return;
    }
    if (++m_tries < Tries) {
        m_retry->start();
    } else if (m_tries == Tries) {
        qCWarning(lcInputHold) << "the windowing system does not give the lock screen the keyboard and mouse";
    }
}

void InputHold::release()
{
    m_retry->stop();
    if (QWindow* handle = m_window.windowHandle(); handle && displayHasInput()) {
        handle->setKeyboardGrabEnabled(false);
        handle->setMouseGrabEnabled(false);
    }
}

} // namespace brenvik
