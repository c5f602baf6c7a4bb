// Client's desktop shell: reading a Programs.lst of 500 records (every
// program file checked), building the start menu and the desktop icons from
// it, and switching the language, which re-captions the start menu, the
// tray, the lock screen and the inbox. Goals: menu and desktop in 300 ms,
// a language switch in 50 ms.
#include "client/ClientCore.h"
#include "client/ui/ClientTray.h"
#include "client/ui/TbutForm.h"
#include "client/ui/TfrmLockedOnMeLea.h"
#include "client/ui/TfrmReceive.h"
#include "common/AnsiText.h"
#include "common/Registry.h"
#include "common/RegistryKeys.h"
#include "tests/client/ClientServices.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace brenvik;

namespace {

// Sizes of the generated Programs.lst: 500 program records spread over 20 menu groups.
constexpr int Records = 500;
constexpr int Groups = 20;

// A PC's folder with 500 programs: 100 on the desktop, the rest in 20
// groups and at the top of the menu, of every type.
struct Shell
{
    Shell()
        : registry(QDir(dir.path()).filePath(QStringLiteral("registry.ini")))
    {
        // `registry` can use `dir` here because `dir` is declared before it.
        registry.writeText(RegistryKeys::client(), QStringLiteral("启动设置程序?"), QStringLiteral("Yes"));
        const QDir folder(dir.path());
        folder.mkpath(QStringLiteral("bin"));
        // The list is written as the group names one per line, then the line OkOkOkOkThisEnd, then
        // four lines per record: place, program path, caption and type.
        QString list;
        for (int g = 0; g < Groups; ++g) {
            list += QStringLiteral("分组%1\r\n").arg(g);
        }
        list += QStringLiteral("OkOkOkOkThisEnd\r\n");
        const QString types[] = {QString(), QStringLiteral("游戏"), QStringLiteral("网络"), QStringLiteral("不收费")};
        for (int i = 0; i < Records; ++i) {
            // Every third program (i % 3 == 0) is a .txt file without the owner's execute bit, and
            // the rest are executable. The check of every program file therefore meets both kinds.
            const QString path = folder.filePath(
                QStringLiteral("bin/program%1%2").arg(i).arg(i % 3 == 0 ? QStringLiteral(".txt") : QString()));
            QFile program(path);
            program.open(QIODevice::WriteOnly);
            program.close();
            if (i % 3 != 0) {
                program.setPermissions(program.permissions() | QFile::ExeOwner);
            }
            // i % 5 == 0 puts the program on the desktop (100 of 500), i % 5 == 1 puts it at the
            // top of the menu, and the rest go to group i % 20. For example, i = 7 lands in 分组7
            // and i = 22 in 分组2. The type cycles through the four entries of `types` by i % 4.
            const QString place = i % 5 == 0   ? QStringLiteral("桌面")
                                  : i % 5 == 1 ? QStringLiteral("程序")
                                               : QStringLiteral("程序\\分组%1").arg(i % Groups);
            list += place + QStringLiteral("\r\n") + path + QStringLiteral("\r\n程序%1\r\n").arg(i) + types[i % 4] +
                    QStringLiteral("\r\n");
        }
        writeFile(QStringLiteral("Programs.lst"), list);
        // English.ini holds one section [NC] with a line "key=English text of key" for each listed
        // key.
        QString english = QStringLiteral("[NC]\r\n");
        for (const char* key :
             {"about",     "Program",   "doc",       "set",        "howlong",      "logoffmenu",   "Lock",
              "help",      "exit",      "shutdown",  "History",    "InteProp",     "ModiPassword", "startbtn",
              "CyberCard", "lockcap",   "lockcap2",  "lockcardid", "lockpassword", "type1",        "type2",
              "type3",     "btnonline", "btnunlock", "mnuSend",    "mnuview",      "mnu98",        "mnu95",
              "deflang",   "receive",   "msg"}) {
            english += QString::fromLatin1(key) + QStringLiteral("=English text of ") + QString::fromLatin1(key) +
                       QStringLiteral("\r\n");
        }
        writeFile(QStringLiteral("English.ini"), english);
        // `core` is built from `fakes` and `registry`, which are declared before it. The tray,
        // inbox, lock screen and form are all built before core->create() runs.
        core = std::make_unique<ClientCore>(
            fakes.services(), registry,
            ClientCore::Options{dir.path(), QStringLiteral("/x"), {}, QStringLiteral("/x"), QString()});
        form = std::make_unique<TbutForm>(*core, fakes.dialogs);
        lock = std::make_unique<TfrmLockedOnMeLea>(*core);
        inbox = std::make_unique<TfrmReceive>(*core);
        tray = std::make_unique<ClientTray>(*core);
        core->create();
    }
    // shutdown() runs before any member is destroyed. The members then go in reverse order: tray,
    // inbox, lock, form, core, fakes, registry and dir.
    ~Shell() { core->shutdown(); }
    void writeFile(const QString& name, const QString& text)
    {
        QFile file(QDir(dir.path()).filePath(name));
        file.open(QIODevice::WriteOnly);
        // Files are written through AnsiText::encode, the encoding the client reads them in.
        file.write(AnsiText::encode(text));
    }

    QTemporaryDir dir;
    Registry registry;
    test::ClientServices fakes;
    std::unique_ptr<ClientCore> core;
    std::unique_ptr<TbutForm> form;
    std::unique_ptr<TfrmLockedOnMeLea> lock;
    std::unique_ptr<TfrmReceive> inbox;
    std::unique_ptr<ClientTray> tray;
};

void BM_ReadProgramsLst(benchmark::State& state)
{
    Shell shell;
    const QString file = QDir(shell.dir.path()).filePath(ProgramList::fileName());
    for (auto _ : state) {
        // DoNotOptimize keeps the compiler from dropping the unused result of read().
        benchmark::DoNotOptimize(ProgramList::read(file));
    }
}
BENCHMARK(BM_ReadProgramsLst)->Unit(benchmark::kMillisecond);

// The start menu and the desktop built again from the settings, as at start.
void BM_BuildMenuAndDesktop(benchmark::State& state)
{
    Shell shell;
    for (auto _ : state) {
        Q_EMIT shell.core->settingsChanged();
    }
}
BENCHMARK(BM_BuildMenuAndDesktop)->Unit(benchmark::kMillisecond);

void BM_LanguageSwitch(benchmark::State& state)
{
    Shell shell;
    const QString english = QDir(shell.dir.path()).filePath(QStringLiteral("English.ini"));
    bool toEnglish = true;
    for (auto _ : state) {
        // Each iteration is one switch, alternating between English.ini and an empty path, so half
        // the switches go each way.
        shell.core->setLanguageFile(toEnglish ? english : QString());
        toEnglish = !toEnglish;
    }
}
BENCHMARK(BM_LanguageSwitch)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform lets the widgets be created and drawn without any display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
