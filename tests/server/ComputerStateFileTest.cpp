/*
 * Saving and loading the room's computers through CompStat.VSL: eleven CR LF lines per computer,
 * written in the encoding AnsiText produces, with used time and fee left out. The tests cover the
 * round trip, reading the older CompStat.VS in its place and then deleting it, short and trailing
 * data, an empty list, and damaged or unreadable files. Files are written through AnsiText so
 * their bytes match the program's own, and every load is given the fixed clock now so the names of
 * the damaged copies can be predicted.
 */
#include "server/room/ComputerStateFile.h"

#include "common/AnsiText.h"
#include "server/room/ComputerList.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace brenvik;

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QString& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(AnsiText::encode(text));
}

// Fills every field of a running session; usedTime and feeText are set so the round trip can show
// they are not saved.
void startSession(ComputerEntry& row, const char* type)
{
    row.startTime = QStringLiteral("9:30:00");
    row.setRateSpec(QStringLiteral("0,4,0,4,0,4"));
    row.setDeposit(QStringLiteral("20"));
    row.setLimitMinutes(QStringLiteral("0"));
    row.cardId = QStringLiteral("A001");
    row.sessionType = QString::fromUtf8(type);
    row.setStartStamp(QStringLiteral("46000.39583333"));
    row.usedTime = QStringLiteral("1:10");
    row.feeText = QStringLiteral("5");
    row.memo = QStringLiteral("靠窗");
}

// The fixed clock from which damaged copies are named, e.g. ".damaged-20261213-090507".
const QDateTime now{QDate(2026, 12, 13), QTime(9, 5, 7)};

// One record of the file: 11 lines, each ended by CR LF.
QString record(const QString& name, const QString& stamp, const QString& type = QStringLiteral("普通"))
{
    // Lines in order: name, start time, rate spec, deposit, limit minutes, an empty card, type,
    // stamp, then three empty lines for used time, fee and memo.
    return name + QStringLiteral("\r\n9:30:00\r\n0,4,0,4,0,4\r\n20\r\n0\r\n\r\n") + type + QStringLiteral("\r\n") +
           stamp + QStringLiteral("\r\n\r\n\r\n\r\n");
}

QString idle(const QString& name)
{
    // The name line followed by ten empty lines, with the name's own CR LF making 11 in all.
    return name + QStringLiteral("\r\n").repeated(11);
}

} // namespace

TEST(ComputerStateFile, SessionsAndIdleComputersSurviveARestart)
{
    test::TempDir dir;
    ComputerList before;
    startSession(before.add(QStringLiteral("PC01")), "上网");
    before.add(QStringLiteral("PC02"));
    startSession(before.add(QStringLiteral("网吧3")), "通宵");
    // Checked out: the rate stays until the next session.
    startSession(before.add(QStringLiteral("PC04")), "普通");
    // Cleared and then given a new rate, so the saved record must carry a rate spec for a computer
    // with no session.
    before.find(QStringLiteral("PC04"))->clearSession();
    before.find(QStringLiteral("PC04"))->setRateSpec(QStringLiteral("0,3,480,3,1200,4"));
    ASSERT_TRUE(ComputerStateFile::save(before, dir.path()));

    // Eleven lines a record, used time and fee left empty, GB18030 with CR LF.
    const QByteArray bytes = readAll(dir.filePath(QStringLiteral("CompStat.VSL")));
    const QString text = AnsiText::decode(bytes);
    EXPECT_TRUE(text.startsWith(QStringLiteral("PC01\r\n9:30:00\r\n0,4,0,4,0,4\r\n20\r\n0\r\nA001\r\n上网\r\n"
                                               "46000.39583333\r\n\r\n\r\n靠窗\r\nPC02\r\n\r\n")));
    // Four records of 11 lines each: 44 CR LF pairs.
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), 44);
    EXPECT_TRUE(bytes.contains(AnsiText::encode(QStringLiteral("网吧3"))));

    ComputerList after;
    // A row present before the load; after it there are exactly the four saved rows, so a load
    // replaces the list rather than adding to it.
    after.add(QStringLiteral("OLD"));
    ASSERT_TRUE(ComputerStateFile::load(after, dir.path(), now).ok());
    ASSERT_EQ(after.count(), 4);
    for (int i = 0; i < 4; ++i) {
        const ComputerEntry& row = after.at(i);
        const ComputerEntry& saved = before.at(i);
        EXPECT_EQ(row.name, saved.name);
        // Every restored row starts as Unreachable, whatever it was when saved.
        EXPECT_EQ(row.state, ComputerState::Unreachable);
        EXPECT_EQ(row.startTime, saved.startTime);
        EXPECT_EQ(row.startStamp(), saved.startStamp());
        EXPECT_EQ(row.sessionType, saved.sessionType);
        EXPECT_EQ(row.memo, saved.memo);
        EXPECT_EQ(row.rateSpec(), saved.rateSpec());
        EXPECT_TRUE(row.usedTime.isEmpty());
        EXPECT_TRUE(row.feeText.isEmpty());
    }
}

