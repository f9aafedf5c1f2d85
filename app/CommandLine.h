#pragma once

#include <span>
#include <string>
#include <string_view>

namespace app {

// What a start of `dravin` was asked for on its command line.
struct CommandLine
{
    enum class Action
    {
        // Run: start the program, or hand `command` to the one already running.
        Start,
        // Print the usage, or the version, and end with 0 without touching a display or a file.
        Help,
        Version,
        // Print `problem` and the usage and end with 2.
        Misuse,
        // Print the saved pictures whose text holds `words` and end, without a window.
        Search,
    };
    // What a start hands to a running program, or does itself once its window is up.
    enum class Command
    {
        // A plain start: brings a running window to the front.
        Raise,
        Toggle,
        Capture,
        // Opens the window that browses the saved pictures.
        Browse,
    };

    Action action = Action::Start;
    Command command = Command::Raise;
    std::string problem;
    // For Search: the words, as typed after --search and joined by spaces; JSON instead of
    // lines of text.
    std::string words;
    bool json = false;
};

// One option of the command line; adding an option is adding a row to the table.
struct CommandOption
{
    std::string_view name;
    // Another spelling ("-h"), or empty.
    std::string_view alias;
    CommandLine::Action action;
    // What a Start option asks for.
    CommandLine::Command command;
    std::string_view summary;
};

std::span<const CommandOption> commandOptions();

// The arguments after the program's name. --help and --version win over everything else;
// a start takes at most one command; anything not in the table is a misuse. Every argument
// after --search but --json is a word to look for.
CommandLine parseCommandLine(std::span<const std::string> arguments);

// The text --help prints (and a misuse after its problem), ending with a newline.
std::string usageText();

} // namespace app
