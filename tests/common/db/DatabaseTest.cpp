/*
 * Tests the Database and Query wrappers over Qt SQL as one parameterised suite, instantiated for
 * each data source the test run provides and skipped for those it lacks. Each case opens a
 * Database from the source's settings and empties every schema table. It then drives a Query
 * through setText and bind calls, followed by execute for writes, or open or openForward for
 * reads. Results are read with atEnd, next, recordCount and typed accessors by column name or
 * index, and failures are expected as EDataSourceError. Tests outside the suite cover
 * ValueBinding's date text, SQLite file modes, sources that cannot be opened, and
 * DataSourceSettings kept in the registry or read from a connection string.
 */
#include "common/db/Database.h"

#include "common/Clock.h"
#include "common/Registry.h"
#include "common/db/EDataSourceError.h"
#include "common/db/EventLog.h"
#include "common/db/Schema.h"
#include "common/db/ValueBinding.h"
#include "tests/common/db/TestDataSources.h"
#include "tests/fakes/TestClock.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QSqlQuery>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace brenvik;

namespace {

// The same statements on every engine the run offers.
class DatabaseTest : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        // No value comes back when the run was not set up with the named engine.
        const std::optional<test::TestDataSource> found = test::testDataSource(dir.path(), GetParam());
        if (!found) {
            // Skipping in SetUp marks the case as skipped, and its body does not run.
            GTEST_SKIP() << "this run has no data source " << GetParam() << " (see scripts/with-test-databases)";
        }
        source = *found;
        db = std::make_unique<Database>(source.settings);
        // If open throws here, SetUp fails and the test body does not run.
        db->open();
        // The server-side data sources outlive a test: start from empty tables.
        QSqlDatabase connection = db->connection();
        // Rows are deleted rather than tables dropped, so the schema stays and every case starts
        // empty, even on a server database reused between runs.
        for (const QString& table : Schema::tableNames()) {
            QSqlQuery(connection).exec(QStringLiteral("DELETE FROM ") + table);
        }
    }

    // Inserts one uselog row. A non-empty card fills the card column and switches the payment-mode
    // text, and exactly one affected row is expected.
    void insertSession(const QDateTime& start, const QDateTime& end, Money due, Money paid, const QString& computer,
                       const QString& card = QString())
    {
        // The helper sets the statement text and every binding before executing, so it does not
        // depend on what the query held before.
        Query& q = db->query();
        q.setText(QStringLiteral(
            "INSERT INTO uselog(Time1,time2,yingshou,shishou,huiyuanka,jisuanji,fujia,smode,smemo,jingban) "
            "VALUES(:a,:b,:c,:d,:e,:f,:g,:h,:i,:j)"));
        q.bindDateTime(QStringLiteral(":a"), start);
        q.bindDateTime(QStringLiteral(":b"), end);
        q.bindMoney(QStringLiteral(":c"), due);
        q.bindMoney(QStringLiteral(":d"), paid);
        q.bindText(QStringLiteral(":e"), card);
        q.bindText(QStringLiteral(":f"), computer);
        q.bindMoney(QStringLiteral(":g"), Money());
        q.bindText(QStringLiteral(":h"), card.isEmpty() ? QStringLiteral("现金") : QStringLiteral("刷卡"));
        q.bindText(QStringLiteral(":i"), QString());
        q.bindText(QStringLiteral(":j"), QStringLiteral("张三"));
        // execute returns the number of rows the statement affected.
        EXPECT_EQ(q.execute(), 1);
    }

    // Inserts one userlist row with fixed fields except the card and balance. A refused insert,
    // such as a duplicate card, surfaces only as the exception execute throws.
    void addCard(const QString& card, Money remain)
    {
        Query& q = db->query();
        q.setText(QStringLiteral(
            "INSERT INTO userlist(UserName,AccountDate,CardId,remain,password,status,tmemo,zhekou,jishi,vail,jingban) "
            "VALUES(:a,:b,:c,:d,:e,:f,:g,:h,:i,:j,:a1)"));
        q.bindText(QStringLiteral(":a"), QStringLiteral("李四"));
        q.bindDateTime(QStringLiteral(":b"), QDateTime(QDate(2026, 1, 2), QTime(0, 0)));
        q.bindText(QStringLiteral(":c"), card);
        q.bindMoney(QStringLiteral(":d"), remain);
        q.bindText(QStringLiteral(":e"), QString());
        q.bindText(QStringLiteral(":f"), QStringLiteral("正常"));
        q.bindText(QStringLiteral(":g"), QStringLiteral(" "));
        q.bindInteger(QStringLiteral(":h"), 100);
        q.bindInteger(QStringLiteral(":i"), 0);
        q.bindDateTime(QStringLiteral(":j"), QDateTime(QDate(2027, 1, 1), QTime(0, 0)));
        q.bindText(QStringLiteral(":a1"), QStringLiteral("张三"));
        q.execute();
    }

    // The Database is a parameter so the balance can be read through a connection other than the
    // fixture's.
    Money remainOf(Database& database, const QString& card)
    {
        Query& q = database.query();
        q.setText(QStringLiteral("SELECT remain FROM userlist WHERE CardId=:a"));
        q.bindText(QStringLiteral(":a"), card);
        q.open();
        // When no row is found the result is Money::fromCount(-1), which differs from a real zero
        // balance.
        return q.atEnd() ? Money::fromCount(-1) : q.asMoney(QStringLiteral("remain"));
    }

    test::TempDir dir;
    test::TestDataSource source;
    std::unique_ptr<Database> db;
};

} // namespace

