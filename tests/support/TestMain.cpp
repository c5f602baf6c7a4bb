// GoogleTest entry point for every test program: windows are created on the
// offscreen platform, and a QApplication exists for the whole run so that
// widgets, timers and sockets behave as in the programs.
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Tests never touch the real machine's data folders.
    qunsetenv("BRENVIK_HOME");
    // Whatever the caller's environment says, tests send only to loopback.
    qputenv("BRENVIK_BROADCAST", "127.255.255.255");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
