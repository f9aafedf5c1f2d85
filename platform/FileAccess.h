#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// True when the folder exists and new files can be created in it.
bool folderWritable(const std::filesystem::path& folder);

// The file's bytes; nullopt when it does not exist. Throws std::system_error when it exists
// but cannot be read.
std::optional<std::string> readWholeFile(const std::filesystem::path& path);

// Text in the system's legacy 8-bit code page as UTF-8. Where there is none (Linux), the
// bytes come back unchanged.
std::string ansiToUtf8(std::string_view text);

} // namespace platform
