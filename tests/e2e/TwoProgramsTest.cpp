// Server and a simulated client PC as two real processes on loopback.
#include "common/Registry.h"
#include "common/RegistryKeys.h"
#include "tests/support/ReservedPort.h"
#include "tests/support/TempDir.h"
#include "tests/support/Wait.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace brenvik;

namespace {

// A program started for the test, whose output lines are collected.
class Program
{
public:
    Program(const QString& path, const QStringList& arguments)
    {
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
                               timeoutMs)
            && count(line) > 0;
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

} // namespace

TEST(TwoPrograms, ServerAndAClientSeeEachOtherOnce)
{
    test::ReservedPort port;
    test::TempDir dir;
    const QString serverDir = dir.filePath(QStringLiteral("server"));
    {
        Registry settings(serverDir + QStringLiteral("/registry.ini"));
        settings.writeInteger(RegistryKeys::server(), QStringLiteral("LPort"), port.port());
        settings.writeInteger(RegistryKeys::server(), QStringLiteral("RPort"), port.port());
    }
    const QString enrolment = dir.filePath(QStringLiteral("enrolment.txt"));
    ASSERT_EQ(QProcess::execute(QStringLiteral(BRENVIK_SERVER_PROGRAM),
                                {QStringLiteral("--data-dir"), serverDir, QStringLiteral("--export-enrolment"), enrolment}),
              0);

    Program server(QStringLiteral(BRENVIK_SERVER_PROGRAM),
                   {QStringLiteral("--data-dir"), serverDir, QStringLiteral("--name"), QStringLiteral("COUNTER")});
    ASSERT_TRUE(server.waitFor(QStringLiteral("ready COUNTER port %1").arg(port.port()))) << server.output().toStdString();

    Program room(QStringLiteral(BRENVIK_ROOMSIM_PROGRAM),
                 {QStringLiteral("--count"), QStringLiteral("1"), QStringLiteral("--enrolment"), enrolment,
                  QStringLiteral("--port"), QString::number(port.port())});
    ASSERT_TRUE(room.waitFor(QStringLiteral("ready 1"))) << room.output().toStdString();
    ASSERT_TRUE(server.waitFor(QStringLiteral("peer+ PC0001"))) << server.output().toStdString();
    ASSERT_TRUE(room.waitFor(QStringLiteral("peer+ COUNTER"))) << room.output().toStdString();
    // Let any further announcement arrive: there must be none.
    test::pump(500);
    EXPECT_EQ(server.count(QStringLiteral("peer+ PC0001")), 1) << server.output().toStdString();
    // Server answered the newcomer's announcement exactly once.
    EXPECT_EQ(room.count(QStringLiteral("startnow-from COUNTER")), 1) << room.output().toStdString();

    room.process().write("quit\n");
    ASSERT_TRUE(room.process().waitForFinished(5000));
    EXPECT_EQ(room.process().exitCode(), 0);
    ASSERT_TRUE(server.waitFor(QStringLiteral("peer- PC0001"))) << server.output().toStdString();

    server.process().terminate();
    ASSERT_TRUE(server.process().waitForFinished(5000));
    EXPECT_EQ(server.count(QStringLiteral("stopped")), 1);
}
