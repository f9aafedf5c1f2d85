#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace app {

// The path without its trailing separators: "…/2015-12-21/" names what a link points to,
// "…/2015-12-21" the link itself.
std::filesystem::path withoutTrailingSeparators(std::filesystem::path path);

// Deletes the folder and everything in it. Symbolic links are removed as links and their
// targets are never touched, the folder itself included: a folder that is a link loses only
// the link. An entry that cannot be deleted does not stop the rest; the result lists one line
// per failure ("删除失败:<path> (<reason>)"), empty when everything went.
//
// `progress`, when given, is told the number of entries removed so far after each one and
// stops the deletion by returning false.
std::vector<std::string> removeFolderTree(
    const std::filesystem::path& folder,
    const std::function<bool(std::size_t removed)>& progress = {});

} // namespace app
