// Server and a simulated client PC as two real processes on loopback.
#include "common/Registry.h"
#include "common/RegistryKeys.h"
#include "tests/e2e/Program.h"
#include "tests/support/ReservedPort.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using namespace brenvik;
using brenvik::test::Program;

// The Registry lives in its own block, so it is destroyed before the server program starts; both
// ports get the reserved number.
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
    // QProcess::execute runs the export to its end and returns its exit code (-2 if it cannot
    // start, -1 if it crashes); the enrolment file for PC0001 is what the simulated room is given
    // below.
    ASSERT_EQ(QProcess::execute(QStringLiteral(BRENVIK_SERVER_PROGRAM),
                                {QStringLiteral("--data-dir"), serverDir, QStringLiteral("--export-enrolment"),
                                 enrolment, QStringLiteral("--computer"), QStringLiteral("PC0001")}),
              0);

    // No environment is passed, so the server gets the system environment that Program uses by
    // default.
    Program server(QStringLiteral(BRENVIK_SERVER_PROGRAM),
                   {QStringLiteral("--data-dir"), serverDir, QStringLiteral("--name"), QStringLiteral("COUNTER")});
    ASSERT_TRUE(server.waitFor(QStringLiteral("ready COUNTER port %1").arg(port.port())))
        << server.output().toStdString();

    Program room(QStringLiteral(BRENVIK_ROOMSIM_PROGRAM),
                 {QStringLiteral("--count"), QStringLiteral("1"), QStringLiteral("--enrolment"), enrolment,
                  QStringLiteral("--port"), QString::number(port.port())});
    // Each side must report its own start and then see the other; every waitFor stops early if
    // that process ends.
    ASSERT_TRUE(room.waitFor(QStringLiteral("ready 1"))) << room.output().toStdString();
    ASSERT_TRUE(server.waitFor(QStringLiteral("peer+ PC0001"))) << server.output().toStdString();
    ASSERT_TRUE(room.waitFor(QStringLiteral("peer+ COUNTER"))) << room.output().toStdString();
    // Let any further announcement arrive: there must be none.
    test::pump(500);
    EXPECT_EQ(server.count(QStringLiteral("peer+ PC0001")), 1) << server.output().toStdString();
    // Server answered the newcomer's announcement exactly once.
    EXPECT_EQ(room.count(QStringLiteral("startnow-from COUNTER")), 1) << room.output().toStdString();

    // The simulated room ends on "quit" from stdin with exit 0, and the server must then report
    // the PC as gone.
    room.process().write("quit\n");
    ASSERT_TRUE(room.process().waitForFinished(5000));
    EXPECT_EQ(room.process().exitCode(), 0);
    ASSERT_TRUE(server.waitFor(QStringLiteral("peer- PC0001"))) << server.output().toStdString();

    server.process().terminate();
    ASSERT_TRUE(server.process().waitForFinished(5000));
    // The server must print "stopped" exactly once on terminate.
    EXPECT_EQ(server.count(QStringLiteral("stopped")), 1);
}
