#include "common/platform/ProcessCommandRunner.h"

#include "common/platform/PlatformLog.h"

#include <QProcess>

namespace brenvik {

namespace {

// How long a killed program gets to disappear before we stop waiting for it.
constexpr int killGraceMs = 2000;

QString commandText(const QString& program, const QStringList& arguments)
{
    return (QStringList{program} + arguments).join(u' ');
}

} // namespace

CommandResult ProcessCommandRunner::run(const QString& program, const QStringList& arguments, int timeoutMs)
{
    CommandResult result;
    const QString command = commandText(program, arguments);
    qCInfo(lcPlatform) << "running" << command;

    QProcess process;
    // Nothing we run reads input; a closed stdin keeps a program that asks
    // a question (a password prompt, say) from waiting for the timeout.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(timeoutMs)) {
        result.errorText = QStringLiteral("could not start %1: %2").arg(program, process.errorString());
        qCWarning(lcPlatform).noquote() << result.errorText;
        return result;
    }
    result.started = true;

    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(killGraceMs);
        result.timedOut = true;
        result.errorText = QStringLiteral("%1 did not finish within %2 ms and was stopped").arg(program).arg(timeoutMs);
    } else if (process.exitStatus() == QProcess::CrashExit) {
        result.crashed = true;
        result.errorText = QStringLiteral("%1 crashed").arg(program);
    }
    result.exitCode = process.exitCode();
    result.standardOutput = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.standardError = QString::fromLocal8Bit(process.readAllStandardError());

    if (!result.succeeded()) {
        qCWarning(lcPlatform).noquote() << command << "failed:" << result.failureText();
    }
    return result;
}

} // namespace brenvik
