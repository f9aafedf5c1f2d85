#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace platform {

// Writes to a temporary file in the target's folder, flushes it and renames it over the
// target, so the target is either the old file or the complete new one, never a torn one.
// A failure throws engine::Error naming the path and removes the temporary file.
void writeFileAtomic(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);
void writeFileAtomic(const std::filesystem::path& target, const std::string& text);

// Creates the folder and its missing parents; throws engine::Error("创建目录失败:" + folder).
void ensureFolder(const std::string& folder);

} // namespace platform
