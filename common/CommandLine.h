// The command line of every program: the exit codes, reading the options
// with --help and --version answered the same way everywhere, and looking
// at the arguments before the application object exists (to choose between
// a console and a window, or to keep an option away from Qt's own).
#pragma once

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <string_view>

class QCommandLineParser;

namespace brenvik::CommandLine {

// How every program ends.
enum ExitCode
{
    Success = 0,
    Failure = 1,  // it could not do its job (a failed log-on, a folder it cannot use, …)
    BadUsage = 2, // the command line was wrong
};

// Whether one of the arguments is one of the options, alone ("--import")
// or with its value attached ("--import=FILE").
bool hasOption(int argc, char** argv, std::initializer_list<std::string_view> options);

// Whether the help text is asked for ("--help", "-h", "--help-all").
bool asksForHelp(int argc, char** argv);

// Takes "--option VALUE" or "--option=VALUE" out of argv before the
// application object sees it (Qt's X11 platform takes "--name" and
// "-name" for itself) and returns the value; empty when the option is not
// there. A last "--option" without its value is left in place, so that
// reading the command line reports it.
QString takeOption(int& argc, char** argv, std::string_view option);

// Reads the arguments with the parser, which already holds the program's own
// options; --help, -h and --version are added here. Prints the help or the
// version to standard output and ends with Success when asked for them; an
// unknown option, a missing value or more than maxPositional positional
// arguments print the error and the usage to standard error and end with
// BadUsage. Returns only when the program may go on.
void process(QCommandLineParser& parser, const QStringList& arguments, int maxPositional = 0);

} // namespace brenvik::CommandLine
