#pragma once

#include <string>
#include <string_view>

namespace platform {

// The program's text is UTF-8; the system's wide calls take UTF-16. Invalid input becomes
// U+FFFD rather than failing.
std::wstring toWide(std::string_view utf8);
std::string toUtf8(std::wstring_view wide);

} // namespace platform