TEST(ComputerStateFile, TheOlderFileIsReadDeletedAndRewrittenInTheNewForm)
{
    test::TempDir dir;
    // The older form has eight lines per record; the stale VSL written beside it loses, since the
    // load yields the two computers of the older file.
    writeAll(dir.filePath(QStringLiteral("CompStat.VS")),
             QStringLiteral("PC01\r\n8:00:00\r\n0,3,0,3,0,3\r\n10\r\n60\r\n\r\n普通\r\n46000.33333333\r\n"
                            "PC02\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n"));
    writeAll(dir.filePath(QStringLiteral("CompStat.VSL")), QStringLiteral("STALE\r\n"));

    ComputerList computers;
    ASSERT_TRUE(ComputerStateFile::load(computers, dir.path(), now).ok());
    ASSERT_EQ(computers.count(), 2);
    EXPECT_EQ(computers.at(0).sessionType, QStringLiteral("普通"));
    // The limit is the fifth line of the older record.
    EXPECT_EQ(computers.at(0).limitMinutes(), QStringLiteral("60"));
    EXPECT_FALSE(computers.at(1).inSession());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("CompStat.VS"))));

    ComputerList reread;
    ASSERT_TRUE(ComputerStateFile::load(reread, dir.path(), now).ok());
    ASSERT_EQ(reread.count(), 2);
    EXPECT_EQ(reread.at(0).startStamp(), QStringLiteral("46000.33333333"));
    // Rewritten in the new form: two records of 11 lines, 22 CR LF.
    EXPECT_EQ(AnsiText::decode(readAll(dir.filePath(QStringLiteral("CompStat.VSL")))).count(QStringLiteral("\r\n")),
              22);
}

TEST(ComputerStateFile, ATrailingEmptyLineAndAShortRecordAreTolerated)
{
    test::TempDir dir;
    // A whole record, then an empty line: no row without a name.
    writeAll(dir.filePath(QStringLiteral("CompStat.VSL")),
             QStringLiteral("PC01\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n"));
    ComputerList computers;
    ASSERT_TRUE(ComputerStateFile::load(computers, dir.path(), now).ok());
    ASSERT_EQ(computers.count(), 1);
    EXPECT_EQ(computers.at(0).name, QStringLiteral("PC01"));

    // A record cut short keeps what it has.
    writeAll(dir.filePath(QStringLiteral("CompStat.VSL")), QStringLiteral("PC07\r\n10:00:00\r\n0,4"));
    ASSERT_TRUE(ComputerStateFile::load(computers, dir.path(), now).ok());
    ASSERT_EQ(computers.count(), 1);
    EXPECT_EQ(computers.at(0).name, QStringLiteral("PC07"));
    EXPECT_EQ(computers.at(0).rateSpec(), QStringLiteral("0,4"));
    EXPECT_TRUE(computers.at(0).startStamp().isEmpty());
}

TEST(ComputerStateFile, AnEmptyListLeavesTheFileAlone)
{
    test::TempDir dir;
    writeAll(dir.filePath(QStringLiteral("CompStat.VSL")), QStringLiteral("PC01\r\n"));
    ComputerList empty;
    // Reports success, yet an empty list leaves the file's bytes exactly as they were.
    EXPECT_TRUE(ComputerStateFile::save(empty, dir.path()));
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("CompStat.VSL"))), QByteArray("PC01\r\n"));
}

