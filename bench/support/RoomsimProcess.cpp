/*
 * Runs brenvik-roomsim as a child process and splits its stdout into lines. Each line goes to the
 * onLine callback, and a line starting with "ready " is noted. end sends "quit" and drives the
 * event loop until the child exits, killing it after 15 s. The destructor calls end, so a running
 * child is never left behind.
 */
#include "bench/support/RoomsimProcess.h"

#include "bench/support/RoomRun.h"

#include <QTextStream>

#include <utility>

namespace brenvik::bench {

RoomsimProcess::RoomsimProcess(std::function<void(const QString& line)> onLine)
    : m_onLine(std::move(onLine))
{
    // The child's stderr goes straight to this process's stderr; only stdout is parsed into lines.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
        m_output += m_process.readAllStandardOutput();
        qsizetype newline = 0;
        while ((newline = m_output.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(m_output.left(newline));
            m_output.remove(0, newline + 1);
            // m_ready is set before the callback runs, so onLine already sees ready() as true for
            // the "ready " line itself.
            if (line.startsWith(QStringLiteral("ready "))) {
                m_ready = true;
            }
            if (m_onLine) {
                m_onLine(line);
            }
        }
    });
}

RoomsimProcess::~RoomsimProcess()
{
    end();
}

QString RoomsimProcess::start(const QString& program, int count, const QString& enrolment, quint16 port)
{
    // No reply wait and no per-poll lines keep the child's own costs out of the benchmark; the
    // broadcast matches BenchServer's.
    m_process.start(program, {QStringLiteral("--count"), QString::number(count), QStringLiteral("--status-wait"),
                              QStringLiteral("none"), QStringLiteral("--quiet"), QStringLiteral("--enrolment"),
                              enrolment, QStringLiteral("--port"), QString::number(port), QStringLiteral("--broadcast"),
                              QStringLiteral("127.255.255.255")});
    if (!m_process.waitForStarted(10'000)) {
        return QStringLiteral("cannot start ") + program + QStringLiteral(": ") + m_process.errorString();
    }
    return QString();
}

void RoomsimProcess::end()
{
    if (!running()) {
        return;
    }
    m_process.write("quit\n");
    // Closing the write channel gives the child end of input; it is "quit" that makes it end,
    // since --exit-on-eof is not passed.
    m_process.closeWriteChannel();
    // Server keeps taking the room's "EndNow" meanwhile.
    if (!runUntil([this] { return !running(); }, 15'000)) {
        QTextStream(stdout) << "roomsim did not end; killing process " << m_process.processId() << Qt::endl;
        m_process.kill();
        m_process.waitForFinished(5'000);
    }
}

} // namespace brenvik::bench
