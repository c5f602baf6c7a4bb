// A program started for an end-to-end test, whose output lines are collected;
// and runToEnd, a program run to its end with what it wrote.
#pragma once

#include "tests/support/Wait.h"

#include <QProcess>
#include <QStringList>

#include <algorithm>

namespace brenvik::test {

// What a program run to its end came to; exit code -1 when it crashed or
// did not end within 15 s (it is then killed).
struct Outcome
{
    int exitCode = -1;
    QString out;
    QString err;
};

inline Outcome runToEnd(const QString& path, const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(path, arguments);
    Outcome result;
    if (!process.waitForFinished(15'000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

class Program
{
public:
    Program(const QString& path, const QStringList& arguments,
            const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
    {
        m_process.setProcessEnvironment(environment);
        m_process.setProgram(path);
        m_process.setArguments(arguments);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
            while (m_process.canReadLine()) {
                m_lines.append(QString::fromUtf8(m_process.readLine()).trimmed());
            }
        });
        m_process.start();
    }
    ~Program()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }

    int count(const QString& line) const { return static_cast<int>(m_lines.count(line)); }
    bool waitFor(const QString& line, int timeoutMs = 10000)
    {
        return test::waitUntil([&] { return count(line) > 0 || m_process.state() == QProcess::NotRunning; },
                               timeoutMs) &&
               count(line) > 0;
    }
    bool startsWithLine(const QString& prefix) const
    {
        return std::any_of(m_lines.begin(), m_lines.end(), [&](const QString& l) { return l.startsWith(prefix); });
    }
    QProcess& process() { return m_process; }
    QString output() const { return m_lines.join(u'\n'); }

private:
    QProcess m_process;
    QStringList m_lines;
};

} // namespace brenvik::test
