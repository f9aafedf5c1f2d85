#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// A profile (INI) file held as its lines, so that a write changes only the one line it
// touches and keeps every other byte: comments, order, blank lines, BOM and line ends.
// Section and key lookup ignore ASCII case; the first of duplicate keys wins.
class IniDocument
{
public:
    static IniDocument parse(std::string_view text);

    // The value with one pair of surrounding quotes removed, or nullopt when absent.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;

    // Replaces the key's line, or appends it at the end of its section, or appends the
    // section. Values that would not read back identical are quoted. Returns false (and
    // changes nothing) for a value that cannot be stored on one line.
    bool setValue(std::string_view section, std::string_view key, std::string_view value);

    std::string text() const;

private:
    // The line end the file already uses, "\n" for a file without one.
    std::string lineEnding() const;

    struct Line
    {
        std::string content;
        std::string ending;
    };
    std::vector<Line> m_lines;
    bool m_bom = false;
};

} // namespace engine
