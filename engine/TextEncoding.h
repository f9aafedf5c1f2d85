#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace engine {

// Converts bytes in the system's legacy 8-bit code page to UTF-8.
using AnsiDecoder = std::function<std::string(std::string_view)>;

bool isValidUtf8(std::string_view bytes);

// UTF-16LE bytes (without their byte-order mark) as UTF-8; a lone surrogate or a trailing odd
// byte becomes U+FFFD.
std::string utf16LeToUtf8(std::string_view bytes);

// A settings file's bytes as UTF-8 text: UTF-16LE with a byte-order mark is decoded, valid
// UTF-8 (with or without its mark) passes unchanged, anything else is taken to be in the
// legacy code page, as files written by older programs are.
std::string settingsTextToUtf8(std::string_view bytes, const AnsiDecoder& fromAnsi);

} // namespace engine
