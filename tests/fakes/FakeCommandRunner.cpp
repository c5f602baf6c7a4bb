/*
 * Logs every call, then answers from the queue first, then the result set for the program, then
 * the default; the timeout is ignored.
 */
#include "tests/fakes/FakeCommandRunner.h"

namespace brenvik {

CommandResult FakeCommandRunner::run(const QString& program, const QStringList& arguments, int /*timeoutMs*/)
{
    m_calls.append(QStringList(program) + arguments);
    if (!m_queue.isEmpty()) {
        return m_queue.dequeue();
    }
    return m_byProgram.value(program, m_default);
}

} // namespace brenvik
