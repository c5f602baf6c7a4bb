/*
 * Tests the per-computer bills and the shared price list against real files in a temporary folder,
 * then the recording of bills as sales rows. A bill is a run of four-line items (name, price,
 * quantity, total), encoded as AnsiText encodes. AttachTotal adds up every total, and
 * TransferredTotal adds up only the items that carry the {F} moved-fee mark. The price list is
 * name and price line pairs in Attach.lst. RecordSalesTest adds an SQLite Database and a fixed
 * TestClock, so the row times and the rollback after a failing insert can be checked exactly.
 */
#include "common/AnsiText.h"
#include "common/Clock.h"
#include "common/db/Database.h"
#include "common/db/EDataSourceError.h"
#include "server/charges/AttachBill.h"
#include "server/charges/AttachItems.h"
#include "tests/fakes/TestClock.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QSqlQuery>

#include <gtest/gtest.h>
#include <optional>

using namespace brenvik;

namespace {

// Turns the UTF-8 literals, the Chinese ones included, into QString; every expected text passes
// through it.
QString s(const char* text)
{
    return QString::fromUtf8(text);
}

// File bytes from UTF-8 source text, encoded as the files are.
QByteArray gb(const char* text)
{
    // Expected bytes come from the same encoder the code under test uses, so files are compared
    // byte for byte.
    return AnsiText::encode(QString::fromUtf8(text));
}

Money yuan(const char* text)
{
    // The text must parse as money, because the optional is dereferenced without a check.
    return *Money::parse(QString::fromUtf8(text));
}

// Each test gets a fresh temporary folder as the data folder. billPath maps a computer name to its
// .att file there and gives an empty path for a name that cannot be a file name.
class AttachTest : public ::testing::Test
{
protected:
    QString billPath(const char* computer = "PC01") const { return AttachBill::filePath(dir.path(), s(computer)); }

    test::TempDir dir;
};

} // namespace

TEST_F(AttachTest, BillsLieInTheDataFolderUnderTheComputersName)
{
    EXPECT_EQ(billPath("PC01"), QDir(dir.path()).filePath(s("PC01.att")));
    // A non-ASCII computer name keeps its characters in the file name.
    EXPECT_EQ(billPath("机房-3"), QDir(dir.path()).filePath(s("机房-3.att")));
    // Names that are no plain file name never reach the disk.
    for (const char* name : {"", "../PC01", "a/b", "a\\b"}) {
        // For an empty name, a parent step or either slash, the path is empty and both appending
        // and totalling fail.
        EXPECT_TRUE(billPath(name).isEmpty()) << name;
        EXPECT_FALSE(AppendAttachItem(dir.path(), s(name), s("可乐"), s("2"), s("2"), s("1")).ok()) << name;
        EXPECT_FALSE(AttachTotal(dir.path(), s(name)).ok()) << name;
    }
    // The folder is still empty, so none of the refused names created a file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), 0);
}

TEST_F(AttachTest, AnItemTypedAsTwoFiftyTimesThreeKeepsThePriceAsTypedAndTotalsSevenFifty)
{
    // After the computer come the name, the price, the total and the quantity, so 2.50 × 3 is
    // passed with the total 7.5 before the quantity 3.
    ASSERT_TRUE(AppendAttachItem(dir.path(), s("PC01"), s("可乐"), s("2.50"), s("7.5"), s("3")).ok());
    // Name, price, quantity, total: the total comes last although it is passed before the quantity.
    EXPECT_EQ(dir.read(s("PC01.att")), gb("可乐\r\n2.50\r\n3\r\n7.5\r\n"));
    // The total is read back from the file, and the 7.5 written there equals 7.50 as Money.
    const Result<Money> total = AttachTotal(dir.path(), s("PC01"));
    ASSERT_TRUE(total.ok()) << total.error().toStdString();
    EXPECT_EQ(*total, yuan("7.50"));

    // A second item goes after the first.
    ASSERT_TRUE(AppendAttachItem(dir.path(), s("PC01"), s("PC02的上机费{F}"), s("6.5"), s("6.5"), s("1")).ok());
    // read returns each item's fields as the texts stored, in file order.
    const AttachBill::Contents bill = AttachBill::read(dir.path(), s("PC01"));
    ASSERT_EQ(bill.items.size(), 2);
    EXPECT_EQ(bill.items.at(0), (AttachItem{s("可乐"), s("2.50"), s("3"), s("7.5")}));
    EXPECT_EQ(bill.items.at(1), (AttachItem{s("PC02的上机费{F}"), s("6.5"), s("1"), s("6.5")}));
    // Only the item whose name carries {F} counts as a moved fee.
    EXPECT_FALSE(bill.items.at(0).isMovedFee());
    EXPECT_TRUE(bill.items.at(1).isMovedFee());
}

