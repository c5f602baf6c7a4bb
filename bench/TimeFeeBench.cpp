// The time fee of a full room: what the 30-second supervision and the
// information panel compute for every running session.
#include "common/DateTime.h"
#include "server/billing/TimeFee.h"
#include "server/room/ComputerEntry.h"

#include <benchmark/benchmark.h>
#include <vector>

using namespace brenvik;

namespace {

// A room of `count` sessions started over the last two days, at every minute of
// the day; one in fifty is an overnight session.
std::vector<ComputerEntry> room(int count, const QDateTime& now)
{
    std::vector<ComputerEntry> rows;
    rows.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        ComputerEntry row;
        row.name = QStringLiteral("PC%1").arg(i, 4, 10, QLatin1Char('0'));
        row.setRateSpec(QStringLiteral("0,3,480,3,1200,4"));
        row.sessionType = i % 50 == 0 ? QStringLiteral("通宵") : QStringLiteral("普通");
        const QDateTime start = now.addSecs(-60LL * ((i * 37) % 2880) - i % 60);
        row.startTime = start.time().toString(QStringLiteral("HH:mm:ss"));
        row.setStartStamp(DateTime::formatDayCount(DateTime::toDayCount(start)));
        rows.push_back(row);
    }
    return rows;
}

} // namespace

static void BM_TimeFeeRoom(benchmark::State& state)
{
    const QDateTime now(QDate(2026, 1, 5), QTime(21, 10));
    const std::vector<ComputerEntry> rows = room(static_cast<int>(state.range(0)), now);
    // The discount list: range(1) names, spread over the room.
    QStringList payOff;
    for (int i = 0; i < state.range(1); ++i) {
        payOff << QStringLiteral("pc%1").arg(i * 10, 4, 10, QLatin1Char('0'));
    }
    FeeInputs settings;
    settings.longSessionDiscount = true;
    for (auto _ : state) {
        Money total;
        for (const ComputerEntry& row : rows) {
            total += TimeFee(row.billed(), settings, payOff, now).valueOr(Money());
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TimeFeeRoom)->Args({1000, 0})->Args({1000, 10})->Args({1000, 100})->Unit(benchmark::kMicrosecond);

static void BM_PeriodCharge(benchmark::State& state)
{
    const std::array<Money, 3> prices{Money::fromYuan(3), Money::fromYuan(3), Money::fromYuan(4)};
    int start = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(PeriodCharge(start, 1500, {0, 480, 1200}, prices));
        start = (start + 7) % 1440;
    }
}
BENCHMARK(BM_PeriodCharge);

BENCHMARK_MAIN();
