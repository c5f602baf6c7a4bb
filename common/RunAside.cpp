#include "common/RunAside.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <memory>

namespace brenvik {

namespace {

bool onApplicationThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

} // namespace

void serveEventsUntil(const std::function<bool()>& finished)
{
    // processEvents, not a local QEventLoop: once the application has been
    // told to quit, every new event loop on its thread returns at once, and
    // the wait would spin without serving anything.
    while (!finished()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents);
    }
}

void runAndWait(std::function<void()> work)
{
    if (!onApplicationThread()) {
        work();
        return;
    }
    auto ended = std::make_shared<bool>(false);
    const std::unique_ptr<QThread> thread(QThread::create(std::move(work)));
    // Queued to this thread: the call both wakes the wait and ends it.
    QObject::connect(
        thread.get(), &QThread::finished, QCoreApplication::instance(), [ended] { *ended = true; },
        Qt::QueuedConnection);
    thread->start();
    serveEventsUntil([&ended] { return *ended; });
    thread->wait();
}

} // namespace brenvik
