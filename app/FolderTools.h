#pragma once

#include <filesystem>

namespace app {

// The path without its trailing separators: "…/2015-12-21/" names what a link points to,
// "…/2015-12-21" the link itself.
std::filesystem::path withoutTrailingSeparators(std::filesystem::path path);

} // namespace app
