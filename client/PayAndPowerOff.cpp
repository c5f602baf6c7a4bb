/*
 * Drives a one-shot state machine from Idle to Waiting and then to PoweredOff or NotEnded. start
 * sends the checkout request and arms the single-shot timer. Whichever comes first, the core's
 * change to the not-started mode or the timer's timeout, moves the state on. The Waiting check in
 * powerOff and giveUp makes the later of the two do nothing.
 */
#include "client/PayAndPowerOff.h"

#include "client/ClientCore.h"
#include "client/ClientMessenger.h"
#include "common/ShellServices.h"
#include "common/net/Protocol.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcPayOff, "brenvik.client.payoff")

namespace brenvik {

PayAndPowerOff::PayAndPowerOff(ClientCore& core, int waitMs, QObject* parent)
    : QObject(parent)
    , m_core(core)
{
    m_wait.setSingleShot(true);
    m_wait.setInterval(waitMs);
    connect(&m_wait, &QTimer::timeout, this, &PayAndPowerOff::giveUp);
    connect(&m_core, &ClientCore::sessionModeChanged, this, &PayAndPowerOff::sessionModeChanged);
}

void PayAndPowerOff::start()
{
    // Only the first call does anything: the state never returns to Idle, so the object cannot be
    // restarted.
    if (m_state != State::Idle) {
        return;
    }
    m_state = State::Waiting;
    // Outcomes known at once are reported from the event loop all the same,
    // so that whoever started the object can still connect to it.
    if (m_core.sessionMode() == Protocol::notStartedMode()) {
        QMetaObject::invokeMethod(this, &PayAndPowerOff::powerOff, Qt::QueuedConnection);
        return;
    }
    if (!m_core.messenger().ready()) {
        qCWarning(lcPayOff) << "no network: the checkout cannot be asked for";
        QMetaObject::invokeMethod(this, &PayAndPowerOff::giveUp, Qt::QueuedConnection);
        return;
    }
    m_wait.start();
    m_core.requestCheckout();
}

void PayAndPowerOff::sessionModeChanged(const QString& mode)
{
    // Other mode changes while waiting, and any change after the outcome, are ignored.
    if (m_state == State::Waiting && mode == Protocol::notStartedMode()) {
        powerOff();
    }
}

void PayAndPowerOff::powerOff()
{
    if (m_state != State::Waiting) {
        return;
    }
    m_wait.stop();
    m_state = State::PoweredOff;
    m_core.shell().WinExit(PowerOffFlags); // a failure is logged there
    Q_EMIT poweredOff();
    Q_EMIT finished();
}

void PayAndPowerOff::giveUp()
{
    if (m_state != State::Waiting) {
        return;
    }
    m_wait.stop();
    m_state = State::NotEnded;
    Q_EMIT notEnded();
    Q_EMIT finished();
}

} // namespace brenvik