TEST(ComputerStateFile, ADamagedFileIsReadRecordByRecordAndKeptAsItWas)
{
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("CompStat.VSL"));
    // Three lines of garbage after the first record would shift every
    // record after them if the file were read blindly.
    QString text = record(QStringLiteral("PC01"), QStringLiteral("46000.39583333")) +
                   QStringLiteral("garbage\r\n12,3\r\n\xff\xfe\r\n");
    for (int i = 2; i <= 259; ++i) {
        text += record(QStringLiteral("PC%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("46000.39583333"));
    }
    writeAll(path, text);
    const QByteArray damaged = readAll(path);

    ComputerList computers;
    const Result<ComputerStateFile::Restored> restored = ComputerStateFile::load(computers, dir.path(), now);
    ASSERT_TRUE(restored.ok()) << restored.error().toStdString();
    // All 259 records are restored and only the three garbage lines counted as unreadable.
    EXPECT_EQ(restored->rows, 259);
    EXPECT_EQ(restored->unreadableLines, 3);
    EXPECT_EQ(computers.sessionCount(), 259);
    EXPECT_EQ(computers.at(1).name, QStringLiteral("PC002"));
    EXPECT_EQ(computers.at(258).startStamp(), QStringLiteral("46000.39583333"));
    // The file as it was lies beside it, and the operator is told.
    EXPECT_EQ(restored->damagedCopy, path + QStringLiteral(".damaged-20261213-090507"));
    EXPECT_EQ(readAll(restored->damagedCopy), damaged);
    EXPECT_TRUE(restored->report().contains(QStringLiteral("3 行无法读取"))) << restored->report().toStdString();
    EXPECT_TRUE(restored->report().contains(QStringLiteral("259 台")));

    // Records that cannot be told from garbage are passed over, the others
    // kept: a type nobody writes, a stamp that is no day count, no name, a
    // start without its stamp.
    writeAll(path, record(QStringLiteral("PC01"), QStringLiteral("46000.5"), QStringLiteral("包月")) +
                       record(QStringLiteral("PC02"), QStringLiteral("yesterday")) +
                       record(QString(), QStringLiteral("46000.5")) + record(QStringLiteral("PC03"), QString()) +
                       idle(QStringLiteral("PC04")));
    const Result<ComputerStateFile::Restored> mixed = ComputerStateFile::load(computers, dir.path(), now);
    ASSERT_TRUE(mixed.ok());
    ASSERT_EQ(computers.count(), 1);
    EXPECT_EQ(computers.at(0).name, QStringLiteral("PC04"));
    EXPECT_EQ(mixed->unreadableLines, 26);
    // Damaged again within the same second: the first copy is kept.
    EXPECT_EQ(mixed->damagedCopy, path + QStringLiteral(".damaged-20261213-090507-2"));
    EXPECT_EQ(readAll(restored->damagedCopy), damaged);

    // A whole file reports nothing and leaves no copy.
    ASSERT_TRUE(ComputerStateFile::save(computers, dir.path()));
    const Result<ComputerStateFile::Restored> whole = ComputerStateFile::load(computers, dir.path(), now);
    ASSERT_TRUE(whole.ok());
    EXPECT_TRUE(whole->damagedCopy.isEmpty());
    EXPECT_TRUE(whole->report().isEmpty());
}

TEST(ComputerStateFile, AFileThatCannotBeReadIsMovedAsideAndNeverWrittenOver)
{
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("CompStat.VSL"));
    // Nothing can read a folder as a file (a file without read permission
    // would be read by root all the same).
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("CompStat.VSL/kept")));
    ComputerList computers;
    const Result<ComputerStateFile::Restored> restored = ComputerStateFile::load(computers, dir.path(), now);
    ASSERT_FALSE(restored.ok());
    const QString aside = path + QStringLiteral(".damaged-20261213-090507");
    // The error names where the folder was moved, and the folder goes there with its contents.
    EXPECT_TRUE(restored.error().contains(aside)) << restored.error().toStdString();
    EXPECT_TRUE(QFileInfo::exists(aside + QStringLiteral("/kept")));
    EXPECT_FALSE(QFileInfo::exists(path));
    // The next save writes a new file beside it.
    startSession(computers.add(QStringLiteral("PC01")), "普通");
    // Saving afterwards writes an ordinary file at the original path, leaving the moved folder
    // untouched.
    ASSERT_TRUE(ComputerStateFile::save(computers, dir.path()));
    EXPECT_TRUE(QFileInfo::exists(aside + QStringLiteral("/kept")));
    EXPECT_TRUE(QFileInfo(path).isFile());
}