TEST_P(DatabaseTest, MoneyRoundTripsExactly)
{
    // The amounts are one smallest unit, a fraction, a negative, a large value with four decimals,
    // zero, and 0.3, which has no exact binary form.
    const Money amounts[] = {Money::fromCount(1),
                             *Money::parse(QStringLiteral("6.5")),
                             Money::fromYuan(-5),
                             *Money::parse(QStringLiteral("99999999999.9999")),
                             Money(),
                             *Money::parse(QStringLiteral("0.3"))};
    for (const Money amount : amounts) {
        Query& q = db->query();
        q.setText(QStringLiteral("INSERT INTO Sales(Time1,jingban,huowu,danjia,shuliang) VALUES(:a,:b,:c,:d,:e)"));
        q.bindDateTime(QStringLiteral(":a"), QDateTime(QDate(2026, 6, 1), QTime(10, 0)));
        q.bindText(QStringLiteral(":b"), QStringLiteral("张三"));
        // Each amount's own text goes into huowu, so every row can check its money column against
        // it whatever the order rows come back in.
        q.bindText(QStringLiteral(":c"), amount.toString());
        q.bindMoney(QStringLiteral(":d"), amount);
        // 1.5 is exact in binary, so the float column is expected to read back as "1.5".
        q.bindFloat(QStringLiteral(":e"), 1.5);
        q.execute();
    }
    Query& q = db->query();
    q.setText(QStringLiteral("SELECT huowu, danjia, shuliang FROM Sales"));
    q.open();
    // After open, recordCount reports all six rows.
    EXPECT_EQ(q.recordCount(), 6);
    int seen = 0;
    for (; !q.atEnd(); q.next(), ++seen) {
        EXPECT_EQ(q.asMoney(QStringLiteral("danjia")).toString(), q.asText(QStringLiteral("huowu")))
            << source.label.toStdString();
        // Read as text, the money column gives the same string as Money::toString.
        EXPECT_EQ(q.asText(QStringLiteral("danjia")), q.asText(QStringLiteral("huowu")));
        EXPECT_EQ(q.asText(QStringLiteral("shuliang")), QStringLiteral("1.5"));
    }
    EXPECT_EQ(seen, 6);
    // Sums of amounts that are not binary fractions come out exact.
    q.setText(QStringLiteral("SELECT SUM(danjia) FROM Sales WHERE huowu IN ('0.3', '6.5', '0.0001')"));
    q.open();
    // asMoney also accepts a column index.
    EXPECT_EQ(q.asMoney(0).toString(), QStringLiteral("6.8001"));
}

