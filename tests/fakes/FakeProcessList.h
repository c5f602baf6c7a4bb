// A ProcessList for tests: a process list that the test sets, and a record
// of every process asked to end.
#pragma once

#include "common/platform/ProcessList.h"

namespace brenvik {

class FakeProcessList final : public ProcessList
{
public:
    struct Termination
    {
        qint64 pid = 0;
        int waitMs = 0;

        bool operator==(const Termination&) const = default;
    };

    // The processes set, in the order given.
    QList<ProcessInfo> snapshot() const override { return m_processes; }
    // Records the request and, unless told to fail, takes the process off the list.
    PlatformResult terminate(qint64 pid, int waitMs) override;

    void setProcesses(const QList<ProcessInfo>& processes) { m_processes = processes; }
    void addProcess(const ProcessInfo& process) { m_processes.append(process); }
    const QList<Termination>& terminations() const { return m_terminations; }
    // Makes the following terminations fail with `error`; an empty text makes them succeed again.
    void setFailure(const QString& error) { m_failure = error; }

private:
    QList<ProcessInfo> m_processes;
    QList<Termination> m_terminations;
    QString m_failure;
};

} // namespace brenvik
