/*
 * Inspects and edits the raw argv before the application object exists, and runs a
 * QCommandLineParser with the same help, version and error handling for every program. hasOption
 * and takeOption look only at argv[1] onward, leaving the program name alone. takeOption compacts
 * argv in place and lowers argc. process exits the program itself for help, version and bad usage,
 * so its callers go on only with a usable command line.
 */
#include "common/CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <cstdlib>
#include <cstring>

namespace brenvik::CommandLine {

bool hasOption(int argc, char** argv, std::initializer_list<std::string_view> options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        for (const std::string_view option : options) {
            // A prefix counts only if the option ends there or is followed by '=', so "--importer"
            // does not match "--import".
            if (argument.starts_with(option) && (argument.size() == option.size() || argument[option.size()] == '=')) {
                return true;
            }
        }
    }
    return false;
}

bool asksForHelp(int argc, char** argv)
{
    return hasOption(argc, argv, {"--help", "-h", "--help-all"});
}

QString takeOption(int& argc, char** argv, std::string_view option)
{
    QString value;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        // Each occurrence overwrites value, so in "--name a --name=b" the later one wins and both
        // are removed.
        if (argument == option && i + 1 < argc) {
            value = QString::fromLocal8Bit(argv[++i]);
            continue;
        }
        if (argument.size() > option.size() && argument.starts_with(option) && argument[option.size()] == '=') {
            value = QString::fromLocal8Bit(argv[i] + option.size() + 1);
            continue;
        }
        // Every other argument is shifted down over the removed ones; for example, {prog, --name,
        // x, -v} becomes {prog, -v} with argc 2.
        argv[kept++] = argv[i];
    }
    // The slots past the new argc are nulled, so argv[argc] stays a null pointer.
    for (int i = kept; i < argc; ++i) {
        argv[i] = nullptr;
    }
    argc = kept;
    return value;
}

void process(QCommandLineParser& parser, const QStringList& arguments, int maxPositional)
{
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const auto usageError = [&parser](const QString& error) {
        QTextStream err(stderr);
        err << QCoreApplication::applicationName() << ": " << error << Qt::endl << Qt::endl << parser.helpText();
        err.flush();
        std::exit(BadUsage);
    };
    if (!parser.parse(arguments)) {
        usageError(parser.errorText());
    }
    // --help-all also prints the help and exits with Success.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        parser.showHelp(Success);
    }
    if (parser.isSet(version)) {
        parser.showVersion();
    }
    // Only the first surplus argument is named in the error; with maxPositional 0, any positional
    // argument is refused.
    if (parser.positionalArguments().size() > maxPositional) {
        usageError(QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().at(maxPositional)));
    }
}

} // namespace brenvik::CommandLine
