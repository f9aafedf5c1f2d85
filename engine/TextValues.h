#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Surrounding white space (spaces, tabs, line breaks) removed.
std::string trim(std::string_view text);

// "0" false, any other number (decimals allowed) true, "true"/"false" in any case;
// anything else throws engine::Error.
bool strToBool(std::string_view text);

// Decimal with an optional sign, or hexadecimal after "$" or "0x"; leading blanks allowed.
// Anything else, or a value outside 32 bits, throws engine::Error.
int strToInt(std::string_view text);
std::optional<int> tryStrToInt(std::string_view text);

// 0x00BBGGRR.
using Color = std::uint32_t;

// A colour name ("clRed" …), "$" with hexadecimal digits, or a decimal integer;
// anything else throws engine::Error.
Color stringToColor(std::string_view text);
// The colour's name when it has one, else "$" and eight hexadecimal digits.
std::string colorToString(Color color);

} // namespace engine
