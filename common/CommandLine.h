// Looking at the command line before the application object exists: the
// programs choose between a console and a window from it.
#pragma once

#include <initializer_list>
#include <string_view>

namespace brenvik::CommandLine {

// Whether one of the arguments is one of the options, alone ("--import")
// or with its value attached ("--import=FILE").
bool hasOption(int argc, char** argv, std::initializer_list<std::string_view> options);

// Whether the help text is asked for ("--help", "-h", "--help-all").
bool asksForHelp(int argc, char** argv);

} // namespace brenvik::CommandLine