TEST_P(DatabaseTest, PeriodsAreInclusiveAndCrossMidnight)
{
    // The three sessions end at midnight opening the day, half a second before the day's end, and
    // half an hour into the next day.
    const QDate day(2026, 6, 1);
    insertSession(QDateTime(day.addDays(-1), QTime(23, 30)), QDateTime(day, QTime(0, 0, 0)), Money::fromYuan(2),
                  Money::fromYuan(2), QStringLiteral("PC01"));
    insertSession(QDateTime(day, QTime(22, 0)), QDateTime(day, QTime(23, 59, 59, 500)), Money::fromYuan(4),
                  Money::fromYuan(4), QStringLiteral("PC02"));
    insertSession(QDateTime(day, QTime(23, 0)), QDateTime(day.addDays(1), QTime(0, 30)), Money::fromYuan(8),
                  Money::fromYuan(8), QStringLiteral("PC03"));

    // period builds the two bounds from separate date and time parts. The expected result needs
    // the session ending at 23:59:59.500 to fall within an end time of 23:59:59.
    const auto [start, end] = ValueBinding::period(day, QTime(0, 0), day, QTime(23, 59, 59));
    Query& q = db->query();
    // Filtering on time2 counts a session on the day it ends. PC01, ending at 00:00:00, is in, and
    // PC03, starting in the day but ending the next, is out.
    q.setText(QStringLiteral("SELECT jisuanji, Time1, time2 FROM uselog WHERE time2>=:a AND time2<=:b ORDER BY time2"));
    q.bindDateTime(QStringLiteral(":a"), start);
    q.bindDateTime(QStringLiteral(":b"), end);
    q.open();
    QStringList computers;
    for (; !q.atEnd(); q.next()) {
        computers << q.asText(QStringLiteral("jisuanji"));
    }
    EXPECT_EQ(computers, (QStringList{QStringLiteral("PC01"), QStringLiteral("PC02")})) << source.label.toStdString();

    q.setText(QStringLiteral("SELECT Time1, time2 FROM uselog WHERE jisuanji=:a"));
    q.bindText(QStringLiteral(":a"), QStringLiteral("PC03"));
    q.open();
    EXPECT_EQ(q.asDateTime(QStringLiteral("Time1")), QDateTime(day, QTime(23, 0)));
    EXPECT_EQ(q.asDateTime(QStringLiteral("time2")), QDateTime(day.addDays(1), QTime(0, 30)));
    // Read as text, a date-time column comes back as yyyy-MM-dd HH:mm:ss.
    EXPECT_EQ(q.asText(QStringLiteral("time2")), QStringLiteral("2026-06-02 00:30:00"));

    // As date and time text: midnight keeps its time, a fraction of a second goes.
    q.setText(QStringLiteral("SELECT Time1, time2 FROM uselog ORDER BY time2"));
    q.open();
    QStringList texts;
    for (; !q.atEnd(); q.next()) {
        // asDateTimeText accepts either the column index, 0 for Time1 here, or the column name.
        texts << q.asDateTimeText(0) + QStringLiteral(" / ") + q.asDateTimeText(QStringLiteral("time2"));
    }
    EXPECT_EQ(texts, (QStringList{QStringLiteral("2026-05-31 23:30:00 / 2026-06-01 00:00:00"),
                                  QStringLiteral("2026-06-01 22:00:00 / 2026-06-01 23:59:59"),
                                  QStringLiteral("2026-06-01 23:00:00 / 2026-06-02 00:30:00")}))
        << source.label.toStdString();
}

