// Speed of the helpers that run on every datagram, printout line or settings read.
#include "common/AnsiText.h"
#include "common/Money.h"
#include "common/Registry.h"
#include "common/Scramble.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace brenvik;

static void BM_MoneyParseAndFormat(benchmark::State& state)
{
    // The text is fixed and known to parse, so the result is dereferenced without a check; each
    // iteration times one parse and one toString together.
    const QString text = QStringLiteral("1234.5678");
    for (auto _ : state) {
        auto money = Money::parse(text);
        benchmark::DoNotOptimize(money->toString());
    }
}
BENCHMARK(BM_MoneyParseAndFormat);

static void BM_AnsiPad(benchmark::State& state)
{
    // Chinese characters are mixed with ASCII letters so that pad sees both kinds of character in
    // one call; 20 is the target handed to pad.
    const QString text = QStringLiteral("物品名称abc");
    for (auto _ : state) {
        benchmark::DoNotOptimize(AnsiText::pad(text, 20));
    }
}
BENCHMARK(BM_AnsiPad);

static void BM_ScrambleRoundTrip(benchmark::State& state)
{
    const QString text = QStringLiteral("操作员0001");
    // A fixed moment, down to milliseconds, gives every iteration the same input to scramble.
    const QDateTime when(QDate(2026, 12, 12), QTime(10, 11, 12, 345));
    for (auto _ : state) {
        benchmark::DoNotOptimize(Unscramble(Scramble(text, when)));
    }
}
BENCHMARK(BM_ScrambleRoundTrip);

// Reading one value from a store the size of a busy café's settings.
static void BM_RegistryRead(benchmark::State& state)
{
    // The temporary folder is removed when the function returns, so each argument starts from an
    // empty store.
    QTemporaryDir dir;
    Registry registry(dir.filePath(QStringLiteral("registry.ini")));
    {
        // The batch lives only in this block, so it has ended before the timed loop starts.
        Registry::Batch batch(registry);
        for (int i = 0; i < state.range(0); ++i) {
            // i % 10 spreads the values over ten keys, Key0 to Key9: with 100 writes each key
            // holds 10 values, with 1000 it holds 100.
            registry.writeInteger(QStringLiteral("\\SOFTWARE\\Velmora\\Key%1").arg(i % 10),
                                  QStringLiteral("Value%1").arg(i), i);
        }
    }
    for (auto _ : state) {
        // Key5 holds Value55 for both arguments (55 % 10 = 5); the read spells path and name in
        // lower case, so it returns 55 only if look-ups ignore case, and 0 otherwise.
        benchmark::DoNotOptimize(
            registry.readInteger(QStringLiteral("\\software\\velmora\\key5"), QStringLiteral("value55"), 0));
    }
}
BENCHMARK(BM_RegistryRead)->Arg(100)->Arg(1000);

BENCHMARK_MAIN();
