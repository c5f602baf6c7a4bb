// Runs an external program with an argument list and waits for it. The
// services that shell out (power, clock, host name, volume, shares) take a
// CommandRunner so that tests can see exactly what would be run.
#pragma once

#include <QString>
#include <QStringList>

namespace brenvik {

struct CommandResult
{
    bool started = false;
    bool timedOut = false;
    bool crashed = false;
    int exitCode = -1;
    QString standardOutput;
    QString standardError;
    // Why the program could not be started, timed out or crashed.
    QString errorText;

    // Started, ran to its end and exited with 0.
    bool succeeded() const { return started && !timedOut && !crashed && exitCode == 0; }
    // A readable account of a failure: the error text, else the program's own
    // error output, else the exit code.
    QString failureText() const;

    static CommandResult exited(int exitCode, QString standardOutput = {}, QString standardError = {});
    static CommandResult notStarted(QString errorText);
};

class CommandRunner
{
public:
    static constexpr int defaultTimeoutMs = 15000;

    virtual ~CommandRunner() = default;

    // Runs `program` with `arguments` (no shell is involved: every element
    // reaches the program unchanged) and waits at most `timeoutMs` for it to
    // end; a program still running then is killed.
    virtual CommandResult run(const QString& program, const QStringList& arguments, int timeoutMs) = 0;
};

} // namespace brenvik
