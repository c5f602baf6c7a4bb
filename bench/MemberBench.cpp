// The member window's statements on a large card file: loading 100,000
// cards into the grid's model (time and the memory it keeps), finding a card
// in it, and the totals filter over 2,000,000 usage records — on SQLite and,
// when BRENVIK_TEST_PG names a PostgreSQL data source (scripts/with-test-databases
// sets it), on PostgreSQL over loopback.
//
//   build/bench/member_bench                                 # SQLite only
//   scripts/with-test-databases build/bench/member_bench     # and PostgreSQL
//
// Filling the data source takes a while the first time on each engine.
#include "common/Clock.h"
#include "common/db/Database.h"
#include "common/db/Schema.h"
#include "server/members/MemberAccounts.h"
#include "server/members/MemberCard.h"
#include "server/members/MemberListModel.h"
#include "server/settings/ServerSettings.h"
#include "tests/fakes/TestClock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>

using namespace brenvik;

namespace {

// With 2,000,000 records and a step of 7919, which shares no factor with 100,000, the usage
// records visit every card in turn, so each card gets exactly 20 records.
constexpr int Cards = 100'000;
constexpr int UsageRecords = 2'000'000;

// The resident memory of this process, in bytes.
qint64 residentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            // A line such as "VmRSS:   12345 kB" becomes "12345" after the prefix is cut and
            // trimmed, then 12,641,280 bytes; a malformed line gives 0 through value(0) and
            // toLongLong.
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
        }
    }
    return 0;
}

struct CardFile
{
    // Builds the file from empty on every construction: all schema tables are cleared and then
    // refilled in a single transaction of 2,100,000 inserts.
    explicit CardFile(bool postgres)
    {
        DataSourceSettings source;
        if (postgres) {
            source = DataSourceSettings::fromConnectionString(qEnvironmentVariable("BRENVIK_TEST_PG"));
            source.password = qEnvironmentVariable("BRENVIK_TEST_PG_PASSWORD");
        } else {
            source.engine = DataSourceSettings::Engine::SQLite;
            source.sqliteFile = QDir(folder.path()).filePath(DataSourceSettings::defaultFileName());
        }
        // Each engine gets its own connection name, so both files can stay open side by side in
        // the map.
        database = std::make_unique<Database>(source, postgres ? QStringLiteral("pg") : QStringLiteral("sqlite"));
        database->open();
        // A PostgreSQL data source outlives the process, so leftover rows from an earlier run are
        // removed before refilling.
        for (const QString& table : Schema::tableNames()) {
            QSqlQuery(database->connection()).exec(QStringLiteral("DELETE FROM ") + table);
        }
        cards.setDatabase(database.get());
        database->transaction([&] {
            Query& q = database->query();
            q.setText(
                QStringLiteral("INSERT INTO userlist(UserName,AccountDate,CardId,remain,password,status,tmemo,"
                               "zhekou,jishi,vail,jingban) VALUES('会员',:d,:c,:r,'','正常','备注',90,:j,:v,'张三')"));
            // Card i gets id "M" plus six zero-padded digits (i = 42 gives M000042), an account
            // date cycling over 300 days from 2026-01-01, and a remain cycling over 500 steps.
            for (int i = 0; i < Cards; ++i) {
                q.bindDateTime(QStringLiteral(":d"), QDateTime(QDate(2026, 1, 1).addDays(i % 300), QTime(0, 0)));
                q.bindText(QStringLiteral(":c"), QStringLiteral("M%1").arg(i, 6, 10, QLatin1Char('0')));
                q.bindMoney(QStringLiteral(":r"), Money::fromCount(10000LL * (i % 500)));
                q.bindInteger(QStringLiteral(":j"), i % 3000);
                q.bindDateTime(QStringLiteral(":v"), QDateTime(QDate(2027, 6, 30), QTime(0, 0)));
                q.execute();
            }
            q.setText(QStringLiteral("INSERT INTO ulist(cardid,indate,fee,usetime,incard,shou) "
                                     "VALUES(:c,:d,:f,:u,'刷卡','张三')"));
            for (int i = 0; i < UsageRecords; ++i) {
                q.bindText(QStringLiteral(":c"),
                           QStringLiteral("M%1").arg((i * 7919) % Cards, 6, 10, QLatin1Char('0')));
                // Records are 13 seconds apart, so the last one, at 25,999,987 seconds, still
                // falls on a day in 2026.
                q.bindDateTime(QStringLiteral(":d"), QDateTime(QDate(2026, 1, 1), QTime(0, 0)).addSecs(i * 13LL));
                // Because 100,000 is a multiple of 20, the 20 records of one card share the same i
                // % 20, so all of a card's fees are equal.
                q.bindMoney(QStringLiteral(":f"), Money::fromCount(5000LL * (1 + i % 20)));
                q.bindInteger(QStringLiteral(":u"), 30 + i % 120);
                q.execute();
            }
            q.clear();
        });
    }

