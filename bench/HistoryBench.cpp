// The client history viewer on a History.net of 1,000,000 records (about
// 60 MB): loading the file into the list's model, loading it into a shown
// table view as "刷新" does (the first paint included), and sorting by each
// column in the locale's collation. The goal for loading is 2 s.
//
//   build/bench/history_bench
#include "common/AnsiText.h"
#include "server/records/ClientHistoryModel.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace brenvik;

namespace {

constexpr int Records = 1'000'000;

// The resident memory of this process, in bytes.
qint64 residentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
        }
    }
    return 0;
}

// A room of 300 PCs reporting for a while: a few records a second, events
// of a few dozen kinds with members' cards and programs in them.
const QString& historyFile()
{
    static QTemporaryDir folder;
    static const QString path = [] {
        const QString file = QDir(folder.path()).filePath(QStringLiteral("History.net"));
        const QStringList kinds = {QStringLiteral("使用\"浏览器\""),   QStringLiteral("从服务端解除锁定"),
                                   QStringLiteral("会员%1登录"),       QStringLiteral("运行了 游戏%1"),
                                   QStringLiteral("客户端锁定计算机"), QStringLiteral("打开网页 www.example.com/%1")};
        const QDateTime start(QDate(2026, 1, 1), QTime(8, 0));
        QString text;
        text.reserve(Records * 48);
        for (int i = 0; i < Records; ++i) {
            const QString& kind = kinds.at(i % kinds.size());
            text += start.addSecs(i / 3).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            text += QStringLiteral("\r\n");
            text += kind.contains(u'%') ? kind.arg((i * 7919) % 20'000) : kind;
            text += QStringLiteral("\r\nPC%1\r\n").arg((i * 31) % 300 + 1, 3, 10, QLatin1Char('0'));
        }
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(AnsiText::encode(text)) < 0) {
            qFatal("cannot write the history file");
        }
        return file;
    }();
    return path;
}

void BM_HistoryLoadModel(benchmark::State& state)
{
    const QString& file = historyFile();
    ClientHistoryModel model;
    for (auto _ : state) {
        model.load(file);
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.counters["records"] = model.rowCount();
    state.counters["file_MB"] = static_cast<double>(QFile(file).size()) / (1024.0 * 1024.0);
    state.counters["resident_MB"] = static_cast<double>(residentBytes()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_HistoryLoadModel)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// "刷新" in a shown window: the model loaded under its view, which then
// paints its first page.
void BM_HistoryLoadIntoView(benchmark::State& state)
{
    const QString& file = historyFile();
    ClientHistoryModel model;
    QTableView view;
    view.resize(800, 600);
    view.verticalHeader()->hide();
    view.horizontalHeader()->setStretchLastSection(true);
    view.setModel(&model);
    view.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        model.load(file);
        view.repaint();
        QCoreApplication::processEvents();
    }
    state.counters["records"] = model.rowCount();
}
BENCHMARK(BM_HistoryLoadIntoView)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_HistorySort(benchmark::State& state)
{
    const QString& file = historyFile();
    ClientHistoryModel model;
    model.setLocale(QLocale(QLocale::Chinese, QLocale::China));
    model.load(file);
    const int column = static_cast<int>(state.range(0));
    for (auto _ : state) {
        model.sort(column);
        benchmark::DoNotOptimize(model.text(0, column));
    }
    state.SetLabel(ClientHistoryModel::heading(column).toStdString());
}
BENCHMARK(BM_HistorySort)
    ->Arg(ClientHistoryModel::Received)
    ->Arg(ClientHistoryModel::Event)
    ->Arg(ClientHistoryModel::Computer)
    ->Unit(benchmark::kMillisecond);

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
