// Client's inbox (TfrmReceive): adding one message to an inbox that already
// holds 10, 1,000 or (after 8,000 have arrived) its cap of 1,000 messages.
// The time of one add must not grow with what the inbox holds.
#include "client/ClientCore.h"
#include "client/ui/TfrmReceive.h"
#include "common/Registry.h"
#include "tests/client/ClientServices.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace brenvik;

namespace {

QString entry(int i)
{
    return QStringLiteral("发件人：PC%1    发送时间：2026-12-13 10:00:00\r\n").arg(i % 100, 2, 10, QLatin1Char('0')) +
           QString(44, u'-') + QStringLiteral("\r\n大家好，今晚八点三楼机房有比赛，欢迎参加。第%1条").arg(i);
}

void BM_InboxAddMessage(benchmark::State& state)
{
    QTemporaryDir dir;
    Registry registry(QDir(dir.path()).filePath(QStringLiteral("registry.ini")));
    test::ClientServices fakes;
    ClientCore core(fakes.services(), registry,
                    {dir.path(), QStringLiteral("/x"), {}, QStringLiteral("/x"), QString()});
    TfrmReceive inbox(core);
    inbox.show();
    const int received = static_cast<int>(state.range(0));
    for (int i = 0; i < received; ++i) {
        inbox.addMessage(entry(i));
    }
    QCoreApplication::processEvents();
    int next = received;
    for (auto _ : state) {
        inbox.addMessage(entry(next++));
        // What the user sees is brought up to date, as the event loop would.
        QCoreApplication::processEvents();
    }
    state.counters["held"] = inbox.messageCount();
}
BENCHMARK(BM_InboxAddMessage)->Arg(10)->Arg(1'000)->Arg(8'000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