TEST_F(AttachTest, TotalsOfBillsAsTheyLieOnDisk)
{
    // totalOk and total are what AttachTotal should give, and movedOk and moved are what
    // TransferredTotal should give. The money texts are read only when the matching flag is true.
    struct Case
    {
        const char* label;
        std::optional<QByteArray> file; // none: the computer has no bill
        bool totalOk;
        const char* total;
        bool movedOk;
        const char* moved;
    };
    // Worked cases: a moved fee and a sale give AttachTotal 6.50 + 2.00 = 8.50, while
    // TransferredTotal counts only the 6.50. The mixed line-end bill gives 2.5 × 2 = 5 plus 3, so
    // 8, and the trailing blank lines are ignored.
    const Case cases[] = {
        {"no bill", std::nullopt, true, "0", true, "0"},
        {"empty bill", QByteArray(), true, "0", true, "0"},
        {"a moved fee and a sale", gb("PC02的上机费{F}\r\n6.50\r\n1\r\n6.50\r\n红牛\r\n2.00\r\n1\r\n2.00\r\n"), true,
         "8.50", true, "6.50"},
        {"line ends LF only, CR only and mixed, blank lines at the end", gb("可乐\n2.5\n2\n5\r瓜子\r1\r3\r3\r\n\r\n\n"),
         true, "8", true, "0"},
        {"bytes that are not GB18030 in a name", QByteArray("\xff\xfe\r\n1\r\n1\r\n1\r\n"), true, "1", true, "0"},
        {"a total that is not money", gb("可乐\r\n2\r\n1\r\n两元\r\n"), false, "", true, "0"},
        {"a broken total on a moved fee", gb("可乐\r\n2\r\n1\r\n2\r\nPC02的上机费{F}\r\n6\r\n1\r\nx\r\n"), false, "",
         false, ""},
        {"an item cut short", gb("可乐\r\n2\r\n1\r\n2\r\n瓜子\r\n3\r\n"), false, "", true, "0"},
        {"a stray blank line shifts the items", gb("可乐\r\n\r\n2\r\n1\r\n2\r\n"), false, "", true, "0"},
        {"totals too large to add", gb("a\r\n1\r\n1\r\n900000000000000\r\nb\r\n1\r\n1\r\n900000000000000\r\n"), false,
         "", true, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The folder lives across the loop, so each case first removes the bill; a case that
        // writes nothing then starts with no bill, whatever ran before.
        QFile::remove(billPath());
        if (c.file) {
            dir.write(s("PC01.att"), *c.file);
        }
        const Result<Money> total = AttachTotal(dir.path(), s("PC01"));
        EXPECT_EQ(total.ok(), c.totalOk) << total.error().toStdString();
        if (c.totalOk) {
            EXPECT_EQ(*total, yuan(c.total));
        } else {
            // The message names the file, for the operator to find it.
            EXPECT_TRUE(total.error().contains(s("PC01.att"))) << total.error().toStdString();
        }
        // TransferredTotal fails only where the moved-fee item's own total is broken. A bad total
        // on an ordinary item, a cut-short item or a stray blank line leaves it at 0.
        const Result<Money> moved = TransferredTotal(dir.path(), s("PC01"));
        EXPECT_EQ(moved.ok(), c.movedOk) << moved.error().toStdString();
        if (c.movedOk) {
            EXPECT_EQ(*moved, yuan(c.moved));
        }
    }
}

TEST_F(AttachTest, ABrokenTotalIsReportedWithItsLine)
{
    // The second item's total is the eighth line of the file, the last line of the second
    // four-line block.
    dir.write(s("PC01.att"), gb("可乐\r\n2\r\n1\r\n2\r\n瓜子\r\n3\r\n1\r\n三元\r\n"));
    const Result<Money> total = AttachTotal(dir.path(), s("PC01"));
    ASSERT_FALSE(total.ok());
    EXPECT_TRUE(total.error().contains(s("第 8 行"))) << total.error().toStdString();
    // The message quotes the offending text as well as its line.
    EXPECT_TRUE(total.error().contains(s("三元"))) << total.error().toStdString();
}

TEST_F(AttachTest, WritingTheBill)
{
    // An empty list leaves an empty file.
    ASSERT_TRUE(AttachBill::write(dir.path(), s("PC01"), {}).ok());
    EXPECT_TRUE(QFile::exists(billPath()));
    EXPECT_TRUE(dir.read(s("PC01.att")).isEmpty());
    // exists tells an empty bill apart from a missing one.
    EXPECT_TRUE(AttachBill::read(dir.path(), s("PC01")).exists);

    // 0.5 × 12 = 6 and 6 × 1 = 6; the texts come back from read exactly as written.
    const QList<AttachItem> items{{s("打印"), s("0.5"), s("12"), s("6")}, {s("红牛"), s("6"), s("1"), s("6")}};
    ASSERT_TRUE(AttachBill::write(dir.path(), s("PC01"), items).ok());
    EXPECT_EQ(dir.read(s("PC01.att")), gb("打印\r\n0.5\r\n12\r\n6\r\n红牛\r\n6\r\n1\r\n6\r\n"));
    EXPECT_EQ(AttachBill::read(dir.path(), s("PC01")).items, items);

    // Removing works, and removing again once the file is gone still succeeds.
    ASSERT_TRUE(AttachBill::remove(dir.path(), s("PC01")).ok());
    EXPECT_FALSE(AttachBill::exists(dir.path(), s("PC01")));
    EXPECT_TRUE(AttachBill::remove(dir.path(), s("PC01")).ok()) << "removing a bill that is gone is no failure";
}

TEST_F(AttachTest, ALineBreakInAnyFieldIsRefusedAndTheFileStaysAsItWas)
{
    // The bill before every attempt; each refused call must leave these bytes unchanged.
    const QByteArray before = gb("可乐\r\n2\r\n1\r\n2\r\n");
    dir.write(s("PC01.att"), before);
    // CR LF, LF and CR, placed in the name, the price, the quantity and the total in turn.
    const AttachItem broken[] = {{s("可\r\n乐"), s("2"), s("1"), s("2")},
                                 {s("可乐\n"), s("2"), s("1"), s("2")},
                                 {s("可乐"), s("2\r"), s("1"), s("2")},
                                 {s("可乐"), s("2"), s("1\n1"), s("2")},
                                 {s("可乐"), s("2"), s("1"), s("2\n")}};
    for (const AttachItem& item : broken) {
        SCOPED_TRACE(item.name.toStdString() + "|" + item.price.toStdString());
        // Argument order is the name, the price, the total, then the quantity.
        const Result<> appended =
            AppendAttachItem(dir.path(), s("PC01"), item.name, item.price, item.total, item.quantity);
        EXPECT_FALSE(appended.ok());
        EXPECT_TRUE(appended.error().contains(s("换行"))) << appended.error().toStdString();
        // write refuses the same item, even though it would replace the whole file.
        EXPECT_FALSE(AttachBill::write(dir.path(), s("PC01"), {item}).ok());
        EXPECT_EQ(dir.read(s("PC01.att")), before);
    }
    // Nor is a bill created for it.
    EXPECT_FALSE(AppendAttachItem(dir.path(), s("PC09"), s("a\nb"), s("1"), s("1"), s("1")).ok());
    EXPECT_FALSE(QFile::exists(billPath("PC09")));
}

TEST_F(AttachTest, AppendingKeepsWhatIsThereByteForByte)
{
    // A hand-edited bill without a last line break, with bytes that are not GB18030.
    const QByteArray before = QByteArray("\x81\x30\r\n1\r\n1\r\n1");
    dir.write(s("PC01.att"), before);
    ASSERT_TRUE(AppendAttachItem(dir.path(), s("PC01"), s("可乐"), s("2"), s("2"), s("1")).ok());
    // The append supplies the missing CR LF before the new item and copies the old bytes
    // untouched, undecodable ones included.
    EXPECT_EQ(dir.read(s("PC01.att")), before + "\r\n" + gb("可乐\r\n2\r\n1\r\n2\r\n"));
}

TEST_F(AttachTest, ThePriceListRoundTrips)
{
    // A missing price list loads as an empty list, not as an error.
    const Result<AttachPriceList> none = AttachItems::load(dir.path());
    ASSERT_TRUE(none.ok()) << none.error().toStdString();
    EXPECT_TRUE(none->isEmpty()) << "no file: an empty list";

    // The list has a price with decimals, a name with a space and brackets, a zero price and an
    // empty price. The empty price still gets its own line, hence the final blank line in the
    // file.
    const AttachPriceList items{
        {s("可乐"), s("2.50")}, {s("上网卡 (月)"), s("100")}, {s("新增收费项目"), s("0")}, {s("待定"), QString()}};
    ASSERT_TRUE(AttachItems::save(dir.path(), items).ok());
    EXPECT_EQ(dir.read(s("Attach.lst")), gb("可乐\r\n2.50\r\n上网卡 (月)\r\n100\r\n新增收费项目\r\n0\r\n待定\r\n\r\n"));
    const Result<AttachPriceList> loaded = AttachItems::load(dir.path());
    ASSERT_TRUE(loaded.ok()) << loaded.error().toStdString();
    // The last price is empty, and still read back as a price.
    EXPECT_EQ(*loaded, items);

    // Saving an empty list still creates the file, which then loads as empty.
    ASSERT_TRUE(AttachItems::save(dir.path(), {}).ok());
    EXPECT_TRUE(QFile::exists(AttachItems::filePath(dir.path())));
    const Result<AttachPriceList> empty = AttachItems::load(dir.path());
    ASSERT_TRUE(empty.ok()) << empty.error().toStdString();
    EXPECT_TRUE(empty->isEmpty());
}

TEST_F(AttachTest, PriceListsAsTheyLieOnDisk)
{
    struct Case
    {
        const char* label;
        QByteArray file;
        AttachPriceList items;
    };
    // Every case loads without error. A trailing name without a price gets an empty price,
    // trailing blank or whitespace-only lines are dropped, a price that is not a number stays as
    // text, and an undecodable byte becomes the replacement character.
    const Case cases[] = {
        {"LF line ends", gb("可乐\n2.5\n瓜子\n3\n"), {{s("可乐"), s("2.5")}, {s("瓜子"), s("3")}}},
        {"a name without its price", gb("可乐\r\n2.5\r\n瓜子"), {{s("可乐"), s("2.5")}, {s("瓜子"), QString()}}},
        {"blank lines at the end", gb("可乐\r\n2.5\r\n\r\n\r\n \r\n"), {{s("可乐"), s("2.5")}}},
        {"a price that is not a number stays as it is", gb("可乐\r\n两元\r\n"), {{s("可乐"), s("两元")}}},
        {"bytes that are not GB18030", QByteArray("\xff\r\n1\r\n"), {{QString(QChar::ReplacementCharacter), s("1")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        dir.write(s("Attach.lst"), c.file);
        // valueOr({}) turns a failed load into an empty list, which fails the comparison.
        EXPECT_EQ(AttachItems::load(dir.path()).valueOr({}), c.items);
    }
}

TEST_F(AttachTest, APriceListWithALineBreakInANameIsNotSaved)
{
    const QByteArray before = gb("可乐\r\n2\r\n");
    dir.write(s("Attach.lst"), before);
    // One bad name refuses the whole list, so the valid first entry is not written either.
    const Result<> saved = AttachItems::save(dir.path(), {{s("红牛"), s("6")}, {s("瓜\n子"), s("3")}});
    EXPECT_FALSE(saved.ok());
    EXPECT_TRUE(saved.error().contains(s("换行"))) << saved.error().toStdString();
    EXPECT_EQ(dir.read(s("Attach.lst")), before);

    // What the windows refuse from the operator: line breaks and the mark of moved fees.
    EXPECT_TRUE(AttachItems::nameProblem(s("可乐")).isEmpty());
    EXPECT_TRUE(AttachItems::nameProblem(s("可\r乐")).contains(s("换行")));
    EXPECT_TRUE(AttachItems::nameProblem(s("可乐{F}")).contains(s("{F}")));
}

namespace {

// Sales rows written from the bills, with an SQLite data source in the test's folder.
class RecordSalesTest : public AttachTest
{
protected:
    // One Sales row as read back; the price is compared as Money and the quantity as a double.
    struct Row
    {
        QDateTime time;
        QString operatorName;
        QString name;
        Money price;
        double quantity;
    };

    // Each test gets its own SQLite file in the temporary folder, opened once here before any test
    // body runs.
    RecordSalesTest()
    {
        DataSourceSettings settings;
        settings.sqliteFile = dir.filePath(DataSourceSettings::defaultFileName());
        database = std::make_unique<Database>(settings, QStringLiteral("attach-sales"));
        database->open();
    }

    QList<Row> rows()
    {
        // Rows are ordered by Time1, and since each written item is a step later than the one
        // before, they come back in bill order.
        Query& q = database->query();
        q.setText(s("SELECT Time1,jingban,huowu,danjia,shuliang FROM Sales ORDER BY Time1"));
        q.open();
        QList<Row> result;
        for (; !q.atEnd(); q.next()) {
            result.append({q.asDateTime(s("Time1")), q.asText(s("jingban")), q.asText(s("huowu")),
                           q.asMoney(s("danjia")), q.asFloat(s("shuliang"))});
        }
        return result;
    }

    // Records the given computer's bill under a fixed operator name, with the fixed clock.
    Result<> record(const char* computer = "PC01")
    {
        return RecordSales(*database, clock, s("张三"), dir.path(), s(computer));
    }

    // The clock never moves during these tests, so the expected row times are exact offsets from
    // clock.now().
    TestClock clock{QDateTime(QDate(2026, 3, 14), QTime(21, 30, 0))};
    std::unique_ptr<Database> database;
};

} // namespace

TEST_F(RecordSalesTest, OneRowPerSoldItemAStepApartMovedFeesSkippedButCounted)
{
    struct Expected
    {
        // 0.000011 days is 950.4 ms, so item k lands k steps on: 950, 1901, 2851 and 4752 ms for k
        // = 1, 2, 3 and 5.
        qint64 msAfterNow; // k × 0.000011 days, to the millisecond
        const char* name;
        const char* price;
        double quantity;
    };
    struct Case
    {
        const char* label;
        QByteArray bill;
        QList<Expected> rows;
    };
    // A moved fee writes no row but still takes its step: in the second case the sale is item 2 at
    // 1901 ms, and in the third case item 5 is at 4752 ms. A price of 2.50 is stored as a Money
    // equal to 2.5.
    const QList<Case> cases{
        {"two sales",
         gb("可乐\r\n2.50\r\n3\r\n7.5\r\n打印\r\n0.3\r\n12\r\n3.6\r\n"),
         {{950, "可乐", "2.5", 3}, {1901, "打印", "0.3", 12}}},
        {"a moved fee, then a sale at now plus two steps",
         gb("PC02的上机费{F}\r\n6.50\r\n1\r\n6.50\r\n红牛\r\n2.00\r\n1\r\n2.00\r\n"),
         {{1901, "红牛", "2", 1}}},
        {"five items, the fourth moved",
         gb("a\r\n1\r\n1\r\n1\r\nb\r\n1\r\n1\r\n1\r\nc\r\n1\r\n1\r\n1\r\n"
            "PC03的上机费{F}\r\n4\r\n1\r\n4\r\ne\r\n1\r\n1\r\n1\r\n"),
         {{950, "a", "1", 1}, {1901, "b", "1", 1}, {2851, "c", "1", 1}, {4752, "e", "1", 1}}},
        {"only moved fees", gb("PC02的上机费{F}\r\n6.5\r\n1\r\n6.5\r\n"), {}},
        {"an empty bill", QByteArray(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The database lives across the loop, so Sales is emptied for each case.
        QSqlQuery(database->connection()).exec(s("DELETE FROM Sales"));
        dir.write(s("PC01.att"), c.bill);
        const Result<> recorded = record();
        ASSERT_TRUE(recorded.ok()) << recorded.error().toStdString();
        const QList<Row> written = rows();
        ASSERT_EQ(written.size(), c.rows.size());
        for (qsizetype i = 0; i < written.size(); ++i) {
            const Expected& want = c.rows.at(i);
            EXPECT_EQ(written.at(i).time, clock.now().addMSecs(want.msAfterNow)) << i;
            EXPECT_EQ(written.at(i).operatorName, s("张三"));
            EXPECT_EQ(written.at(i).name, s(want.name));
            EXPECT_EQ(written.at(i).price, yuan(want.price));
            EXPECT_DOUBLE_EQ(written.at(i).quantity, want.quantity);
        }
        // The bill is the caller's to delete.
        EXPECT_EQ(dir.read(s("PC01.att")), c.bill);
    }
}

TEST_F(RecordSalesTest, NothingIsWrittenWithoutABillOrFromABrokenOne)
{
    // A computer with no bill records nothing and succeeds, and no bill file appears.
    EXPECT_TRUE(record("PC07").ok());
    EXPECT_FALSE(QFile::exists(billPath("PC07")));

    // The first item is fine; a later one cannot be read, so no row at all.
    struct Case
    {
        const char* label;
        QByteArray bill;
        const char* named;
    };
    // Each bill has a good first item and a broken second one. The error quotes the bad text, or,
    // for the cut-short item, the seventh line of a six-line file, where its quantity should be.
    const Case cases[] = {
        {"a price that is not money", gb("可乐\r\n2\r\n1\r\n2\r\n瓜子\r\n三元\r\n1\r\n3\r\n"), "三元"},
        {"a quantity that is not a number", gb("可乐\r\n2\r\n1\r\n2\r\n瓜子\r\n3\r\n一包\r\n3\r\n"), "一包"},
        {"an item cut short", gb("可乐\r\n2\r\n1\r\n2\r\n瓜子\r\n3\r\n"), "第 7 行"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        dir.write(s("PC01.att"), c.bill);
        const Result<> recorded = record();
        EXPECT_FALSE(recorded.ok());
        EXPECT_TRUE(recorded.error().contains(s(c.named))) << recorded.error().toStdString();
        // No row at all, so the valid first item is not kept either.
        EXPECT_TRUE(rows().isEmpty());
    }
}

TEST_F(RecordSalesTest, AFailingRowTakesTheWholeBillBack)
{
    // The trigger refuses any sale named 坏, so the insert for the bill's second item fails inside
    // the database.
    QSqlQuery(database->connection())
        .exec(s("CREATE TRIGGER refuse_sale BEFORE INSERT ON Sales WHEN NEW.huowu = '坏' "
                "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    dir.write(s("PC01.att"), gb("可乐\r\n2\r\n1\r\n2\r\n坏\r\n1\r\n1\r\n1\r\n"));
    // The failure comes as an exception rather than a failed Result, and no row remains, so the
    // first item's insert is taken back too.
    EXPECT_THROW(record(), EDataSourceError);
    EXPECT_TRUE(rows().isEmpty());
    // The connection is usable afterwards.
    dir.write(s("PC01.att"), gb("可乐\r\n2\r\n1\r\n2\r\n"));
    // After the exception, a new bill records one row as usual.
    EXPECT_TRUE(record().ok());
    EXPECT_EQ(rows().size(), 1);
}
