// Ending sessions in a full room: the 30-second supervision of 1,000 running
// sessions (500 of them members, whose cards are read every tick; one in ten
// with a bill of goods), and one checkout's transaction, on SQLite and, when
// BRENVIK_TEST_PG names a PostgreSQL data source (scripts/with-test-databases
// sets it), on PostgreSQL over loopback.
//
//   build/bench/checkout_bench                                 # SQLite only
//   scripts/with-test-databases build/bench/checkout_bench     # and PostgreSQL
//
// "CPU" is Server's own time (the main thread); "Time" is the wall time,
// which for PostgreSQL includes the server's answer.
#include "common/Clock.h"
#include "common/DateTime.h"
#include "common/db/Database.h"
#include "common/db/Schema.h"
#include "server/charges/AttachBill.h"
#include "server/members/MemberCard.h"
#include "server/room/Checkout.h"
#include "server/room/ComputerList.h"
#include "server/room/RoomServices.h"
#include "server/room/Supervision.h"
#include "server/settings/ServerSettings.h"
#include "tests/fakes/TestClock.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <memory>

using namespace brenvik;

namespace {

// Stands in for the room's network and disk: SendToComputer only counts its calls in `sent` and
// SaveComputerStates reports success, so the timings hold Server's own work and no delivery.
class QuietRoom final : public RoomServices
{
public:
    void SendToComputer(const QString&, const QStringList&) override { ++sent; }
    bool SaveComputerStates() override { return true; }
    int sent = 0;
};

// A room of `count` running sessions; every other one a member's.
struct Room
{
    // With postgres set, the source is the connection string in BRENVIK_TEST_PG plus the password
    // in BRENVIK_TEST_PG_PASSWORD; otherwise it is an SQLite file in the temporary folder. Every
    // table in Schema::tableNames() is then emptied, so rows an earlier run left in a reused
    // database do not change what is counted.
    explicit Room(bool postgres, int count)
    {
        DataSourceSettings source;
        if (postgres) {
            source = DataSourceSettings::fromConnectionString(qEnvironmentVariable("BRENVIK_TEST_PG"));
            source.password = qEnvironmentVariable("BRENVIK_TEST_PG_PASSWORD");
        } else {
            source.engine = DataSourceSettings::Engine::SQLite;
            source.sqliteFile = QDir(folder.path()).filePath(DataSourceSettings::defaultFileName());
        }
        database = std::make_unique<Database>(source, QStringLiteral("bench"));
        database->open();
        for (const QString& table : Schema::tableNames()) {
            QSqlQuery(database->connection()).exec(QStringLiteral("DELETE FROM ") + table);
        }
        // `cards` was built with a null database because the database exists only in this body; it
        // is wired in here, before any session starts.
        cards.setDatabase(database.get());
        // Three rate periods beginning at 0, 480 and 1200, with member rates of 3, 3 and 4 yuan;
        // these match the rate spec "0,3,480,3,1200,4" that start() gives every session.
        settings.rates.periodStarts = {0, 480, 1200};
        settings.rates.memberRates = {Money::fromYuan(3), Money::fromYuan(3), Money::fromYuan(4)};
        // One member row per even index, with card ids M00000, M00002, … and 1,000 yuan remaining.
        // All count/2 inserts run inside one transaction.
        database->transaction([&] {
            for (int i = 0; i < count; i += 2) {
                Query& q = database->query();
                q.setText(QStringLiteral("INSERT INTO userlist(UserName,CardId,remain,password,status,tmemo,zhekou,"
                                         "jishi,jingban) VALUES('会员',:c,:r,'','正常',' ',90,:j,'张三')"));
                q.bindText(QStringLiteral(":c"), QStringLiteral("M%1").arg(i, 5, 10, QLatin1Char('0')));
                q.bindMoney(QStringLiteral(":r"), Money::fromYuan(1000));
                q.bindInteger(QStringLiteral(":j"), 100000);
                q.execute();
            }
        });
        for (int i = 0; i < count; ++i) {
            start(QStringLiteral("PC%1").arg(i, 4, 10, QLatin1Char('0')), i);
        }
    }

