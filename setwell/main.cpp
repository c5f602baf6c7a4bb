// Setwell: sets up the Client of a café PC, in a window or, for installers
// and scripts, on the command line.
//
//   setwell [--data-dir DIR]                 the window
//   setwell [--data-dir DIR] --import FILE   enrols the PC with the file that
//                                            Server exported and writes the
//                                            missing settings with defaults
//
// DIR is the Client's data folder. --import needs no display. Exit codes: 0
// when the PC was enrolled or the window saved the settings, 1 when the work
// failed or the window was cancelled, 2 when the command line is wrong.
#include "common/CommandLine.h"
#include "common/DataFolder.h"
#include "common/Registry.h"
#include "common/dialogs/QtDialogs.h"
#include "setwell/SetwellDefaults.h"
#include "setwell/TfrmSetwell.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include <memory>

using namespace brenvik;

namespace {

enum ExitCode
{
    Success = 0,
    Failed = 1,
    Misused = 2
};

QTextStream& err()
{
    static QTextStream stream(stderr);
    return stream;
}

// The command-line mode needs no display; it is told apart before the
// application object exists.
bool wantsConsole(int argc, char** argv)
{
    return CommandLine::hasOption(argc, argv, {"--import"}) || CommandLine::asksForHelp(argc, argv);
}

bool hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

int runImport(const QString& enrolmentFile, const QString& dataFolder)
{
    const SetwellDefaults::Enrolled enrolled = SetwellDefaults::enrol(enrolmentFile, dataFolder);
    if (!enrolled.ok) {
        err() << QStringLiteral("没有登记：") << enrolled.error << Qt::endl;
        return Failed;
    }
    QTextStream out(stdout);
    const QString defaults = enrolled.defaults.isEmpty()
                                 ? QStringLiteral("设置已经齐全")
                                 : QStringLiteral("写入默认设置 %1 项").arg(enrolled.defaults.size());
    out << QStringLiteral("已登记到服务器：%1；%2。").arg(QDir::toNativeSeparators(enrolled.keyFile), defaults)
        << Qt::endl;
    return Success;
}

} // namespace

int main(int argc, char** argv)
{
    const bool console = wantsConsole(argc, argv);
    if (!console && !hasDisplay()) {
        QTextStream(stderr) << QStringLiteral("没有图形界面可用：请在桌面上运行 setwell，或用 --import FILE 登记本机。")
                            << Qt::endl;
        return Failed;
    }
    std::unique_ptr<QCoreApplication> app;
    if (console) {
        app = std::make_unique<QCoreApplication>(argc, argv);
    } else {
        app = std::make_unique<QApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("setwell"));

    QCommandLineParser parser;
    parser.setApplicationDescription(TfrmSetwell::title());
    parser.addHelpOption();
    const QCommandLineOption dataDir(QStringLiteral("data-dir"), QStringLiteral("The Client's data folder."),
                                     QStringLiteral("DIR"));
    const QCommandLineOption import(
        QStringLiteral("import"),
        QStringLiteral("Enrol this PC with the enrolment file Server exported, write the missing settings and end."),
        QStringLiteral("FILE"));
    parser.addOptions({dataDir, import});
    if (!parser.parse(QCoreApplication::arguments())) {
        err() << parser.errorText() << Qt::endl;
        return Misused;
    }
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))) {
        parser.showHelp(Success);
    }
    if (!parser.positionalArguments().isEmpty() || (parser.isSet(import) && parser.value(import).isEmpty())) {
        err() << QStringLiteral("用法：setwell [--data-dir DIR] [--import FILE]") << Qt::endl;
        return Misused;
    }

    const DataFolder::Result folder = DataFolder::locate(QStringLiteral("client"), parser.value(dataDir));
    if (!folder.ok()) {
        err() << folder.error() << Qt::endl;
        return Failed;
    }
    if (console) {
        return runImport(parser.value(import), folder.value());
    }

    Registry registry(DataFolder::registryFile(folder.value()));
    QtDialogs dialogs;
    dialogs.setDescription(TfrmSetwell::title());
    if (!TfrmSetwell::admit(registry, dialogs)) {
        return Failed;
    }
    TfrmSetwell window(registry, folder.value(), dialogs);
    window.setNotice(registry.status() == Registry::Status::Ok ? QString() : registry.problem());
    window.show();
    return window.exec() == QDialog::Accepted ? Success : Failed;
}
