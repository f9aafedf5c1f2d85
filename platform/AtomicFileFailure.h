#pragma once

#include "engine/Error.h"

#include <filesystem>
#include <string>

// Shared by the per-OS byte writers: how a failed save is said.
namespace platform::detail {

// A step failed with the system's words for it; a full disk (or quota) is its own kind, so
// the capture can say the disk is full instead of a bare system message.
[[noreturn]] void failSave(const std::filesystem::path& target,
                           bool diskFull,
                           const std::string& reason);
// The target is something a file cannot be written over (a folder, a device …).
[[noreturn]] void failSave(const std::filesystem::path& target, engine::Cause cause);

} // namespace platform::detail
