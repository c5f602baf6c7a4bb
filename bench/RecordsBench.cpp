// The record windows' lists on a large data source: a month of the operator
// event log out of 1,000,000 events (a year of a busy café, one every 31.5
// seconds), unfiltered, filtered by remark text and sorted by event, its
// remark choices, and a month of additional-charge sales out of 1,000,000
// (with their exact totals) — each loaded into its window's model. On
// SQLite and, when BRENVIK_TEST_PG names a PostgreSQL data source
// (scripts/with-test-databases sets it), on PostgreSQL over loopback.
//
//   build/bench/records_bench                                 # SQLite only
//   scripts/with-test-databases build/bench/records_bench     # and PostgreSQL
//
// Filling the data source takes a while the first time on each engine. The
// rows of the month are counted in the label.
#include "common/Clock.h"
#include "common/db/Database.h"
#include "common/db/EventLog.h"
#include "common/db/Schema.h"
#include "server/records/EventLogList.h"
#include "server/records/EventLogModel.h"
#include "server/records/SalesList.h"
#include "server/records/SalesListModel.h"
#include "tests/fakes/TestClock.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <array>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>

using namespace brenvik;

namespace {

constexpr int Events = 1'000'000;
constexpr int Sales = 1'000'000;
// One record every 31.5 seconds fills a year.
constexpr qint64 StepMs = 31'536;

const QDate YearStart(2026, 1, 1);

// The stored text of the local time `ms` after the year's start, made without
// time-zone look-ups (each costs a stat of /etc/localtime): the same text
// bindDateTime() writes.
QString stamp(qint64 ms)
{
    const QDate day = YearStart.addDays(ms / 86'400'000);
    const qint64 inDay = ms % 86'400'000;
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d.%03d", day.year(), day.month(), day.day(),
                             static_cast<int>(inDay / 3'600'000), static_cast<int>(inDay / 60'000 % 60),
                             static_cast<int>(inDay / 1000 % 60), static_cast<int>(inDay % 1000));
}

struct DataSource
{
    explicit DataSource(bool postgres)
    {
        DataSourceSettings source;
        if (postgres) {
            source = DataSourceSettings::fromConnectionString(qEnvironmentVariable("BRENVIK_TEST_PG"));
            source.password = qEnvironmentVariable("BRENVIK_TEST_PG_PASSWORD");
        } else {
            source.engine = DataSourceSettings::Engine::SQLite;
            source.sqliteFile = QDir(folder.path()).filePath(DataSourceSettings::defaultFileName());
        }
        database = std::make_unique<Database>(source, postgres ? QStringLiteral("pg") : QStringLiteral("sqlite"));
        database->open();
        for (const QString& table : Schema::tableNames()) {
            QSqlQuery(database->connection()).exec(QStringLiteral("DELETE FROM ") + table);
        }
        const std::array<QString, 6> events{QStringLiteral("加钱"),     QStringLiteral("加机时"),
                                            QStringLiteral("增加会员"), QStringLiteral("删除会员"),
                                            QStringLiteral("用户登陆"), QStringLiteral("服务端正常退出")};
        const std::array<QString, 3> operators{QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五")};
        const std::array<QString, 5> items{QStringLiteral("可乐"), QStringLiteral("矿泉水"), QStringLiteral("方便面"),
                                           QStringLiteral("香烟"), QStringLiteral("耳机租用")};
        database->transaction([&] {
            Query& q = database->query();
            q.setText(QStringLiteral("INSERT INTO eveLog(event,jingban,shijian,jine,beizhu) VALUES(:a,:b,:c,:d,:e)"));
            for (int i = 0; i < Events; ++i) {
                q.bindText(QStringLiteral(":a"), events.at(static_cast<size_t>(i % 6)));
                q.bindText(QStringLiteral(":b"), operators.at(static_cast<size_t>(i % 3)));
                q.bindText(QStringLiteral(":c"), stamp(i * StepMs));
                q.bindMoney(QStringLiteral(":d"), Money::fromCount(5000LL * (i % 40)));
                // Card numbers: the remarks hold 100,000 different values.
                q.bindText(QStringLiteral(":e"),
                           QStringLiteral("M%1").arg(qint64(i) * 7919 % 100'000, 6, 10, QLatin1Char('0')));
                q.execute();
            }
            q.setText(QStringLiteral("INSERT INTO Sales(Time1,jingban,huowu,danjia,shuliang) VALUES(:a,:b,:c,:d,:e)"));
            for (int i = 0; i < Sales; ++i) {
                q.bindText(QStringLiteral(":a"), stamp(i * StepMs + 7));
                q.bindText(QStringLiteral(":b"), operators.at(static_cast<size_t>(i % 3)));
                q.bindText(QStringLiteral(":c"), items.at(static_cast<size_t>(i % 5)));
                q.bindMoney(QStringLiteral(":d"), Money::fromCount(1000LL * (1 + i % 60)));
                q.bindFloat(QStringLiteral(":e"), i % 7 == 0 ? 0.5 : static_cast<double>(1 + i % 3));
                q.execute();
            }
            q.clear();
        });
    }

    RecordsContext context()
    {
        return {[this] { return database.get(); }, clock, operatorName,
                [this](const QString& event, const QString& remark, Money amount) {
                    WriteEventLog(*database, operatorName, clock, event, remark, amount);
                    return true;
                }};
    }

    // June: a month from the middle of the year (about 82,000 rows of each).
    static RecordPeriod month()
    {
        return {QDateTime(QDate(2026, 6, 1), QTime(0, 0)), QDateTime(QDate(2026, 6, 30), QTime(23, 59, 59))};
    }

    QTemporaryDir folder;
    std::unique_ptr<Database> database;
    TestClock clock{QDateTime(QDate(2026, 12, 13), QTime(10, 0))};
    QString operatorName = QStringLiteral("张三");
};

// The data sources by engine, filled once; emptied before the application goes.
std::map<bool, std::unique_ptr<DataSource>> sources;

DataSource* dataSource(benchmark::State& state)
{
    const bool postgres = state.range(0) == 1;
    if (postgres && qEnvironmentVariable("BRENVIK_TEST_PG").isEmpty()) {
        state.SkipWithError("no PostgreSQL (run under scripts/with-test-databases)");
        return nullptr;
    }
    std::unique_ptr<DataSource>& source = sources[postgres];
    if (!source) {
        source = std::make_unique<DataSource>(postgres);
    }
    return source.get();
}

void label(benchmark::State& state, qsizetype rows)
{
    state.SetLabel(QStringLiteral("%1, %2 rows")
                       .arg(state.range(0) == 1 ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite"))
                       .arg(rows)
                       .toStdString());
}

// How the month's event list is asked for: 0 every event by time, 1 a remark
// text, 2 sorted by event.
void loadEvents(benchmark::State& state, int variant)
{
    DataSource* source = dataSource(state);
    if (source == nullptr) {
        return;
    }
    EventLogList log(source->context());
    log.setPeriod(DataSource::month());
    if (variant == 1) {
        log.setFilter({EventFilter::Kind::RemarkContains, QStringLiteral("M00")});
    } else if (variant == 2) {
        log.sortBy(0);
    }
    qsizetype rows = 0;
    for (auto _ : state) {
        EventLogModel model;
        model.setRecords(log.load());
        rows = model.rowCount();
        benchmark::DoNotOptimize(model.index(rows - 1, 1).data());
    }
    label(state, rows);
}

} // namespace

static void BM_EventMonth(benchmark::State& state)
{
    loadEvents(state, 0);
}
BENCHMARK(BM_EventMonth)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

static void BM_EventMonthByRemarkText(benchmark::State& state)
{
    loadEvents(state, 1);
}
BENCHMARK(BM_EventMonthByRemarkText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

static void BM_EventMonthSortedByEvent(benchmark::State& state)
{
    loadEvents(state, 2);
}
BENCHMARK(BM_EventMonthSortedByEvent)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

static void BM_EventRemarkChoices(benchmark::State& state)
{
    DataSource* source = dataSource(state);
    if (source == nullptr) {
        return;
    }
    EventLogList log(source->context());
    log.setPeriod(DataSource::month());
    qsizetype values = 0;
    for (auto _ : state) {
        values = log.choices(EventFilter::Kind::RemarkContains).size();
    }
    label(state, values);
}
BENCHMARK(BM_EventRemarkChoices)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

static void BM_SalesMonth(benchmark::State& state)
{
    DataSource* source = dataSource(state);
    if (source == nullptr) {
        return;
    }
    SalesList sales(source->context());
    sales.setPeriod(DataSource::month());
    sales.sortBy(state.range(1));
    qsizetype rows = 0;
    for (auto _ : state) {
        SalesListModel model;
        model.setListing(sales.load());
        rows = model.rowCount();
        benchmark::DoNotOptimize(model.listing().statusText());
    }
    label(state, rows);
}
// By time, and by total (column 5).
BENCHMARK(BM_SalesMonth)
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 5})
    ->Args({1, 5})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    sources.clear();
    return 0;
}
