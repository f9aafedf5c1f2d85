#pragma once

#include <filesystem>

namespace platform {

// The running executable's full path.
std::filesystem::path executablePath();
// The per-user configuration folder ($XDG_CONFIG_HOME, else ~/.config on Linux).
std::filesystem::path userConfigDir();

} // namespace platform
