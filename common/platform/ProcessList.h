// The running processes: a snapshot of them, and ending one.
#pragma once

#include "common/platform/PlatformResult.h"

#include <QList>
#include <QString>

namespace brenvik {

struct ProcessInfo
{
    qint64 pid = 0;
    // The program file, e.g. "/usr/bin/firefox-esr".
    QString path;
    // The file name of the program, e.g. "firefox-esr".
    QString name;
    // When the process started, in clock ticks since the machine booted.
    qint64 startTicks = 0;

    bool operator==(const ProcessInfo&) const = default;
};

// Start order, as a sort predicate. Processes started in the same tick are
// ordered by pid, which the kernel hands out in rising order (it only wraps
// around after tens of thousands of processes).
bool startedBefore(const ProcessInfo& first, const ProcessInfo& second);

class ProcessList
{
public:
    virtual ~ProcessList() = default;

    // The user programs running now, in start order.
    virtual QList<ProcessInfo> snapshot() const = 0;
    // Asks the process to end, waits up to `waitMs` for it to go, and then
    // kills it. Succeeds when the process is gone (or was gone already).
    virtual PlatformResult terminate(qint64 pid, int waitMs) = 0;
};

} // namespace brenvik
