#pragma once

#include <filesystem>

namespace app {

// Deletes the folder and everything in it. Symbolic links inside are removed as links; their
// targets are never touched. A file that cannot be deleted stops the deletion with an
// engine::Error naming it.
void removeFolderTree(const std::filesystem::path& folder);

} // namespace app
