// The client history: what Server writes to History.net (control characters
// blanked, a rate per computer, the warning when the file grows large), the
// model that lists a file of records (incomplete last record, line ends,
// sorting in the locale's collation) and the viewer window with its "刷新",
// "打开" and "清空".
#include "common/AnsiText.h"
#include "server/members/ClientHistoryFile.h"
#include "server/records/ClientHistoryModel.h"
#include "server/records/ClientHistoryRecorder.h"
#include "server/shell/ServerMain.h"
#include "server/ui/TfrmClientHis.h"
#include "tests/fakes/TestClock.h"
#include "tests/server/ServerRecords.h"
#include "tests/support/FormControls.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTableView>

#include <gtest/gtest.h>

using namespace brenvik;
using test::click;

namespace {

// The fixed time every test starts from; records written at it carry 2026-12-13 12:00:00.
const QDateTime Noon(QDate(2026, 12, 13), QTime(12, 0));

// Each row as its three columns joined by |, so a whole model compares as one list.
QStringList rowsOf(const ClientHistoryModel& model)
{
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        rows << model.text(row, 0) + u'|' + model.text(row, 1) + u'|' + model.text(row, 2);
    }
    return rows;
}

// The messages of one logging category while it lives.
class CategoryLog
{
public:
    // A message handler is a plain function, so the category and messages live in statics: only
    // one CategoryLog may exist at a time.
    explicit CategoryLog(const char* category)
    {
        s_category = category;
        s_messages.clear();
        m_previous = qInstallMessageHandler(&CategoryLog::handle);
    }
    // Puts back whatever handler was installed before.
    ~CategoryLog() { qInstallMessageHandler(m_previous); }
    // A copy would put the previous handler back a second time.
    CategoryLog(const CategoryLog&) = delete;
    CategoryLog& operator=(const CategoryLog&) = delete;

    static const QStringList& messages() { return s_messages; }

private:
    // Only warnings of the named category are kept; no message reaches the previous handler while
    // this one is installed.
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (type == QtWarningMsg && context.category != nullptr && qstrcmp(context.category, s_category) == 0) {
            s_messages << message;
        }
    }

    QtMessageHandler m_previous = nullptr;
    static inline const char* s_category = nullptr;
    static inline QStringList s_messages;
};

class ClientHistoryRecorderTest : public ::testing::Test
{
protected:
    QString file() const { return dir.filePath(ClientHistoryFile::fileName()); }

    test::TempDir dir;
    TestClock clock{Noon};
    ClientHistoryRecorder recorder{dir.path(), clock};
};

TEST_F(ClientHistoryRecorderTest, ControlCharactersBecomeBlanksSoARecordKeepsItsThreeLines)
{
    // The event's \r\n becomes two blanks, the tab and ESC one each, and the computer's newline
    // one, so each record keeps exactly its three lines.
    EXPECT_TRUE(recorder.record(QStringLiteral("使用\r\n2026-01-01 00:00:00\r\nPC09"), QStringLiteral("PC01")).written);
    EXPECT_TRUE(recorder.record(QStringLiteral("a\tb\x1b[2Jc"), QStringLiteral("PC\n02")).written);
    EXPECT_EQ(dir.read(ClientHistoryFile::fileName()),
              AnsiText::encode(QStringLiteral("2026-12-13 12:00:00\r\n使用  2026-01-01 00:00:00  PC09\r\nPC01\r\n"
                                              "2026-12-13 12:00:00\r\na b [2Jc\r\nPC 02\r\n")));
    ClientHistoryModel model;
    ASSERT_TRUE(model.load(file()));
    EXPECT_EQ(rowsOf(model), (QStringList{QStringLiteral("2026-12-13 12:00:00|使用  2026-01-01 00:00:00  PC09|PC01"),
                                          QStringLiteral("2026-12-13 12:00:00|a b [2Jc|PC 02")}));
}

