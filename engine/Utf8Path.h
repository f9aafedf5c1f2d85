#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

// Paths travel through the program as UTF-8 text; these convert at the file-system boundary
// so the same code is right where the native narrow encoding is not UTF-8.
inline std::filesystem::path utf8Path(std::string_view text)
{
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string utf8Text(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace engine
