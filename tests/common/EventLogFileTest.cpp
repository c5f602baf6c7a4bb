/*
 * Tests a log file in a given folder that gets one stamped line per message. A TestClock fixes the
 * stamps, so the expected bytes can be written out in full. Each line is the date and time, five
 * blanks, and the message with its line break replaced by a blank, ended by CRLF, all encoded by
 * AnsiText. lines reads the file back without the line endings.
 */
#include "common/EventLogFile.h"

#include "common/AnsiText.h"
#include "common/Clock.h"
#include "tests/fakes/TestClock.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using namespace brenvik;
using brenvik::test::TempDir;

namespace {

TEST(EventLogFile, AppendsStampedGb18030LinesWithCrLf)
{
    TempDir dir;
    TestClock clock(QDateTime(QDate(2026, 12, 12), QTime(8, 5, 9)));
    EventLogFile log(dir.path(), clock);
    // Reading before any append gives an empty list rather than an error.
    EXPECT_TRUE(log.lines().isEmpty()); // no file yet
    ASSERT_TRUE(log.append(QStringLiteral("开始执行客户端")));
    clock.advanceSecs(61);
    // This line comes 61 seconds after the first, so 08:05:09 becomes 08:06:10. The CRLF inside
    // the message becomes one blank, so each message stays on a single line.
    ASSERT_TRUE(log.append(QStringLiteral("使用\"浏览器\"\r\n第二行")));

    const QByteArray expected = AnsiText::encode(QStringLiteral("2026-12-12 08:05:09     开始执行客户端\r\n"
                                                                "2026-12-12 08:06:10     使用\"浏览器\" 第二行\r\n"));
    EXPECT_EQ(dir.read(EventLogFile::fileName()), expected);
    EXPECT_EQ(log.lines(), (QStringList{QStringLiteral("2026-12-12 08:05:09     开始执行客户端"),
                                        QStringLiteral("2026-12-12 08:06:10     使用\"浏览器\" 第二行")}));

    EXPECT_TRUE(log.clear());
    EXPECT_TRUE(log.lines().isEmpty());
    // Clearing again after the file is gone still returns true.
    EXPECT_TRUE(log.clear()); // nothing to remove is fine
}

TEST(EventLogFile, UnwritableLogReportsTheError)
{
    TempDir dir;
    TestClock clock;
    // The folder does not exist, so append must fail and leave a non-empty error text.
    EventLogFile log(dir.filePath(QStringLiteral("missing-folder")), clock);
    EXPECT_FALSE(log.append(QStringLiteral("x")));
    EXPECT_FALSE(log.error().isEmpty());
}

} // namespace
