/*
 * Lists processes by reading a proc folder, and ends them by pid through a signal sender; both the
 * folder and the sender can be injected. snapshot parses each numeric entry's stat file, skips
 * zombies and kernel threads, and sorts the rest with startedBefore. terminate sends SIGTERM,
 * waits for the process to disappear, then sends SIGKILL. Start times are compared throughout, so
 * a pid taken over by a new process counts as gone. signalsAs wraps a sender so that a signal
 * refused with EPERM is retried through sudo as a given account.
 */
#include "common/platform/LinuxProcessList.h"

#include "common/platform/AccountCommand.h"
#include "common/platform/CommandRunner.h"
#include "common/platform/PlatformLog.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <limits>
#include <unistd.h>

namespace brenvik {

namespace {

// The kernel's PF_KTHREAD process flag.
constexpr quint64 kernelThreadFlag = 0x00200000;
// How long a killed process gets to disappear.
constexpr int killWaitMs = 2000;
// Both waits read the stat file at this interval, sleeping less when less time remains.
constexpr int pollIntervalMs = 20;

int sendWithKill(qint64 pid, int signal)
{
    // Returns 0 on success and the errno value otherwise; terminate and signalsAs test that value
    // for ESRCH and EPERM.
    return ::kill(static_cast<pid_t>(pid), signal) == 0 ? 0 : errno;
}

QByteArray readSmallFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // A missing or unreadable file reads as empty, which readStat treats as no process.
        return {};
    }
    return file.readAll();
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

LinuxProcessList::LinuxProcessList()
    : LinuxProcessList(QStringLiteral("/proc"), sendWithKill)
{}

LinuxProcessList::LinuxProcessList(const QString& account, CommandRunner& runner)
    : LinuxProcessList(QStringLiteral("/proc"), signalsAs(account, runner))
{}

LinuxProcessList::SignalSender LinuxProcessList::signalsAs(const QString& account, CommandRunner& runner,
                                                           SignalSender direct)
{
    if (!direct) {
        direct = sendWithKill;
    }
    // The lambda keeps runner by reference, so the runner must outlive the returned sender and any
    // LinuxProcessList holding it; account and direct are copied.
    return [account, &runner, direct](qint64 pid, int signal) {
        const int error = direct(pid, signal);
        // Only a permission refusal is retried through sudo. Success, ESRCH, any other error, or
        // an empty account is returned as it is.
        if (error != EPERM || account.isEmpty()) {
            return error;
        }
        const auto [program, arguments] = AccountCommand::as(
            account, QStringLiteral("kill"),
            {QStringLiteral("-s"), signal == SIGKILL ? QStringLiteral("KILL") : QStringLiteral("TERM"),
             QString::number(pid)});
        const CommandResult result = runner.run(program, arguments, CommandRunner::defaultTimeoutMs);
        if (result.succeeded()) {
            return 0;
        }
        qCWarning(lcPlatform).noquote() << "could not signal process" << pid << "as" << account << "-"
                                        << result.failureText();
        // Gone meanwhile, or still not ours to end.
        return direct(pid, 0) == ESRCH ? ESRCH : EPERM;
    };
}

LinuxProcessList::LinuxProcessList(QString procRoot, SignalSender sendSignal)
    : m_procRoot(std::move(procRoot))
    , m_sendSignal(std::move(sendSignal))
{}

std::optional<LinuxProcessList::Stat> LinuxProcessList::parseStat(const QByteArray& contents)
{
    // "PID (COMM) STATE PPID ...": the command name may itself hold blanks
    // and parentheses, so it ends at the last ')'.
    const qsizetype open = contents.indexOf('(');
    const qsizetype close = contents.lastIndexOf(')');
    if (open < 0 || close < open) {
        return std::nullopt;
    }
    // After simplified(), the text following the last ')' splits on single blanks, so field 0 is
    // the state.
    const QList<QByteArray> fields = contents.mid(close + 1).simplified().split(' ');
    // Counted from the state, which is field 3 of proc(5).
    constexpr int stateIndex = 0;
    // For example, flags is field 9 of proc(5), which is index 6 here, and starttime is field 22,
    // index 19. A line with fewer than 20 fields after the name is refused.
    constexpr int flagsIndex = 9 - 3;
    constexpr int startTimeIndex = 22 - 3;
    if (fields.size() <= startTimeIndex || fields[stateIndex].size() != 1) {
        return std::nullopt;
    }
    Stat stat;
    bool flagsOk = false;
    bool startOk = false;
    // comm runs from the first '(' to the last ')', so a name such as a) (b stays whole.
    stat.comm = QString::fromLocal8Bit(contents.mid(open + 1, close - open - 1));
    stat.state = fields[stateIndex].at(0);
    stat.flags = fields[flagsIndex].toULongLong(&flagsOk);
    stat.startTicks = fields[startTimeIndex].toLongLong(&startOk);
    if (!flagsOk || !startOk) {
        return std::nullopt;
    }
    return stat;
}

QList<ProcessInfo> LinuxProcessList::snapshot() const
{
    QList<ProcessInfo> processes;
    const QStringList entries = QDir(m_procRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isNumber = false;
        const qint64 pid = entry.toLongLong(&isNumber);
        if (!isNumber) {
            continue;
        }
        // A process that ended since the folder was listed is simply not there.
        if (auto process = readProcess(pid)) {
            processes.append(std::move(*process));
        }
    }
    std::sort(processes.begin(), processes.end(), startedBefore);
    return processes;
}

std::optional<ProcessInfo> LinuxProcessList::readProcess(qint64 pid) const
{
    const std::optional<Stat> stat = readStat(pid);
    // Zombies have already ended and kernel threads run no program file, so neither is listed.
    if (!stat || stat->state == 'Z' || (stat->flags & kernelThreadFlag) != 0) {
        return std::nullopt;
    }
    ProcessInfo process;
    process.pid = pid;
    process.startTicks = stat->startTicks;

    // The exe link is unreadable for other users' processes; the command
    // line is readable, but argv[0] is whatever the program was started as.
    QString path = QFile::symLinkTarget(entryPath(pid, QStringLiteral("exe")));
    const QString deletedMark = QStringLiteral(" (deleted)");
    if (path.endsWith(deletedMark)) {
        // The exe link of a program whose file was removed ends in " (deleted)". The mark is
        // dropped so that the name is the program's own.
        path.chop(deletedMark.size());
    }
    if (path.isEmpty()) {
        const QByteArray cmdline = readSmallFile(entryPath(pid, QStringLiteral("cmdline")));
        // cmdline holds NUL-separated arguments, and the text before the first NUL is argv[0]. An
        // empty cmdline leaves path empty for the next fallback.
        path = QString::fromLocal8Bit(cmdline.left(cmdline.indexOf('\0')));
    }
    if (path.isEmpty()) {
        path = stat->comm;
    }
    process.path = path;
    process.name = QFileInfo(path).fileName();
    return process;
}

QString LinuxProcessList::entryPath(qint64 pid, const QString& file) const
{
    return m_procRoot + u'/' + QString::number(pid) + u'/' + file;
}

std::optional<LinuxProcessList::Stat> LinuxProcessList::readStat(qint64 pid) const
{
    const QByteArray contents = readSmallFile(entryPath(pid, QStringLiteral("stat")));
    if (contents.isEmpty()) {
        return std::nullopt;
    }
    return parseStat(contents);
}

bool LinuxProcessList::isGone(qint64 pid, qint64 startTicks) const
{
    // A zombie has ended; only its parent's bookkeeping is left. A different
    // start time means the pid now belongs to another process.
    const std::optional<Stat> stat = readStat(pid);
    return !stat || stat->state == 'Z' || stat->startTicks != startTicks;
}

bool LinuxProcessList::waitUntilGone(qint64 pid, qint64 startTicks, int waitMs) const
{
    QElapsedTimer timer;
    timer.start();
    // isGone is checked before the first sleep, so a process that is already gone returns at once,
    // even with a zero wait.
    while (!isGone(pid, startTicks)) {
        const qint64 remaining = waitMs - timer.elapsed();
        if (remaining <= 0) {
            return false;
        }
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(remaining, pollIntervalMs)));
    }
    return true;
}

