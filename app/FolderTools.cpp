#include "FolderTools.h"

namespace app {

std::filesystem::path withoutTrailingSeparators(std::filesystem::path path)
{
    while (path.has_relative_path() && path.filename().empty()) {
        path = path.parent_path();
    }
    return path;
}

} // namespace app
