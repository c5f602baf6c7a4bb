#include "common/CommandLine.h"

namespace brenvik::CommandLine {

bool hasOption(int argc, char** argv, std::initializer_list<std::string_view> options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        for (const std::string_view option : options) {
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

} // namespace brenvik::CommandLine
