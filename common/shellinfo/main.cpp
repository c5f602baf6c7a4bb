// brenvik-shellinfo: opens a program's data folder and settings the way every
// Brenvik program does and prints what the shell services see. Useful on a
// new PC before the café programs are set up, and as a quick check that the
// data folder is usable.
//
//   brenvik-shellinfo [--data-dir DIR] [--program NAME]
#include "common/Clock.h"
#include "common/CommandLine.h"
#include "common/DataFolder.h"
#include "common/EventLogFile.h"
#include "common/Registry.h"
#include "common/ShellServices.h"
#include "common/platform/LinuxProcessList.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

using namespace brenvik;

// Reports each finding on stdout in turn; a data folder that cannot be located or an event log
// that cannot be written ends the run with Failure.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("brenvik-shellinfo"));
    QCoreApplication::setApplicationVersion(QStringLiteral(BRENVIK_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Shows what the Brenvik shell services see on this PC."));
    const QCommandLineOption dataDir(QStringLiteral("data-dir"), QStringLiteral("Data folder."), QStringLiteral("DIR"));
    // With no --program given, the client's data folder is the one looked up.
    const QCommandLineOption program(QStringLiteral("program"), QStringLiteral("Program whose data folder to use."),
                                     QStringLiteral("NAME"), QStringLiteral("client"));
    parser.addOption(dataDir);
    parser.addOption(program);
    CommandLine::process(parser, QCoreApplication::arguments());

    QTextStream out(stdout);
    QTextStream err(stderr);

    const DataFolder::Result folder = DataFolder::locate(parser.value(program), parser.value(dataDir));
    // On failure the error text goes to stderr and nothing further is checked.
    if (!folder.ok()) {
        err << folder.error() << Qt::endl;
        return CommandLine::Failure;
    }
    out << "数据文件夹: " << folder.value() << Qt::endl;

    Registry registry(DataFolder::registryFile(folder.value()));
    out << "设置文件: " << registry.filePath() << Qt::endl;
    // A settings problem is only reported; the lock flag is still read from whatever the registry
    // holds.
    if (registry.status() != Registry::Status::Ok) {
        out << "  " << registry.problem() << Qt::endl;
    }
    out << "锁定标志: " << (ShellServices::lockFlagSet(registry) ? "锁定" : "正常") << Qt::endl;
    out << "IP地址: " << ShellServices::LocalIP() << Qt::endl;

    const LinuxProcessList processes;
    const QList<ProcessInfo> running = processes.snapshot();
    out << "运行中的程序: " << running.size() << Qt::endl;
    // Only the last five entries of the snapshot are listed: with 12 processes i runs from 7 to
    // 11, and with 3 the max keeps the start at 0.
    for (qsizetype i = std::max<qsizetype>(0, running.size() - 5); i < running.size(); ++i) {
        out << "  " << running[i].pid << "  " << running[i].path << Qt::endl;
    }

    const SystemClock clock;
    EventLogFile log(folder.value(), clock);
    // Appending records this check and shows the log can be written; failing here returns Failure
    // after the earlier lines were already printed.
    if (!log.append(QStringLiteral("检查运行环境"))) {
        err << "无法写入 " << log.path() << ": " << log.error() << Qt::endl;
        return CommandLine::Failure;
    }
    const QStringList lines = log.lines();
    // The shown count and the mid() start agree: with 10 lines, 3 are shown from index 7; with 2,
    // both from index 0.
    out << "历史记录 (" << log.path() << ", 最后 " << std::min<qsizetype>(3, lines.size()) << " 行):" << Qt::endl;
    for (const QString& line : lines.mid(std::max<qsizetype>(0, lines.size() - 3))) {
        out << "  " << line << Qt::endl;
    }
    return CommandLine::Success;
}
