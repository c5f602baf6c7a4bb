// See ModalDriver.h.
#include "tests/support/ModalDriver.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>

#include <utility>

namespace brenvik::test {

namespace {

constexpr int pollMs = 10;
// Long enough for a box to close by itself (Esc on a message box clicks with
// an animation); only a window nobody will ever close waits this long.
constexpr qint64 giveUpMs = 5000;

} // namespace

ModalDriver::ModalDriver(std::vector<Step> steps)
    : m_steps(std::move(steps))
{
    QTimer::singleShot(0, this, &ModalDriver::poll);
}

void ModalDriver::poll()
{
    // Armed before the step runs: a step that clicks may block in a nested
    // modal loop, and the next step has to run inside it.
    QTimer::singleShot(pollMs, this, &ModalDriver::poll);

    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) {
        m_lingering = nullptr;
        return;
    }
    if (m_next < m_steps.size() && modal != m_lastStepped) {
        m_lastStepped = modal;
        m_lingering = nullptr;
        // A dialog that is reused counts as a new one once it was hidden.
        modal->installEventFilter(this);
        const std::size_t step = m_next++;
        m_steps[step](modal);
        return;
    }
    if (modal != m_lingering) {
        m_lingering = modal;
        m_lingeringSince.start();
        return;
    }
    if (m_lingeringSince.elapsed() > giveUpMs) {
        m_leftOpen.append(modal->windowTitle());
        m_lingering = nullptr;
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->reject();
        } else {
            modal->close();
        }
    }
}

bool ModalDriver::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Hide && watched == m_lastStepped) {
        m_lastStepped = nullptr;
    }
    return false;
}

} // namespace brenvik::test
