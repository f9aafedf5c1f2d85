#include "DateTimeFormat.h"

#include <cstddef>

namespace engine {

namespace {

char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

void appendNumber(std::string& out, int value, int width)
{
    std::string digits = std::to_string(value);
    if (digits.size() < static_cast<std::size_t>(width))
        out.append(static_cast<std::size_t>(width) - digits.size(), '0');
    out += digits;
}

void formatPattern(std::string& out,
                   std::string_view pattern,
                   const DateTimeParts& parts,
                   const FormatSettings& settings)
{
    // Whether the last letter token was an hour: that alone turns "m" into minutes, so
    // "HH:mm" and "HH时mm分" both give minutes while "yyyy-mm" gives the month.
    bool afterHour = false;
    std::size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        const char letter = lower(c);
        if (letter == 'y' || letter == 'm' || letter == 'd' || letter == 'h' || letter == 's') {
            std::size_t run = 1;
            const std::size_t maxRun = letter == 'y' ? 4 : 2;
            while (run < maxRun && i + run < pattern.size() && lower(pattern[i + run]) == letter)
                ++run;
            i += run;
            const int width = static_cast<int>(run);
            switch (letter) {
                case 'y':
                    if (run <= 2)
                        appendNumber(out, parts.year % 100, 2);
                    else
                        appendNumber(out, parts.year, 4);
                    break;
                case 'm':
                    appendNumber(out, afterHour ? parts.minute : parts.month, width);
                    break;
                case 'd':
                    appendNumber(out, parts.day, width);
                    break;
                case 'h':
                    appendNumber(out, parts.hour, width);
                    break;
                default:
                    appendNumber(out, parts.second, width);
                    break;
            }
            afterHour = letter == 'h';
            continue;
        }
        if (c == '/')
            out += settings.dateSeparator;
        else if (c == ':')
            out += settings.timeSeparator;
        else
            out += c; // bytes of multi-byte UTF-8 characters never match a letter
        ++i;
    }
}

} // namespace

std::string formatDateTime(std::string_view pattern, DateTime value, const FormatSettings& settings)
{
    const DateTimeParts parts = decodeDateTime(value);
    std::string out;
    if (pattern.empty()) {
        formatPattern(out, settings.shortDateFormat, parts, settings);
        out += ' ';
        formatPattern(out, settings.longTimeFormat, parts, settings);
    } else {
        formatPattern(out, pattern, parts, settings);
    }
    return out;
}

} // namespace engine