    // Declared first, so it is destroyed last: the database closes before the temporary folder
    // holding the SQLite file is removed.
    QTemporaryDir folder;
    std::unique_ptr<Database> database;
    ServerSettings settings;
    TestClock clock{QDateTime(QDate(2026, 12, 13), QTime(10, 0))};
    QString operatorName = QStringLiteral("张三");
    // Depends on settings and clock declared above it, and accounts depends on cards; reordering
    // these members breaks their construction. The database is attached later with setDatabase.
    MemberCard cards{nullptr, settings, clock};
    MemberAccounts accounts{cards, clock, operatorName};
};

// The card files by engine, filled once; emptied before the application goes.
std::map<bool, std::unique_ptr<CardFile>> files;

CardFile* cardFile(benchmark::State& state)
{
    // Argument 0 selects SQLite and 1 selects PostgreSQL.
    const bool postgres = state.range(0) == 1;
    if (postgres && qEnvironmentVariable("BRENVIK_TEST_PG").isEmpty()) {
        state.SkipWithError("no PostgreSQL (run under scripts/with-test-databases)");
        return nullptr;
    }
    // The file is built on first use, outside the timed loop, and reused by every later benchmark
    // on the same engine.
    std::unique_ptr<CardFile>& file = files[postgres];
    if (!file) {
        file = std::make_unique<CardFile>(postgres);
    }
    state.SetLabel(postgres ? "PostgreSQL" : "SQLite");
    return file.get();
}

} // namespace

static void BM_LoadAllCards(benchmark::State& state)
{
    CardFile* file = cardFile(state);
    if (file == nullptr) {
        return;
    }
    qint64 kept = 0;
    for (auto _ : state) {
        // Measured before the model exists and again once it holds the rows, while it is still
        // alive, so the difference is what the loaded grid keeps.
        const qint64 before = residentBytes();
        MemberListModel model;
        MemberListing listing = file->accounts.loadAll();
        model.setRows(std::move(listing.rows));
        // The difference can be negative if memory was released; starting kept at 0 keeps the
        // counter non-negative.
        kept = std::max(kept, residentBytes() - before);
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.counters["MiB kept"] = static_cast<double>(kept) / (1024.0 * 1024.0);
}
// The number of iterations is fixed at three, because every pass reloads 100,000 cards.
BENCHMARK(BM_LoadAllCards)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_FindInTheGrid(benchmark::State& state)
{
    CardFile* file = cardFile(state);
    if (file == nullptr) {
        return;
    }
    MemberListModel model;
    // Loading happens once, before the loop, so only the search is timed.
    model.setRows(file->accounts.loadAll().rows);
    for (auto _ : state) {
        // The last card: the whole grid is searched.
        benchmark::DoNotOptimize(model.find(0, QString(), QStringLiteral("099999")));
    }
}
BENCHMARK(BM_FindInTheGrid)->Arg(0)->Unit(benchmark::kMillisecond);

static void BM_TotalsFilter(benchmark::State& state)
{
    CardFile* file = cardFile(state);
    if (file == nullptr) {
        return;
    }
    for (auto _ : state) {
        // Every pass runs the totals filter over all 2,000,000 usage records against the same
        // threshold.
        benchmark::DoNotOptimize(file->accounts.totalsAtLeast(MemberAccounts::Totals::Fees, Money::fromYuan(120)));
    }
}
BENCHMARK(BM_TotalsFilter)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The files are emptied here, while app still exists, since their databases and connections
    // must be released before it is destroyed.
    files.clear();
    return 0;
}