TEST_F(ClientHistoryRecorderTest, AComputerKeepsTenRecordsASecondAndTheRestIsDroppedCountedAndLogged)
{
    // Collects only the warnings of the recorder's rate-limit category.
    const CategoryLog log("brenvik.server.history.limits");
    const auto burst = [&](const QString& computer, int count) {
        int written = 0;
        for (int i = 0; i < count; ++i) {
            written += recorder.record(QStringLiteral("事件%1").arg(i), computer).written ? 1 : 0;
        }
        return written;
    };
    // 15 at one instant from PC01: 10 are written and 5 dropped.
    EXPECT_EQ(burst(QStringLiteral("PC01"), 15), 10);
    EXPECT_EQ(burst(QStringLiteral("PC02"), 3), 3) << "another computer has its own rate";
    clock.advanceMs(999);
    // 999 ms later is still within the same second, and pc01 counts as PC01, so both are dropped:
    // 7 in all.
    EXPECT_EQ(burst(QStringLiteral("pc01"), 2), 0) << "the same computer, whatever the case";
    EXPECT_EQ(recorder.dropped(QStringLiteral("PC01")), 7);
    // A single warning when dropping starts, not one for each dropped record.
    EXPECT_EQ(log.messages().size(), 1) << "one warning when the dropping starts";

    // At 1000 ms a new second starts; writing again reports the 7 dropped before as a second
    // warning.
    clock.advanceMs(1);
    EXPECT_EQ(burst(QStringLiteral("PC01"), 10), 10);
    EXPECT_EQ(recorder.dropped(), 7);
    ASSERT_EQ(log.messages().size(), 2);
    EXPECT_TRUE(log.messages().at(1).contains(QStringLiteral("7 history records dropped")))
        << log.messages().at(1).toStdString();
    // 10 + 3 + 10 records reached the file.
    EXPECT_EQ(ClientHistoryFile(file()).read().size(), 23);
}

TEST_F(ClientHistoryRecorderTest, PassingOneHundredMegabytesIsReportedOnceUntilTheFileIsEmptied)
{
    // A sparse file just under the size costs no disk.
    {
        QFile big(file());
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // 40 bytes under the limit: the first record stays below it, the second goes over.
        ASSERT_TRUE(big.resize(ClientHistoryRecorder::WarningBytes - 40));
    }
    const auto record = [&] {
        // A second between records keeps the per-second limit out of the way.
        clock.advanceMs(1000);
        return recorder.record(QStringLiteral("上机"), QStringLiteral("PC01"));
    };
    EXPECT_FALSE(record().passedWarningSize);
    const ClientHistoryRecorder::Outcome passed = record();
    EXPECT_TRUE(passed.passedWarningSize);
    EXPECT_GT(passed.fileSize, ClientHistoryRecorder::WarningBytes);
    // Reported only on crossing, not for each record after.
    EXPECT_FALSE(record().passedWarningSize);

    // Once the file is removed, the next record starts a small file, and going over the limit
    // again is reported again.
    ASSERT_TRUE(QFile::remove(file()));
    EXPECT_FALSE(record().passedWarningSize);
    ASSERT_TRUE(QFile::resize(file(), ClientHistoryRecorder::WarningBytes + 1));
    EXPECT_TRUE(record().passedWarningSize);
}

TEST(ClientHistoryCore, ALargeHistoryFileIsAProblemForTheOperator)
{
    test::ServerRecords records(Noon);
    QSignalSpy problems(&records.core, &ServerCore::problem);
    // 5 bytes over 100 MB.
    Q_EMIT records.core.network().clientHistoryLarge(QStringLiteral("/srv/History.net"), 100LL * 1024 * 1024 + 5);
    ASSERT_EQ(problems.size(), 1);
    EXPECT_EQ(problems.at(0).at(0).toString(), QStringLiteral("客户机历史记录"));
    EXPECT_TRUE(problems.at(0).at(1).toString().contains(QStringLiteral("\"/srv/History.net\"已经超过 100 MB")));
    EXPECT_FALSE(problems.at(0).at(2).toBool());
}

