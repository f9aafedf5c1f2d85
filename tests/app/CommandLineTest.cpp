/*
 * Checks app::parseCommandLine and the usage text against fixed tables. The first test feeds
 * argument lists without a program name and compares the action, command and problem text; the
 * second covers how arguments after --search become the search words. The third checks that
 * usageText mentions every entry of commandOptions, so the table and the text cannot drift apart.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Action = app::CommandLine::Action;
using Command = app::CommandLine::Command;

TEST(CommandLine, EachArgumentListGivesOneAnswer)
{
    // One expected outcome per argument list; problem is compared as text, so "" means no problem
    // is reported.
    struct Case
    {
        std::vector<std::string> arguments;
        Action action;
        Command command;
        const char* problem;
    };
    // Wherever the action is not Start, the command stays at its default Raise, even when a
    // command option was given.
    const Case cases[] = {
        { {}, Action::Start, Command::Raise, "" },
        { { "--capture" }, Action::Start, Command::Capture, "" },
        { { "--browse" }, Action::Start, Command::Browse, "" },
        { { "--toggle" }, Action::Start, Command::Toggle, "" },
        { { "--capture", "--capture" }, Action::Start, Command::Capture, "" },
        { { "--help" }, Action::Help, Command::Raise, "" },
        { { "-h" }, Action::Help, Command::Raise, "" },
        { { "--version" }, Action::Version, Command::Raise, "" },
        // Help and version win over everything else, a misuse too.
        { { "--capture", "--help" }, Action::Help, Command::Raise, "" },
        { { "--bogus", "--help" }, Action::Help, Command::Raise, "" },
        { { "--version", "--help" }, Action::Help, Command::Raise, "" },
        { { "--help", "--version" }, Action::Help, Command::Raise, "" },
        { { "--toggle", "--version" }, Action::Version, Command::Raise, "" },
        { { "--bogus" }, Action::Misuse, Command::Raise, "unknown option '--bogus'" },
        { { "-x" }, Action::Misuse, Command::Raise, "unknown option '-x'" },
        { { "--Capture" }, Action::Misuse, Command::Raise, "unknown option '--Capture'" },
        { { "picture.jpg" }, Action::Misuse, Command::Raise, "unexpected argument 'picture.jpg'" },
        { { "" }, Action::Misuse, Command::Raise, "unexpected argument ''" },
        { { "--capture", "--toggle" },
          Action::Misuse,
          Command::Raise,
          "--capture and --toggle cannot be combined" },
        { { "--capture", "--bogus" }, Action::Misuse, Command::Raise, "unknown option '--bogus'" },
        { { "--search" }, Action::Misuse, Command::Raise, "--search needs the words to look for" },
        { { "--search", "" },
          Action::Misuse,
          Command::Raise,
          "--search needs the words to look for" },
        { { "--json" }, Action::Misuse, Command::Raise, "--json goes with --search" },
        { { "--capture", "--search", "x" },
          Action::Misuse,
          Command::Raise,
          "--capture and --search cannot be combined" },
        { { "--search", "x", "--help" }, Action::Help, Command::Raise, "" },
    };
    for (const Case& c : cases) {
        // Brackets keep empty arguments visible in the trace: { "--capture", "" } shows as
        // "[--capture][]".
        std::string shown;
        for (const std::string& argument : c.arguments)
            shown += "[" + argument + "]";
        SCOPED_TRACE(shown);
        // The empty list gives Start with Raise, so the parser is not given the program's own
        // name.
        const app::CommandLine line = app::parseCommandLine(c.arguments);
        EXPECT_EQ(line.action, c.action);
        EXPECT_EQ(line.command, c.command);
        EXPECT_EQ(line.problem, c.problem);
    }
}

TEST(CommandLine, EverythingAfterSearchIsAWordButJson)
{
    struct Case
    {
        std::vector<std::string> arguments;
        const char* words;
        bool json;
    };
    // Words are the arguments after --search joined by single spaces, except --json, which counts
    // before or after --search.
    const Case cases[] = {
        { { "--search", "发票" }, "发票", false },
        { { "--search", "发票", "4711" }, "发票 4711", false },
        { { "--json", "--search", "invoi" }, "invoi", true },
        { { "--search", "--capture", "-x", "--json" }, "--capture -x", true },
        { { "--search", "a \"quoted\" NEAR(b)" }, "a \"quoted\" NEAR(b)", false },
    };
    for (const Case& c : cases) {
        const app::CommandLine line = app::parseCommandLine(c.arguments);
        EXPECT_EQ(line.action, Action::Search) << c.words;
        EXPECT_EQ(line.words, c.words);
        EXPECT_EQ(line.json, c.json) << c.words;
    }
}

TEST(CommandLine, UsageListsEveryOptionOfTheTable)
{
    const std::string usage = app::usageText();
    // rfind with position 0 only matches at the start, so this checks that the text begins with
    // the usage line.
    EXPECT_EQ(usage.rfind("Usage: dravin [--capture | --toggle | --browse]\n", 0), 0u) << usage;
    for (const app::CommandOption& option : app::commandOptions()) {
        EXPECT_NE(usage.find(std::string(option.name)), std::string::npos) << option.name;
        EXPECT_NE(usage.find(std::string(option.summary)), std::string::npos) << option.name;
        // An empty summary would pass the find above, because find("") returns 0, so it is ruled
        // out on its own.
        EXPECT_FALSE(option.summary.empty()) << option.name;
    }
    EXPECT_EQ(usage.back(), '\n');
}

} // namespace
