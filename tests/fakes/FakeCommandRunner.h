// A CommandRunner for tests: records every command line it is asked to run
// and answers with scripted results instead of running anything.
#pragma once

#include "common/platform/CommandRunner.h"

#include <QHash>
#include <QList>
#include <QQueue>

namespace brenvik {

class FakeCommandRunner final : public CommandRunner
{
public:
    // The answer of a call: the next queued result if any, else the result
    // set for the program, else the default (exit code 0, no output).
    CommandResult run(const QString& program, const QStringList& arguments, int timeoutMs) override;

    // Every call in order, each as program followed by its arguments.
    const QList<QStringList>& calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }

    void pushResult(const CommandResult& result) { m_queue.enqueue(result); }
    void setResult(const QString& program, const CommandResult& result) { m_byProgram.insert(program, result); }
    void setDefaultResult(const CommandResult& result) { m_default = result; }

private:
    QList<QStringList> m_calls;
    QQueue<CommandResult> m_queue;
    QHash<QString, CommandResult> m_byProgram;
    CommandResult m_default = CommandResult::exited(0);
};

} // namespace brenvik