TEST(ClientHistoryModel, RecordsAreReadThreeLinesAtATimeWhateverTheLineEnds)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        QStringList rows;
    };
    // Every record is three lines, whichever line ends split them; a short last record fills its
    // missing lines with empty text.
    const Case cases[] = {
        {"CR LF",
         AnsiText::encode(QStringLiteral("t1\r\n上机\r\nPC01\r\nt2\r\n下机\r\nPC02\r\n")),
         {QStringLiteral("t1|上机|PC01"), QStringLiteral("t2|下机|PC02")}},
        {"LF and CR alone, no end after the last line",
         QByteArrayLiteral("t1\ne1\rPC01\nt2\r\ne2\nPC02"),
         {QStringLiteral("t1|e1|PC01"), QStringLiteral("t2|e2|PC02")}},
        {"the last record without its computer",
         QByteArrayLiteral("t1\r\ne1\r\nPC01\r\nt2\r\ne2\r\n"),
         {QStringLiteral("t1|e1|PC01"), QStringLiteral("t2|e2|")}},
        {"the last record with its time only, cut inside its line end",
         QByteArrayLiteral("t1\r\ne1\r\nPC01\r\nt2\r"),
         {QStringLiteral("t1|e1|PC01"), QStringLiteral("t2||")}},
        {"empty lines are records' lines", QByteArrayLiteral("\r\n\r\nPC01\r\n"), {QStringLiteral("||PC01")}},
        {"an empty file", QByteArray(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        ClientHistoryModel model;
        // Warning mode reports model-consistency failures as Qt warnings rather than aborting the
        // test.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
        ASSERT_TRUE(model.load(dir.write(QStringLiteral("History.net"), c.bytes)));
        EXPECT_EQ(rowsOf(model), c.rows);
        EXPECT_EQ(model.columnCount(), 3);
    }
}

TEST(ClientHistoryModel, AMissingFileIsAnEmptyListAndAnUnreadableOneSaysSo)
{
    test::TempDir dir;
    ClientHistoryModel model;
    ASSERT_TRUE(model.load(dir.write(QStringLiteral("History.net"), "t\r\ne\r\nPC01\r\n")));
    EXPECT_EQ(model.rowCount(), 1);
    // A missing file loads as success with no rows.
    EXPECT_TRUE(model.load(dir.filePath(QStringLiteral("none.net"))));
    EXPECT_EQ(model.rowCount(), 0);

    ASSERT_TRUE(model.load(dir.filePath(QStringLiteral("History.net"))));
    // A folder fails to load, and the rows loaded before are dropped.
    EXPECT_FALSE(model.load(dir.path())) << "a folder cannot be read as a file";
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(ClientHistoryModel, AColumnSortsByTheLocalesCollationKeepingFileOrderAmongEqualTexts)
{
    test::TempDir dir;
    const QString path = dir.write(
        QStringLiteral("History.net"),
        AnsiText::encode(QStringLiteral("3\r\n张三上机\r\nPC10\r\n1\r\nbeta\r\npc2\r\n2\r\nAlpha\r\nPC2\r\n"
                                        "4\r\n李四上机\r\nPC10\r\n5\r\nalpha\r\nPC01\r\n6\r\nBeta\r\nPC10\r\n")));
    ClientHistoryModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    // Sorting follows this locale's collation, so Chinese sorts by its reading.
    model.setLocale(QLocale(QLocale::Chinese, QLocale::China));
    ASSERT_TRUE(model.load(path));

    struct Case
    {
        int column;
        QStringList order; // the first column of the rows
    };
    // Each sort starts from file order, not from the sort before: the PC10 rows come as 3, 4, 6
    // although the Event sort had put 4 before 3.
    const Case cases[] = {
        // Chinese first and by its reading (li before zhang), not by its
        // code points; then the letters, each before its capital.
        {ClientHistoryModel::Event,
         {QStringLiteral("4"), QStringLiteral("3"), QStringLiteral("5"), QStringLiteral("2"), QStringLiteral("1"),
          QStringLiteral("6")}},
        // Texts, not numbers: PC01 < PC10 < pc2 < PC2; equal texts in file order.
        {ClientHistoryModel::Computer,
         {QStringLiteral("5"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("6"), QStringLiteral("1"),
          QStringLiteral("2")}},
        {ClientHistoryModel::Received,
         {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"),
          QStringLiteral("6")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        model.sort(c.column);
        QStringList order;
        for (int row = 0; row < model.rowCount(); ++row) {
            order << model.text(row, ClientHistoryModel::Received);
        }
        EXPECT_EQ(order, c.order);
    }
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("事件发生时间"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("事件"));
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("计算机"));
}

class TfrmClientHisTest : public ::testing::Test
{
protected:
    TfrmClientHisTest()
    {
        // Two records in Server's own History.net, which the window lists only after a refresh.
        ClientHistoryFile own(ownFile());
        own.append(Noon, QStringLiteral("上机"), QStringLiteral("PC02"));
        own.append(Noon.addSecs(60), QStringLiteral("下机"), QStringLiteral("PC01"));
    }

    ~TfrmClientHisTest() override
    {
        // Any problem reported through the fake dialogs fails the test.
        EXPECT_TRUE(records.dialogs.problems().isEmpty()) << records.dialogs.problems().join(u'\n').toStdString();
    }

    QString ownFile() const { return records.dir.filePath(QStringLiteral("History.net")); }

    test::ServerRecords records{Noon};
    TfrmClientHis window{records.core, records.dialogs};
};

TEST_F(TfrmClientHisTest, RefreshListsServersOwnFileAndOpenListsAnother)
{
    EXPECT_EQ(window.windowTitle(), QStringLiteral("客户机历史记录查看器"));
    EXPECT_EQ(test::text(&window, "lblNote"),
              QStringLiteral("提示：需要在客户机选择了将历史记录保存到服务器选项以后才能在这里看到数据。"));
    EXPECT_EQ(window.currentFile(), ownFile());
    EXPECT_EQ(window.model().rowCount(), 0) << "empty until refreshed";

    click(&window, "btnRefresh");
    EXPECT_EQ(rowsOf(window.model()), (QStringList{QStringLiteral("2026-12-13 12:00:00|上机|PC02"),
                                                   QStringLiteral("2026-12-13 12:01:00|下机|PC01")}));

    // A heading click sorts by that column.
    window.show();
    QHeaderView* header = test::child<QTableView>(&window, "lvHistory")->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(ClientHistoryModel::Computer) + 5, header->height() / 2));
    EXPECT_EQ(window.model().text(0, ClientHistoryModel::Computer), QStringLiteral("PC01"));

    const QString backup =
        records.dir.write(QStringLiteral("backup/old.cbk"),
                          AnsiText::encode(QStringLiteral("2026-01-01 08:00:00\r\n旧记录\r\nPC09\r\n")));
    // The open dialog is cancelled, so the window keeps its file and rows.
    records.dialogs.cancelNextInput();
    click(&window, "FlatSpeedButton1");
    EXPECT_EQ(window.currentFile(), ownFile()) << "cancelled: nothing changes";
    EXPECT_EQ(window.model().rowCount(), 2);

    // The open dialog answers with the backup's path.
    records.dialogs.answerText(backup);
    click(&window, "FlatSpeedButton1");
    const FakeDialogs::ShownBox box = *records.dialogs.lastShown();
    EXPECT_EQ(box.title, QStringLiteral("打开"));
    EXPECT_EQ(box.defaultText, records.dir.path()) << "it opens in Server's data folder";
    EXPECT_EQ(window.currentFile(), backup);
    EXPECT_EQ(rowsOf(window.model()), QStringList{QStringLiteral("2026-01-01 08:00:00|旧记录|PC09")});
}

TEST_F(TfrmClientHisTest, ClearDeletesServersOwnFileOnlyAfterTheQuestion)
{
    const QString other =
        records.dir.write(QStringLiteral("other.net"), AnsiText::encode(QStringLiteral("t\r\n上机\r\nPC05\r\n")));
    records.dialogs.answerText(other);
    click(&window, "FlatSpeedButton1");
    ASSERT_EQ(window.model().rowCount(), 1);

    // Answering No leaves both the list and Server's file as they are.
    records.dialogs.answerMessage(Dialogs::Button::No);
    click(&window, "c");
    const FakeDialogs::ShownBox asked = *records.dialogs.lastShown();
    EXPECT_EQ(asked.text, QStringLiteral("是否真要清空数据？如果这样做，所有的数据将不复存在．"));
    EXPECT_EQ(asked.title, QStringLiteral("Tessu问问你"));
    EXPECT_EQ(asked.buttons, Dialogs::Buttons::YesNo);
    EXPECT_EQ(window.model().rowCount(), 1);
    EXPECT_TRUE(QFile::exists(ownFile()));

    records.dialogs.answerMessage(Dialogs::Button::Yes);
    // Yes empties the list and deletes Server's own file, even though another file is shown.
    click(&window, "c");
    EXPECT_EQ(window.model().rowCount(), 0);
    EXPECT_FALSE(QFile::exists(ownFile()));
    EXPECT_TRUE(QFile::exists(other)) << "the opened file is not Server's own";
}

} // namespace