TEST(ValueBinding, StoredDateTimesAsText)
{
    struct Case
    {
        QVariant stored;
        const char* expected;
    };
    // The cases show the fractional second is dropped and a T separator accepted. A bare date gets
    // midnight and a missing seconds field becomes :00. An impossible date, a non-date and a null
    // QString all give empty text.
    const Case cases[] = {
        {QStringLiteral("2026-06-01 23:59:59.500"), "2026-06-01 23:59:59"},
        {QStringLiteral("2026-06-01 08:05:00"), "2026-06-01 08:05:00"},
        {QStringLiteral("2026-06-01T08:05:00"), "2026-06-01 08:05:00"},
        {QStringLiteral("2026-06-01"), "2026-06-01 00:00:00"},
        {QStringLiteral("2026-06-01 08:05"), "2026-06-01 08:05:00"}, // read by the general parser
        {QDateTime(QDate(2026, 6, 1), QTime(8, 5, 7, 250)), "2026-06-01 08:05:07"},
        {QStringLiteral("2026-02-30 08:05:00"), ""},
        {QStringLiteral("gestern"), ""},
        {QVariant(QMetaType::fromType<QString>()), ""},
    };
    for (const Case& c : cases) {
        // Each failure is labelled with the stored value that caused it.
        SCOPED_TRACE(c.stored.toString().toStdString());
        EXPECT_EQ(ValueBinding::dateTimeText(c.stored), QString::fromUtf8(c.expected));
    }
}

TEST_P(DatabaseTest, AResultReadOnceIsWalkedFirstToLastAndCounted)
{
    const QDateTime evening(QDate(2026, 6, 1), QTime(19, 0));
    for (const char* computer : {"PC02", "PC01", "PC03"}) {
        insertSession(evening, evening.addSecs(3600), Money::fromYuan(3), Money::fromYuan(3),
                      QString::fromUtf8(computer));
    }
    Query& q = db->query();
    q.setText(QStringLiteral("SELECT jisuanji FROM uselog ORDER BY jisuanji"));
    // openForward reads the result only forwards. The next call straight after it skips PC01,
    // which is why the walk below sees only PC02 and PC03.
    q.openForward();
    q.next();
    // After stepping past a row, recordCount still reports all three rows.
    EXPECT_EQ(q.recordCount(), 3);
    QStringList computers;
    for (; !q.atEnd(); q.next()) {
        computers << q.asText(0);
    }
    EXPECT_EQ(computers, (QStringList{QStringLiteral("PC02"), QStringLiteral("PC03")})) << source.label.toStdString();
    // The same statement opened to be walked back is prepared anew.
    q.open();
    EXPECT_EQ(q.recordCount(), 3);
    EXPECT_EQ(q.asText(0), QStringLiteral("PC01"));
}

TEST_P(DatabaseTest, TextsTravelAsTheyAre)
{
    // The card numbers are a single quote, a string shaped like injected SQL, the LIKE wildcards %
    // and _, and two spellings that differ only in case.
    const QStringList cards = {QStringLiteral("O'Brien"), QStringLiteral("会员卡'; DROP TABLE userlist; --"),
                               QStringLiteral("50%_off"), QStringLiteral("abc"), QStringLiteral("ABC")};
    for (const QString& card : cards) {
        addCard(card, Money::fromYuan(10));
    }
    for (const QString& card : cards) {
        Query& q = db->query();
        q.setText(QStringLiteral("SELECT CardId, UserName FROM userlist WHERE CardId=:a"));
        q.bindText(QStringLiteral(":a"), card);
        q.open();
        // Exactly one row for "abc" and one for "ABC" means the comparison tells case apart on
        // every engine.
        ASSERT_EQ(q.recordCount(), 1) << card.toStdString() << " on " << source.label.toStdString();
        // The column is named CardId in the SELECT but read as "cardid", so the name lookup
        // ignores case.
        EXPECT_EQ(q.asText(QStringLiteral("cardid")), card);
        EXPECT_EQ(q.asText(QStringLiteral("UserName")), QStringLiteral("李四"));
    }
    // A filter typed with % and _ matches them literally.
    Query& q = db->query();
    q.setText(QStringLiteral("SELECT CardId FROM userlist WHERE CardId LIKE :a ESCAPE '!'"));
    // containsPattern is expected to escape % and _ with the '!' that the ESCAPE clause names, and
    // to match the text anywhere in the value.
    q.bindText(QStringLiteral(":a"), ValueBinding::containsPattern(QStringLiteral("0%_")));
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.asText(0), QStringLiteral("50%_off"));
    // A card number that exists already is refused.
    EXPECT_THROW(addCard(QStringLiteral("abc"), Money()), EDataSourceError);
}

