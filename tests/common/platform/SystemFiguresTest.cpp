/*
 * Tests the system-figures helpers: an integer percentage that truncates and stays correct at the
 * top of the quint64 range, the parsing of /proc/meminfo text into byte counts, and the reading of
 * a workgroup from an smb.conf-style text. The parsers are static functions fed literal text, so
 * their edge cases need no real system. Only the last test builds a LinuxSystemFigures on the real
 * /proc/meminfo and the mounted file systems, with a configuration path that does not exist.
 */
#include "common/platform/LinuxSystemFigures.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <limits>

using namespace brenvik;

TEST(SystemFigures, PercentagesNeverOverflowAndANoughtTotalGivesNought)
{
    constexpr quint64 max = std::numeric_limits<quint64>::max();
    struct Case
    {
        quint64 part;
        quint64 whole;
        quint64 expected;
    };
    // The results truncate (2 of 3 gives 66, max - 1 of max gives 99), and max of max must give
    // 100, so the function cannot simply multiply part by 100 in quint64 without overflowing.
    for (const Case& c :
         {Case{0, 0, 0}, Case{5, 0, 0}, Case{1, 3, 33}, Case{2, 3, 66}, Case{3, 3, 100}, Case{max, max, 100},
          Case{max - 1, max, 99}, Case{max / 2, max, 49}, Case{max / 4 * 3, max, 74}}) {
        EXPECT_EQ(SystemFigures::percent(c.part, c.whole), c.expected) << c.part << " of " << c.whole;
    }
}

TEST(SystemFigures, MeminfoGivesMemoryLoadAndSwapInBytes)
{
    const QByteArray meminfo = "MemTotal:        8000000 kB\n"
                               "MemFree:          500000 kB\n"
                               "MemAvailable:    2000000 kB\n"
                               "Buffers:            6956 kB\n"
                               "SwapCached:            0 kB\n"
                               "SwapTotal:       1000000 kB\n"
                               "SwapFree:         250000 kB\n"
                               "HugePages_Total:       0\n";
    const SystemFigures::Memory memory = LinuxSystemFigures::parseMeminfo(meminfo);
    // Meminfo values are in kB of 1024 bytes: 8000000 * 1024 = 8192000000.
    EXPECT_EQ(memory.totalPhysical, 8'192'000'000u);
    EXPECT_EQ(memory.availablePhysical, 2'048'000'000u);
    // The load is the used share: (8000000 - 2000000) / 8000000 = 75%.
    EXPECT_EQ(memory.loadPercent, 75);
    EXPECT_EQ(memory.totalSwap, 1'024'000'000u);
    EXPECT_EQ(memory.freeSwap, 256'000'000u);

    // Older kernels have no MemAvailable; nothing readable gives zeros.
    EXPECT_EQ(LinuxSystemFigures::parseMeminfo("MemTotal: 1000 kB\nMemFree: 100 kB\n").availablePhysical, 102'400u);
    EXPECT_EQ(LinuxSystemFigures::parseMeminfo({}), SystemFigures::Memory{});
    // A MemTotal that is not a number yields the all-zero Memory, as empty input does.
    EXPECT_EQ(LinuxSystemFigures::parseMeminfo("garbage\nMemTotal: lots\n"), SystemFigures::Memory{});
}

TEST(SystemFigures, TheWorkgroupComesFromTheGlobalSectionOnly)
{
    // The commented line is skipped, "Work Group" matches workgroup despite its space and
    // capitals, and the [homes] value after [global] is ignored.
    EXPECT_EQ(LinuxSystemFigures::parseWorkgroup(
                  "[global]\n  # workgroup = OLD\n  Work Group = CAFE\n[homes]\nworkgroup = X\n"),
              QStringLiteral("CAFE"));
    // The section name matches case-insensitively, a leading tab is allowed, and the value needs
    // no spaces around '='.
    EXPECT_EQ(LinuxSystemFigures::parseWorkgroup("[share]\nworkgroup = X\n[GLOBAL]\n\tworkgroup=ROOM2\n"),
              QStringLiteral("ROOM2"));
    EXPECT_EQ(LinuxSystemFigures::parseWorkgroup("[global]\nserver string = x\n"), QString());
    EXPECT_EQ(LinuxSystemFigures::parseWorkgroup({}), QString());
}

TEST(SystemFigures, ThisMachinesFiguresCanBeRead)
{
    test::TempDir dir;
    // Pointing the configuration at a file that does not exist must give an empty workgroup rather
    // than an error.
    const LinuxSystemFigures figures(QStringLiteral("/proc/meminfo"), dir.filePath(QStringLiteral("no-smb.conf")));
    EXPECT_GT(figures.memory().totalPhysical, 0u);
    EXPECT_TRUE(figures.workgroup().isEmpty());
    bool rootSeen = false;
    for (const auto& fileSystem : figures.fileSystems()) {
        EXPECT_GE(fileSystem.freeBytes, 0);
        // Any Linux machine has a file system mounted at "/", so it must appear among those
        // listed.
        rootSeen = rootSeen || fileSystem.root == QStringLiteral("/");
    }
    EXPECT_TRUE(rootSeen);
}
