#include "FolderTools.h"

#include "engine/Error.h"
#include "engine/Utf8Path.h"

#include <system_error>

namespace app {
namespace fs = std::filesystem;

namespace {

void removeEntry(const fs::path& path)
{
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (ec) {
        throw engine::Error("删除失败:" + engine::utf8Text(path) + " (" + ec.message() + ")");
    }
    if (fs::is_directory(status)) {
        for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
            removeEntry(it->path());
        }
        if (ec) {
            throw engine::Error("删除失败:" + engine::utf8Text(path) + " (" + ec.message() + ")");
        }
    }
    if (!fs::remove(path, ec) || ec) {
        throw engine::Error("删除失败:" + engine::utf8Text(path) + " (" +
                            (ec ? ec.message() : std::string("not found")) + ")");
    }
}

} // namespace

void removeFolderTree(const fs::path& folder)
{
    removeEntry(folder);
}

} // namespace app
