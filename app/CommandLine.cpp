#include "CommandLine.h"

#include <array>
#include <cstddef>

namespace app {
namespace {

using Action = CommandLine::Action;
using Command = CommandLine::Command;

// clang-format off
constexpr std::array Options{
    CommandOption{ "--capture", "",   Action::Start,   Command::Capture, "take a picture now, as Ctrl+F4 does" },
    CommandOption{ "--toggle",  "",   Action::Start,   Command::Toggle,  "show or hide the window, as Ctrl+F3 does" },
    CommandOption{ "--browse",  "",   Action::Start,   Command::Browse,  "open the window that browses the saved pictures" },
    CommandOption{ "--search",  "",   Action::Search,  Command::Raise,   "print the saved pictures whose screen text holds WORDS, newest first" },
    CommandOption{ "--json",    "",   Action::Search,  Command::Raise,   "with --search: print them as JSON" },
    CommandOption{ "--help",    "-h", Action::Help,    Command::Raise,   "print this help and exit" },
    CommandOption{ "--version", "",   Action::Version, Command::Raise,   "print the version and exit" },
};
// clang-format on

const CommandOption* find(std::string_view argument)
{
    for (const CommandOption& option : Options) {
        if (argument == option.name || (!option.alias.empty() && argument == option.alias))
            return &option;
    }
    return nullptr;
}

} // namespace

std::span<const CommandOption> commandOptions()
{
    return Options;
}

CommandLine parseCommandLine(std::span<const std::string> arguments)
{
    CommandLine result;
    const CommandOption* chosen = nullptr;
    bool searching = false;
    bool json = false;
    for (const std::string& argument : arguments) {
        if (argument == "--json") {
            json = true;
            continue;
        }
        if (searching && argument != "--help" && argument != "-h" && argument != "--version") {
            result.words += (result.words.empty() ? "" : " ") + argument;
            continue;
        }
        const CommandOption* option = find(argument);
        if (!option) {
            if (result.problem.empty())
                result.problem =
                    (argument.starts_with('-') ? "unknown option " : "unexpected argument ") +
                    ("'" + argument + "'");
            continue;
        }
        if (option->action == Action::Help || option->action == Action::Version) {
            if (result.action != Action::Help)
                result.action = option->action;
            continue;
        }
        if (chosen && chosen != option && result.problem.empty())
            result.problem = std::string(chosen->name) + " and " + std::string(option->name) +
                             " cannot be combined";
        chosen = option;
        searching = option->action == Action::Search;
    }
    if (result.action == Action::Help || result.action == Action::Version) {
        result.problem.clear();
        result.words.clear();
        return result;
    }
    if (result.problem.empty() && json && !searching)
        result.problem = "--json goes with --search";
    if (result.problem.empty() && searching &&
        result.words.find_first_not_of(' ') == std::string::npos)
        result.problem = "--search needs the words to look for";
    if (!result.problem.empty()) {
        result.action = Action::Misuse;
        result.words.clear();
        return result;
    }
    if (searching) {
        result.action = Action::Search;
        result.json = json;
        return result;
    }
    if (chosen)
        result.command = chosen->command;
    return result;
}

std::string usageText()
{
    std::string synopsis;
    std::size_t width = 0;
    for (const CommandOption& option : Options) {
        if (option.action == Action::Start)
            synopsis += (synopsis.empty() ? "" : " | ") + std::string(option.name);
        std::size_t shown = option.name.size();
        if (!option.alias.empty())
            shown += option.alias.size() + 2;
        if (shown > width)
            width = shown;
    }
    std::string text = "Usage: dravin [" + synopsis +
                       "]\n"
                       "       dravin --search WORDS... [--json]\n"
                       "Takes a picture of the screen at a fixed interval and on demand.\n"
                       "Without an option it starts, or brings its running window to the front;\n"
                       "a command goes to the running program, or starts one that carries it out.\n"
                       "\n";
    for (const CommandOption& option : Options) {
        std::string shown = option.alias.empty()
                                ? std::string(option.name)
                                : std::string(option.alias) + ", " + std::string(option.name);
        shown.resize(width, ' ');
        text += "  " + shown + "  " + std::string(option.summary) + "\n";
    }
    return text;
}

} // namespace app
