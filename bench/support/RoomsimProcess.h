// The room simulator as a child process of a benchmark: started for a room of
// N PCs on Server's port (status replies at once, quiet, loopback broadcast),
// its output read line by line, and ended with "quit" (killed by its process
// id when it does not end within 15 s).
#pragma once

#include <QProcess>
#include <QString>

#include <functional>

namespace brenvik::bench {

class RoomsimProcess
{
public:
    // onLine sees every line the simulator writes, without its line end.
    explicit RoomsimProcess(std::function<void(const QString& line)> onLine = {});
    ~RoomsimProcess();

    // Empty on success, else what went wrong.
    QString start(const QString& program, int count, const QString& enrolment, quint16 port);
    // The simulator has said "ready".
    bool ready() const { return m_ready; }
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    // Sends "quit" and waits, running the event loop meanwhile.
    void end();

private:
    QProcess m_process;
    QByteArray m_output;
    bool m_ready = false;
    std::function<void(const QString& line)> m_onLine;
};

} // namespace brenvik::bench