TEST_P(DatabaseTest, AggregatesOfAnEmptyTableAreOneRowOfEmptySums)
{
    Query& q = db->query();
    // The lower bound lies after the upper bound, so no row can match whatever the table holds.
    q.setText(QStringLiteral("SELECT COUNT(*), SUM(yingshou), SUM(shishou) FROM uselog WHERE time2>=:a AND time2<=:b"));
    q.bindDateTime(QStringLiteral(":a"), QDateTime(QDate(2026, 6, 2), QTime(0, 0)));
    q.bindDateTime(QStringLiteral(":b"), QDateTime(QDate(2026, 6, 1), QTime(0, 0)));
    q.open();
    // An aggregate without GROUP BY still gives one row, even when it counts nothing.
    ASSERT_FALSE(q.atEnd());
    EXPECT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.asInteger(0), 0);
    // SUM over no rows is NULL. Either a null or empty text is accepted, but asText must read it
    // as empty and asMoney as zero.
    EXPECT_TRUE(q.isNull(1) || q.asText(1).isEmpty());
    EXPECT_EQ(q.asText(1), QString());
    EXPECT_EQ(q.asMoney(2), Money());
    q.next();
    EXPECT_TRUE(q.atEnd());
}

TEST_P(DatabaseTest, TopUpsFromTwoConnectionsBothCount)
{
    addCard(QStringLiteral("8001"), Money::fromYuan(0));
    std::atomic<int> failures{0};
    // Each thread opens its own connection under a distinct name, since a Qt SQL connection may be
    // used only in the thread that created it.
    const auto topUps = [&](int id) {
        try {
            Database other(source.settings, QStringLiteral("topup%1").arg(id));
            other.open();
            // Two threads each add 0.5 twenty-five times: 2 × 25 × 0.5 = 25, so a lost update
            // would leave the balance below 25.
            for (int i = 0; i < 25; ++i) {
                Query& q = other.query();
                q.setText(QStringLiteral("UPDATE userlist SET remain=remain+:a WHERE CardId=:b"));
                q.bindMoney(QStringLiteral(":a"), *Money::parse(QStringLiteral("0.5")));
                q.bindText(QStringLiteral(":b"), QStringLiteral("8001"));
                q.execute();
            }
        } catch (const EDataSourceError& error) {
            // Errors are counted in an atomic, because the main thread checks the count only after
            // both threads finish.
            ++failures;
            ADD_FAILURE() << error.what();
        }
    };
    QThread* first = QThread::create(topUps, 1);
    QThread* second = QThread::create(topUps, 2);
    // Both threads are started before either is waited for, so their updates can overlap.
    first->start();
    second->start();
    first->wait();
    second->wait();
    delete first;
    delete second;
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(remainOf(*db, QStringLiteral("8001")), Money::fromYuan(25));
}

