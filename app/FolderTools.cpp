#include "FolderTools.h"

#include "engine/Utf8Path.h"

#include <system_error>

namespace app {
namespace fs = std::filesystem;

namespace {

void removeEntry(const fs::path& path, std::vector<std::string>& failures)
{
    const auto fail = [&](const std::string& reason) {
        failures.push_back("删除失败:" + engine::utf8Text(path) + " (" + reason + ")");
    };
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (ec) {
        fail(ec.message());
        return;
    }
    if (fs::is_directory(status)) {
        fs::directory_iterator it(path, ec);
        for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
            removeEntry(it->path(), failures);
        }
        if (ec) {
            fail(ec.message());
            return;
        }
    }
    if (!fs::remove(path, ec) || ec) {
        fail(ec ? ec.message() : std::string("not found"));
    }
}

} // namespace

std::vector<std::string> removeFolderTree(const fs::path& folder)
{
    // "…/2015-12-21/" names what a link points to; without the trailing separator the link
    // itself is looked at.
    fs::path path = folder;
    while (path.has_relative_path() && path.filename().empty()) {
        path = path.parent_path();
    }
    std::vector<std::string> failures;
    removeEntry(path, failures);
    return failures;
}

} // namespace app
