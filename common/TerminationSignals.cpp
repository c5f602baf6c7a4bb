/*
 * Turns SIGINT and SIGTERM into the Qt signal received through a pipe. The handler writes to the
 * pipe, and a socket notifier on the event loop reads from it.
 */
#include "common/TerminationSignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace brenvik {

namespace {

// The handler may only write to a pipe; the event loop reads it.
int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent)
    : QObject(parent)
{
    // The pipe is created once per process. Later instances reuse it. If it cannot be created,
    // m_notifier stays null and no handler is installed.
    if (signalPipe[0] < 0 && ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    m_notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        // The non-blocking read drains the pipe, so several signals that arrive before the event
        // loop runs emit received once.
        while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
        }
        Q_EMIT received();
    });
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
}

TerminationSignals::~TerminationSignals()
{
    // Default handling is restored only when this instance installed the handlers.
    if (m_notifier != nullptr) {
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
    }
}

} // namespace brenvik
