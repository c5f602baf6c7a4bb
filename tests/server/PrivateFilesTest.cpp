// The files Server keeps of its room are the owner's only (0600), whether
// they are new or were left readable by others before.
#include "server/members/ClientHistoryFile.h"
#include "server/room/ComputerList.h"
#include "server/room/ComputerStateFile.h"
#include "tests/support/TempDir.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace brenvik;

namespace {

int modeOf(const QString& path)
{
    struct stat status
    {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? static_cast<int>(status.st_mode & 07777) : -1;
}

} // namespace

TEST(PrivateFiles, TheComputerStatesAndTheClientHistoryAreTheOwnersOnly)
{
    ComputerList computers;
    computers.add(QStringLiteral("PC01")).cardId = QStringLiteral("M0042");
    struct Case
    {
        QString fileName;
        std::function<bool(const QString& folder)> write;
    };
    const Case cases[] = {
        {ComputerStateFile::fileName(),
         [&](const QString& folder) {
             return ComputerStateFile::save(computers, folder);
         }},
        {ClientHistoryFile::fileName(),
         [](const QString& folder) {
             return ClientHistoryFile(QDir(folder).filePath(ClientHistoryFile::fileName()))
                 .append(QDateTime(QDate(2026, 1, 5), QTime(9, 0)), QStringLiteral("上机"), QStringLiteral("PC01"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName.toStdString());
        test::TempDir dir;
        const QString path = dir.filePath(c.fileName);
        ASSERT_TRUE(c.write(dir.path()));
        EXPECT_EQ(modeOf(path), 0600);
        // One written before with looser modes is tightened by the next write.
        ::chmod(QFile::encodeName(path).constData(), 0644);
        ASSERT_TRUE(c.write(dir.path()));
        EXPECT_EQ(modeOf(path), 0600);
    }
}
