/*
 * Constructs command results for a program that ended or never started, and turns a failed one
 * into a readable message.
 */
#include "common/platform/CommandRunner.h"

namespace brenvik {

QString CommandResult::failureText() const
{
    if (!errorText.isEmpty()) {
        return errorText;
    }
    // Error output made only of blanks or line breaks counts as empty, so the exit code is
    // reported instead.
    QString stderrText = standardError.trimmed();
    if (!stderrText.isEmpty()) {
        return stderrText;
    }
    return QStringLiteral("exit code %1").arg(exitCode);
}

CommandResult CommandResult::exited(int exitCode, QString standardOutput, QString standardError)
{
    CommandResult result;
    result.started = true;
    result.exitCode = exitCode;
    result.standardOutput = std::move(standardOutput);
    result.standardError = std::move(standardError);
    return result;
}

CommandResult CommandResult::notStarted(QString errorText)
{
    // started stays false and exitCode -1, so succeeded() is false and failureText() returns
    // errorText.
    CommandResult result;
    result.errorText = std::move(errorText);
    return result;
}

} // namespace brenvik
