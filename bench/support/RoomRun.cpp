/*
 * Shared helpers for the room benchmarks. They drive the Qt event loop until a condition or
 * deadline, read the thread's CPU clock, take a median of run times and choose the room
 * simulator's path.
 */
#include "bench/support/RoomRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <ctime>

namespace brenvik::bench {

bool runUntil(const std::function<bool()>& done, qint64 timeoutMs)
{
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer wake; // so that the deadline is seen when nothing else happens
    wake.start(20);
    while (!done()) {
        if (elapsed.elapsed() >= timeoutMs) {
            return false;
        }
        // Blocks until some event arrives; the 20 ms timer makes sure one always does, so the
        // deadline is checked at least that often.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void runFor(qint64 ms)
{
    QElapsedTimer elapsed;
    elapsed.start();
    // The timeout is ms plus one second of slack so that the elapsed-time condition, not the
    // timeout, ends the run.
    runUntil([&] { return elapsed.elapsed() >= ms; }, ms + 1000);
}

qint64 threadCpuNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<qint64>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

double median(std::vector<double> values)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    // An even count averages the two middle values: [1, 3, 5, 7] gives (3 + 5) / 2 = 4; an odd
    // one, [2, 9, 4], gives 4.
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

QString roomsimPath(const QString& given, const QString& built)
{
    if (!given.isEmpty()) {
        return given;
    }
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("brenvik-roomsim"));
    if (QFileInfo(beside).isExecutable()) {
        return beside;
    }
    return built;
}

} // namespace brenvik::bench
