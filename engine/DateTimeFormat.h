#pragma once

#include "DateTime.h"

#include <string>
#include <string_view>

namespace engine {

// Regional pieces the pattern formatter needs; the program fills them from the user's locale.
struct FormatSettings
{
    std::string dateSeparator = "/";
    std::string timeSeparator = ":";
    std::string shortDateFormat = "yyyy/M/d";
    std::string longTimeFormat = "HH:mm:ss";
};

// Formats with the pattern letters yyyy/yy, M/MM, d/dd, H/HH (24-hour, also h/hh), m/mm and
// s/ss, case-insensitive. "m"/"mm" are minutes when the last letter token before them was an
// hour, months otherwise. "/" and ":" become the locale's separators; any other character is
// copied. An empty pattern gives the short date, a space and the long time.
std::string formatDateTime(std::string_view pattern,
                           DateTime value,
                           const FormatSettings& settings = {});

} // namespace engine
