// What the room benchmarks share: running the event loop until something
// happened, the thread's CPU time, the median of runs and where the room
// simulator is.
#pragma once

#include <QString>

#include <functional>
#include <vector>

namespace brenvik::bench {

// Runs the event loop until done() or the timeout; false on timeout.
bool runUntil(const std::function<bool()>& done, qint64 timeoutMs);
// Runs the event loop for ms milliseconds.
void runFor(qint64 ms);
// CPU time of the calling thread, in nanoseconds.
qint64 threadCpuNs();
double median(std::vector<double> values);
// The room simulator: the given path, else the one beside the running
// program, else the one the build names.
QString roomsimPath(const QString& given, const QString& built);

} // namespace brenvik::bench