PlatformResult LinuxProcessList::terminate(qint64 pid, int waitMs)
{
    // kill(2) reads 0 and negative pids as process groups or "everything",
    // and pid 1 is init: never send those a signal.
    if (pid <= 1 || pid > std::numeric_limits<pid_t>::max() || pid == ::getpid()) {
        qCWarning(lcPlatform) << "refusing to end process" << pid;
        return PlatformResult::failure(QStringLiteral("refusing to end process %1").arg(pid));
    }
    const std::optional<Stat> stat = readStat(pid);
    // A pid with no readable stat, or a zombie, already counts as ended.
    if (!stat || stat->state == 'Z') {
        return PlatformResult::success();
    }
    const qint64 startTicks = stat->startTicks;
    qCInfo(lcPlatform).noquote() << "ending process" << pid << stat->comm;

    int error = m_sendSignal(pid, SIGTERM);
    // ESRCH means the process ended between the stat read and the signal, which is the outcome
    // wanted.
    if (error == ESRCH) {
        return PlatformResult::success();
    }
    if (error != 0) {
        return PlatformResult::failure(QStringLiteral("could not end process %1: %2").arg(pid).arg(errnoText(error)));
    }
    // waitMs is the caller's grace time after SIGTERM; after SIGKILL the fixed killWaitMs applies
    // instead.
    if (waitUntilGone(pid, startTicks, waitMs)) {
        return PlatformResult::success();
    }

    qCWarning(lcPlatform) << "process" << pid << "did not end within" << waitMs << "ms; killing it";
    error = m_sendSignal(pid, SIGKILL);
    if (error == ESRCH) {
        return PlatformResult::success();
    }
    if (error != 0) {
        return PlatformResult::failure(QStringLiteral("could not kill process %1: %2").arg(pid).arg(errnoText(error)));
    }
    // Even after SIGKILL, success is reported only once the stat shows the process gone, a zombie,
    // or replaced by another process.
    if (!waitUntilGone(pid, startTicks, killWaitMs)) {
        return PlatformResult::failure(QStringLiteral("process %1 is still running after being killed").arg(pid));
    }
    return PlatformResult::success();
}

} // namespace brenvik