TEST_P(DatabaseTest, ATransactionCutShortWritesNothing)
{
    addCard(QStringLiteral("9001"), Money::fromYuan(10));
    // transaction runs the lambda as one unit. The insert into a missing table throws, and the
    // exception leaves the transaction with the earlier insert and balance change undone.
    EXPECT_THROW(db->transaction([&] {
        insertSession(QDateTime(QDate(2026, 6, 1), QTime(9, 0)), QDateTime(QDate(2026, 6, 1), QTime(10, 0)),
                      Money::fromYuan(4), Money::fromYuan(4), QStringLiteral("PC01"), QStringLiteral("9001"));
        Query& q = db->query();
        q.setText(QStringLiteral("UPDATE userlist SET remain=remain-:a WHERE CardId=:b"));
        q.bindMoney(QStringLiteral(":a"), Money::fromYuan(4));
        q.bindText(QStringLiteral(":b"), QStringLiteral("9001"));
        q.execute();
        q.setText(QStringLiteral("INSERT INTO nosuchtable(x) VALUES(1)"));
        q.execute();
    }),
                 EDataSourceError);
    // The balance is still 10, and the next check finds no uselog row.
    EXPECT_EQ(remainOf(*db, QStringLiteral("9001")), Money::fromYuan(10));
    Query& q = db->query();
    q.setText(QStringLiteral("SELECT COUNT(*) FROM uselog"));
    q.open();
    EXPECT_EQ(q.asInteger(0), 0);

    // And a unit that succeeds keeps everything.
    db->transaction([&] {
        insertSession(QDateTime(QDate(2026, 6, 1), QTime(9, 0)), QDateTime(QDate(2026, 6, 1), QTime(10, 0)),
                      Money::fromYuan(4), Money::fromYuan(4), QStringLiteral("PC01"), QStringLiteral("9001"));
    });
    q.setText(QStringLiteral("SELECT COUNT(*) FROM uselog"));
    q.open();
    // The second transaction finishes without an exception, so its single row stays.
    EXPECT_EQ(q.asInteger(0), 1);
}

TEST_P(DatabaseTest, TheEventLogGetsOneRowPerEvent)
{
    // A fixed clock lets the stored shijian be compared exactly with clock.now().
    TestClock clock(QDateTime(QDate(2026, 6, 1), QTime(9, 30, 15)));
    WriteEventLog(*db, QStringLiteral("张三"), clock, QStringLiteral("用户登陆"), QStringLiteral("成功"), Money());
    WriteEventLog(*db, QStringLiteral("张三"), clock, QStringLiteral("会员充值"), QStringLiteral("8001"),
                  *Money::parse(QStringLiteral("50.5")));
    Query& q = db->query();
    // Ordering by jine puts the zero-amount login first.
    q.setText(QStringLiteral("SELECT event, jingban, shijian, jine, beizhu FROM eveLog ORDER BY jine"));
    q.open();
    ASSERT_EQ(q.recordCount(), 2);
    EXPECT_EQ(q.asText(QStringLiteral("event")), QStringLiteral("用户登陆"));
    // A zero amount reads back as "0" and 50.5 as "50.5", with no trailing zeros.
    EXPECT_EQ(q.asText(QStringLiteral("jine")), QStringLiteral("0"));
    EXPECT_EQ(q.asDateTime(QStringLiteral("shijian")), clock.now());
    q.next();
    EXPECT_EQ(q.asText(QStringLiteral("beizhu")), QStringLiteral("8001"));
    EXPECT_EQ(q.asText(QStringLiteral("jine")), QStringLiteral("50.5"));
}

TEST_P(DatabaseTest, AFailedStatementRaisesAndTheConnectionGoesOn)
{
    // One query runs a failing statement and then a good one, showing that a failure leaves the
    // query and the connection usable.
    Query& q = db->query();
    EXPECT_THROW(
        {
            q.setText(QStringLiteral("SELECT nosuchcolumn FROM uselog"));
            q.open();
        },
        EDataSourceError);
    q.setText(QStringLiteral("SELECT COUNT(*) FROM userlist"));
    q.open();
    EXPECT_EQ(q.asInteger(0), 0);
    // Reading a column the result does not have also throws.
    EXPECT_THROW(q.asText(QStringLiteral("nosuch")), EDataSourceError);
}