    // `i` picks the start time, the card and whether the session has a bill, so sessions differ by
    // index.
    void start(const QString& name, int i)
    {
        ComputerEntry& row = computers.add(name);
        // The session began 17 + (i*37) % 900 minutes before the clock, which is 17 to 916
        // minutes. For example, i = 1 gives 54 minutes, so the start is 20:16:20.
        const QDateTime began = clock.now().addSecs(-60LL * (17 + (i * 37) % 900));
        row.startTime = DateTime::dateTimeText(began);
        row.setStartStamp(DateTime::formatDayCount(DateTime::toDayCount(began)));
        row.setRateSpec(QStringLiteral("0,3,480,3,1200,4"));
        row.sessionType = QStringLiteral("普通");
        row.setLimitMinutes(QStringLiteral("0"));
        // Even indexes get the card of the member row inserted with the same number, and odd ones
        // get none, so half the sessions belong to members.
        row.cardId = i % 2 == 0 ? QStringLiteral("M%1").arg(i, 5, 10, QLatin1Char('0')) : QString();
        // Indexes 1, 11, 21, … (one in ten) get a bill of goods in the folder.
        if (i % 10 == 1) {
            AppendAttachItem(folder.path(), name, QStringLiteral("可乐"), QStringLiteral("2.5"), QStringLiteral("5"),
                             QStringLiteral("2"));
        }
    }

    // Members are built in declaration order. `folder`, `settings`, `computers`, `clock`, `room`
    // and `cards` therefore exist before `checkout` and `supervision` take references to them, and
    // `checkout` exists before `supervision`, which is handed it. Moving a field above the ones it
    // uses would hand over references to objects not yet built.
    QTemporaryDir folder;
    std::unique_ptr<Database> database;
    ServerSettings settings;
    ComputerList computers;
    TestClock clock{QDateTime(QDate(2026, 12, 13), QTime(21, 10, 20))};
    QuietRoom room;
    QStringList payOff;
    QString operatorName = QStringLiteral("张三");
    MemberCard cards{nullptr, settings, clock};
    Checkout checkout{{computers, settings, payOff, clock, room, cards, folder.path(), operatorName}};
    Supervision supervision{{computers, settings, payOff, clock, room, cards, checkout, folder.path()}};
};

// range(0) is the engine: 0 means SQLite and 1 means PostgreSQL. A PostgreSQL run is skipped with
// a message when BRENVIK_TEST_PG is empty.
bool engineMissing(benchmark::State& state)
{
    if (state.range(0) == 1 && qEnvironmentVariable("BRENVIK_TEST_PG").isEmpty()) {
        state.SkipWithError("no PostgreSQL (run under scripts/with-test-databases)");
        return true;
    }
    return false;
}

} // namespace

static void BM_SupervisionTick(benchmark::State& state)
{
    if (engineMissing(state)) {
        return;
    }
    Room room(state.range(0) == 1, static_cast<int>(state.range(1)));
    for (auto _ : state) {
        room.supervision.tick();
    }
    // A session that ended during a tick would leave later ticks timing a smaller room, so such a
    // run is marked as failed rather than reported.
    if (room.computers.sessionCount() != state.range(1)) {
        state.SkipWithError("a session ended during the benchmark");
    }
    state.SetLabel(state.range(0) == 1 ? "PostgreSQL" : "SQLite");
}
BENCHMARK(BM_SupervisionTick)->Args({0, 1000})->Args({1, 1000})->Unit(benchmark::kMillisecond);

static void BM_CheckoutTransaction(benchmark::State& state)
{
    if (engineMissing(state)) {
        return;
    }
    // A room of two sessions. Each iteration starts a fresh session X1, X2, …, with index 1 so
    // that it carries a bill. It is given card M00000, the first member row, because index 1 alone
    // would get no card. This setup runs with timing paused, so only AutoCheckout is measured.
    Room room(state.range(0) == 1, 2);
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString name = QStringLiteral("X%1").arg(++n);
        room.start(name, 1); // with goods
        room.computers.find(name)->cardId = QStringLiteral("M00000");
        state.ResumeTiming();
        if (!room.checkout.AutoCheckout(name)) {
            state.SkipWithError("the checkout failed");
            break;
        }
    }
    state.SetLabel(state.range(0) == 1 ? "PostgreSQL" : "SQLite");
}
BENCHMARK(BM_CheckoutTransaction)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Only a QCoreApplication is made here, because these benchmarks open no window.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
