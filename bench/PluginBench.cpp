// Client's plug-ins: loading eleven of them (the most that are started) at
// start-up, each with its start-menu entry and picture, then unloading them
// at exit. The goal is loading in 100 ms or less.
#include "client/ClientPlugins.h"
#include "client/Language.h"
#include "client/PluginMenu.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <deque>
#include <memory>

using namespace brenvik;

namespace {

class Menu : public PluginMenu
{
public:
    Entry addEntry(const QImage& picture, int position) override
    {
        m_pictures.push_back(picture);
        // The deque keeps earlier pictures at fixed addresses as more are pushed, so each returned
        // pointer stays valid; the last number is the new count, so the first entry gets 1.
        return {&m_menu, &m_pictures.back(), position, static_cast<int>(m_pictures.size())};
    }
    void setCaption(int, const QString&) override {}

private:
    int m_menu = 0;
    std::deque<QImage> m_pictures;
};

// A plug-in folder holding eleven menu plug-ins.
struct Folder
{
    Folder()
    {
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Names run from 1 to MaxLoaded: plugin1.so up to pluginN.so.
        for (int i = 1; i <= ClientPlugins::MaxLoaded; ++i) {
            const QString file = QStringLiteral("plugin%1.so").arg(i);
            const QString target = QDir(dir.path()).filePath(file);
            QFile::copy(QStringLiteral(BRENVIK_TEST_PLUGIN), target);
            QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            listings.append({QStringLiteral("插件%1").arg(i), file});
        }
    }
    QTemporaryDir dir;
    QList<ClientPlugins::Listing> listings;
};

void BM_LoadElevenPlugins(benchmark::State& state)
{
    Folder folder;
    Language language;
    for (auto _ : state) {
        Menu menu;
        auto plugins = std::make_unique<ClientPlugins>(language, folder.dir.path(), [] { return QString(); });
        const QStringList messages = plugins->load(folder.listings, menu);
        // Any message, or fewer started plug-ins than MaxLoaded, ends the run rather than timing a
        // partial load.
        if (!messages.isEmpty() || plugins->started().size() != ClientPlugins::MaxLoaded) {
            state.SkipWithError("the plug-ins did not all start");
            break;
        }
        // Unloading happens off the clock, so only loading is measured.
        state.PauseTiming();
        plugins.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadElevenPlugins)->Unit(benchmark::kMillisecond);

void BM_LoadAndUnloadElevenPlugins(benchmark::State& state)
{
    Folder folder;
    Language language;
    for (auto _ : state) {
        Menu menu;
        // The plug-ins live on the stack and are destroyed at the end of each iteration, so
        // unloading counts in the timing here.
        ClientPlugins plugins(language, folder.dir.path(), [] { return QString(); });
        benchmark::DoNotOptimize(plugins.load(folder.listings, menu));
    }
}
BENCHMARK(BM_LoadAndUnloadElevenPlugins)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // One line per started plug-in would drown the figures.
    QLoggingCategory::setFilterRules(QStringLiteral("brenvik.client.plugins.info=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