// allTestDataSources lists the sources to try, and testDataSourceName names each instantiated
// case.
INSTANTIATE_TEST_SUITE_P(Engines, DatabaseTest, test::allTestDataSources(), test::testDataSourceName);

TEST(SqliteFiles, TheDatabaseAndItsJournalsAreTheOwnersOnly)
{
    // Returns the file's permission and mode bits, or -1 when stat fails, as for a missing file.
    const auto mode = [](const QString& path) {
        struct stat status
        {};
        return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? static_cast<int>(status.st_mode & 07777)
                                                                         : -1;
    };
    test::TempDir dir;
    DataSourceSettings settings;
    settings.sqliteFile = dir.filePath(QStringLiteral("brenvik.db"));
    // The files SQLite adds beside the database in write-ahead mode.
    const QString wal = settings.sqliteFile + QStringLiteral("-wal");
    const QString shm = settings.sqliteFile + QStringLiteral("-shm");
    {
        // A new database: made private before SQLite writes a byte, and the
        // files SQLite adds take its mode.
        Database database(settings, QStringLiteral("modes"));
        database.open();
        // Writing inside a transaction makes SQLite create its side files, so their modes can be
        // checked.
        database.transaction([&] {
            WriteEventLog(database, QStringLiteral("张三"), SystemClock(), QStringLiteral("x"), QStringLiteral("成功"),
                          Money());
        });
        for (const QString& file : {settings.sqliteFile, wal, shm}) {
            EXPECT_EQ(mode(file), 0600) << file.toStdString();
        }
    }
    // Files from before that others could read are tightened at the next
    // opening, a leftover (empty) rollback journal too.
    const QString journal = dir.write(QStringLiteral("brenvik.db-journal"), QByteArray());
    // The modes are loosened to 0644, including on the empty leftover journal, so the reopen must
    // tighten them.
    for (const QString& file : {settings.sqliteFile, wal, shm, journal}) {
        ::chmod(QFile::encodeName(file).constData(), 0644);
    }
    Database reopened(settings, QStringLiteral("modes"));
    reopened.open();
    for (const QString& file : {settings.sqliteFile, wal, shm, journal}) {
        if (QFile::exists(file)) { // SQLite may have removed a journal
            EXPECT_EQ(mode(file), 0600) << file.toStdString();
        }
    }
    // The main file must exist and be private after the reopen.
    EXPECT_EQ(mode(settings.sqliteFile), 0600);
}

TEST(DataSourceFaults, UnreachableSourcesRaiseTheDriversMessage)
{
    test::TempDir dir;
    struct Case
    {
        const char* label;
        DataSourceSettings settings;
    };
    // The four settings each fail in a different way: a missing folder, a file that is not a
    // database, a closed server port and an unknown data source name.
    DataSourceSettings missingFolder;
    missingFolder.sqliteFile = dir.filePath(QStringLiteral("no/such/folder/brenvik.db"));
    DataSourceSettings notADatabase;
    notADatabase.sqliteFile = dir.write(QStringLiteral("junk.db"), QByteArray(4096, 'x'));
    DataSourceSettings serverDown;
    serverDown.engine = DataSourceSettings::Engine::PostgreSQL;
    // Port 1 is used so that nothing answers there.
    serverDown.port = 1; // nothing listens there
    DataSourceSettings noSuchDsn;
    noSuchDsn.engine = DataSourceSettings::Engine::ODBC;
    noSuchDsn.dataSourceName = QStringLiteral("no-such-data-source");
    const Case cases[] = {{"missing folder", missingFolder},
                          {"not a database", notADatabase},
                          {"server down", serverDown},
                          {"no such DSN", noSuchDsn}};
    for (const Case& c : cases) {
        Database database(c.settings, QStringLiteral("fault"));
        try {
            database.open();
            ADD_FAILURE() << c.label << ": opened";
        } catch (const EDataSourceError& error) {
            // The error carries the driver's message, and the database stays closed.
            EXPECT_FALSE(error.diagnostics().isEmpty()) << c.label;
            EXPECT_FALSE(database.isOpen());
        }
        // Asking an unopened database for a query throws as well.
        EXPECT_THROW(database.query(), EDataSourceError) << c.label;
    }
}

