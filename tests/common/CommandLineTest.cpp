/*
 * Tests three helpers that read the raw argc/argv pair before Qt parses it. Each case builds an
 * argv from owned std::string storage behind a program name, so the char pointers stay valid for
 * the call. hasOption must accept an option alone or in its "=value" form but not as a prefix of a
 * longer name. asksForHelp must know three spellings. takeOption must return the option's value
 * and remove the option from argv, lowering argc and keeping the terminating null entry.
 */
#include "common/CommandLine.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace brenvik;

TEST(CommandLine, AnOptionCountsAloneOrWithItsValueButNotAsThePrefixOfAnother)
{
    struct Case
    {
        std::vector<std::string> arguments; // after the program name
        bool expected;
    };
    const Case cases[] = {
        {{"--import", "room.txt"}, true},
        {{"--data-dir", "x", "--import=room.txt"}, true},
        {{"--importer"}, false},
        {{"--impor"}, false},
        {{"import"}, false},
        {{}, false},
    };
    for (const Case& c : cases) {
        // owned must outlive argv, because argv holds pointers into these strings' buffers. The
        // vector is fully filled before any pointer is taken, so no reallocation can move the
        // buffers afterwards.
        std::vector<std::string> owned{"setwell"};
        owned.insert(owned.end(), c.arguments.begin(), c.arguments.end());
        std::vector<char*> argv;
        for (std::string& argument : owned) {
            argv.push_back(argument.data());
        }
        // The failure message shows the last argument, or "(none)" for the empty case, so that
        // failing rows can be told apart.
        EXPECT_EQ(CommandLine::hasOption(static_cast<int>(argv.size()), argv.data(), {"--import"}), c.expected)
            << (c.arguments.empty() ? std::string("(none)") : c.arguments.back());
    }
}

TEST(CommandLine, HelpIsAskedForByAnyOfItsThreeSpellings)
{
    for (std::string help : {"--help", "-h", "--help-all"}) {
        std::string program = "bakmora";
        char* argv[] = {program.data(), help.data()};
        EXPECT_TRUE(CommandLine::asksForHelp(2, argv)) << help;
    }
    std::string program = "bakmora";
    std::string other = "--backup";
    char* argv[] = {program.data(), other.data()};
    EXPECT_FALSE(CommandLine::asksForHelp(2, argv));
}

TEST(CommandLine, AnOptionIsTakenOutBeforeQtSeesIt)
{
    struct Case
    {
        std::vector<std::string> arguments; // after the program name
        std::string value;
        std::vector<std::string> left;
    };
    // The value can come from the next argument or from after "=", and its spaces are kept ("PC
    // 02"). A longer name ("--names"), a single dash ("-name") and a trailing "--name" with no
    // value are all left in argv and give an empty result.
    const Case cases[] = {
        {{"--name", "PC01", "--data-dir", "d"}, "PC01", {"--data-dir", "d"}},
        {{"--data-dir", "d", "--name=PC 02"}, "PC 02", {"--data-dir", "d"}},
        {{"--names", "x"}, "", {"--names", "x"}},
        {{"-name", "x"}, "", {"-name", "x"}},
        {{"--name"}, "", {"--name"}},
        {{}, "", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> owned{"brenvik-client"};
        owned.insert(owned.end(), c.arguments.begin(), c.arguments.end());
        std::vector<char*> argv;
        for (std::string& argument : owned) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        // argc counts only the real arguments and not the null entry. takeOption must change it,
        // since the first row expects five entries to shrink to three.
        int argc = static_cast<int>(owned.size());
        const QString value = CommandLine::takeOption(argc, argv.data(), "--name");
        EXPECT_EQ(value.toStdString(), c.value);
        std::vector<std::string> left;
        for (int i = 1; i < argc; ++i) {
            left.emplace_back(argv[static_cast<size_t>(i)]);
        }
        EXPECT_EQ(left, c.left);
        // The null terminator must follow the remaining arguments. For example, removing "--name
        // PC01" from five entries leaves argc 3, and argv[3] must then be null.
        EXPECT_EQ(argv[static_cast<size_t>(argc)], nullptr);
    }
}
