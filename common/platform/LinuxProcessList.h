// The process list read from /proc, and ending a process with signals.
#pragma once

#include "common/platform/ProcessList.h"

#include <QByteArray>

#include <functional>
#include <optional>

namespace brenvik {

class CommandRunner;

class LinuxProcessList final : public ProcessList
{
public:
    // Sends a signal to a process; returns 0, or the errno value of the failure.
    using SignalSender = std::function<int(qint64 pid, int signal)>;

    // The fields of /proc/PID/stat this class uses.
    struct Stat
    {
        QString comm;
        char state = '?';
        quint64 flags = 0;
        qint64 startTicks = 0;
    };

    // The machine's /proc, signals sent with kill(2).
    LinuxProcessList();
    // The machine's /proc; a process this program may not signal is sent
    // the signal as `account` ("sudo -n -u ACCOUNT -- kill"): a Client under
    // an account of its own ends the customer's programs that way.
    LinuxProcessList(const QString& account, CommandRunner& runner);
    // Another folder laid out like /proc, and another way of sending signals.
    LinuxProcessList(QString procRoot, SignalSender sendSignal);

    // Kernel threads and zombies are left out: they are not programs that
    // could be ended.
    QList<ProcessInfo> snapshot() const override;
    // Refuses pids below 2 and this process's own pid. Before the kill it
    // checks that the pid still belongs to the same process (same start
    // time), so that a pid taken over by a new process is left alone.
    PlatformResult terminate(qint64 pid, int waitMs) override;

    // kill(2) (or `direct`), and when that is not permitted, kill(1) run as
    // the account.
    static SignalSender signalsAs(const QString& account, CommandRunner& runner, SignalSender direct = {});

    // Reads the contents of a /proc/PID/stat file; nothing if it is malformed.
    static std::optional<Stat> parseStat(const QByteArray& contents);

private:
    QString entryPath(qint64 pid, const QString& file) const;
    std::optional<Stat> readStat(qint64 pid) const;
    std::optional<ProcessInfo> readProcess(qint64 pid) const;
    bool isGone(qint64 pid, qint64 startTicks) const;
    bool waitUntilGone(qint64 pid, qint64 startTicks, int waitMs) const;

    QString m_procRoot;
    SignalSender m_sendSignal;
};

} // namespace brenvik
