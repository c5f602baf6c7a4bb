/*
 * Tests runAside, serveEventsUntil and the PasswordHash calls built on them. Called from the
 * application thread, runAside is expected to run a callable on another thread and return its
 * result, while the calling thread keeps dispatching its timers and queued calls. Called from any
 * other thread, it runs the callable in place. serveEventsUntil is expected to keep serving events
 * until its predicate holds. The password cases check that the Aside variants of hashing and
 * verifying give the expected answers, including for empty and plain stored values.
 */
#include "common/RunAside.h"

#include "common/PasswordHash.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace brenvik;

namespace {

// Waits (at most ten seconds, so that a fault fails instead of hanging) for
// flag to be set by the thread that serves the events.
bool waitFor(const std::atomic<bool>& flag)
{
    // 10,000 rounds of a 1 ms sleep give the ten-second bound, and the loop leaves as soon as the
    // flag is seen.
    for (int i = 0; i < 10'000 && !flag.load(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The flag is read once more, so a flag set during the last sleep still counts as success.
    return flag.load();
}

TEST(RunAside, TheWorkRunsElsewhereWhileThisThreadServesItsTimersAndQueuedCalls)
{
    std::atomic<bool> timerFired = false;
    std::atomic<bool> queuedCallRan = false;
    // A zero-delay single shot fires only when this thread's event loop runs, so it can fire only
    // if runAside serves events while the work waits.
    QTimer::singleShot(0, [&timerFired] { timerFired = true; });

    // The caller's thread is captured before runAside, so the work can compare its own thread
    // against it.
    const QThread* here = QThread::currentThread();
    struct Seen
    {
        bool elsewhere = false;
        bool timer = false;
        bool queuedCall = false;
    };
    const Seen seen = runAside([&] {
        Seen s;
        s.elsewhere = QThread::currentThread() != here;
        // The work blocks here. If runAside ran the work in place, nothing would serve the timer
        // and this wait would end false after ten seconds.
        s.timer = waitFor(timerFired);
        // A datagram or a reply arriving meanwhile comes as a queued call.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&queuedCallRan] { queuedCallRan = true; }, Qt::QueuedConnection);
        // The call is queued to the application object, so it runs only if the thread serving that
        // object's events keeps dispatching while the work waits.
        s.queuedCall = waitFor(queuedCallRan);
        return s;
    });
    EXPECT_TRUE(seen.elsewhere);
    EXPECT_TRUE(seen.timer) << "the timer did not fire while the work ran";
    EXPECT_TRUE(seen.queuedCall) << "the queued call did not run while the work ran";
}

TEST(RunAside, OffTheApplicationThreadTheWorkRunsInPlace)
{
    // Nothing there serves events: waiting for another thread would only
    // cost one.
    bool inPlace = false;
    // A plain std::thread runs no Qt event loop, so runAside is expected to call the work directly
    // there.
    std::thread other([&inPlace] {
        const auto self = std::this_thread::get_id();
        // The work's bool result comes back through runAside's return value.
        inPlace = runAside([self] { return std::this_thread::get_id() == self; });
    });
    other.join();
    EXPECT_TRUE(inPlace);
}

TEST(RunAside, TheWaitEndsWhenTheConditionIsMetByAQueuedCall)
{
    bool done = false;
    // done turns true only when the zero-delay timer is dispatched, so the predicate can only
    // become true if serveEventsUntil serves events between its checks.
    QTimer::singleShot(0, [&done] { done = true; });
    serveEventsUntil([&done] { return done; });
    EXPECT_TRUE(done);
}

TEST(RunAside, PasswordsCheckedAsideGiveTheSameAnswers)
{
    // Mixed Latin and CJK text checks that a non-ASCII password survives hashing aside.
    const QString hash = PasswordHash::hashAside(QStringLiteral("kerny密码"));
    ASSERT_TRUE(PasswordHash::isHash(hash));
    EXPECT_TRUE(PasswordHash::verify(hash, QStringLiteral("kerny密码")).matches);
    // An empty password gives an empty string rather than a hash.
    EXPECT_EQ(PasswordHash::hashAside(QString()), QString());

    struct Case
    {
        QString stored;
        const char* typed;
        bool matches;
        bool needsRehash;
    };
    // An empty stored value matches only an empty typed one. A plain stored "1234" matches itself
    // and is flagged needsRehash, but a wrong guess against it is not flagged. A real hash never
    // asks for a rehash.
    const Case cases[] = {
        {hash, "kerny密码", true, false},
        {hash, "kerny", false, false},
        {hash, "", false, false},
        {QString(), "", true, false},
        {QString(), "x", false, false},
        {QStringLiteral("1234"), "1234", true, true}, // a value from before hashes
        {QStringLiteral("1234"), "12345", false, false},
    };
    for (const Case& c : cases) {
        const PasswordHash::Check check = PasswordHash::verifyAside(c.stored, QString::fromUtf8(c.typed));
        EXPECT_EQ(check.matches, c.matches) << c.stored.toStdString() << " / " << c.typed;
        EXPECT_EQ(check.needsRehash, c.needsRehash) << c.stored.toStdString() << " / " << c.typed;
    }
}

} // namespace