TEST(DataSourceSettings, StoredScrambledAndReadBack)
{
    test::TempDir dir;
    Registry registry(dir.filePath(QStringLiteral("registry.ini")));
    // With nothing stored, load gives the defaults, with the SQLite file placed in the given
    // folder.
    DataSourceSettings defaults = DataSourceSettings::load(registry, dir.path());
    EXPECT_EQ(defaults.engine, DataSourceSettings::Engine::SQLite);
    EXPECT_EQ(defaults.sqliteFile, dir.filePath(QStringLiteral("brenvik.db")));
    EXPECT_EQ(defaults.dataSourceName, QStringLiteral("vexaria"));
    EXPECT_EQ(defaults.odbcPassword, QStringLiteral("kerny"));

    DataSourceSettings changed = defaults;
    changed.engine = DataSourceSettings::Engine::PostgreSQL;
    changed.password = QStringLiteral("s3cret'");
    // save takes a clock because the password is scrambled with it on the way out, and the next
    // check finds no plain password in the file.
    ASSERT_TRUE(changed.save(registry, TestClock()));
    EXPECT_FALSE(QString::fromUtf8(dir.read(QStringLiteral("registry.ini"))).contains(QStringLiteral("s3cret")));
    const DataSourceSettings loaded =
        DataSourceSettings::load(Registry(dir.filePath(QStringLiteral("registry.ini"))), dir.path());
    EXPECT_EQ(loaded.engine, DataSourceSettings::Engine::PostgreSQL);
    EXPECT_EQ(loaded.password, QStringLiteral("s3cret'"));
    // Fields that were not changed keep their defaults through the round trip.
    EXPECT_EQ(loaded.odbcPassword, QStringLiteral("kerny"));
}

TEST(DataSourceSettings, ReadsALibpqConnectionString)
{
    struct Case
    {
        QString text;
        QString host;
        int port;
        QString user;
        QString database;
        QString password;
    };
    // The cases use extra spaces around '=', single-quoted values containing spaces, and backslash
    // escapes of a quote and a space.
    const Case cases[] = {
        {QStringLiteral("host=10.0.0.5  port = 6543 user=cafe dbname='my db' password='it\\'s'"),
         QStringLiteral("10.0.0.5"), 6543, QStringLiteral("cafe"), QStringLiteral("my db"), QStringLiteral("it's")},
        {QStringLiteral("host=127.0.0.1 port=5433  user=brenvik dbname='brenvik test' password=a\\ b"),
         QStringLiteral("127.0.0.1"), 5433, QStringLiteral("brenvik"), QStringLiteral("brenvik test"),
         QStringLiteral("a b")},
    };
    for (const Case& c : cases) {
        const DataSourceSettings settings = DataSourceSettings::fromConnectionString(c.text);
        // A connection string always selects PostgreSQL in these cases, and each listed field
        // comes back unquoted and unescaped.
        EXPECT_EQ(settings.engine, DataSourceSettings::Engine::PostgreSQL);
        EXPECT_EQ(settings.host, c.host);
        EXPECT_EQ(settings.port, c.port);
        EXPECT_EQ(settings.user, c.user);
        EXPECT_EQ(settings.database, c.database);
        EXPECT_EQ(settings.password, c.password);
    }
}
