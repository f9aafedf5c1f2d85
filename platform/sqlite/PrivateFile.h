#pragma once

#include <filesystem>

namespace platform {

// Makes the folder (and its parents) if it is not there, the folder itself readable by its
// owner only where the system has modes. False when it could not be made.
bool makePrivateFolder(const std::filesystem::path& folder);

// Creates an empty file readable and writable by its owner only (mode 0600 where the system has
// modes) unless one is there already. False when there is none and it could not be made.
bool createPrivateFile(const std::filesystem::path& file);

} // namespace platform
