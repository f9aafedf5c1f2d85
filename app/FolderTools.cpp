#include "FolderTools.h"

#include "engine/Utf8Path.h"

#include <system_error>

namespace app {
namespace fs = std::filesystem;

namespace {

struct Removal
{
    std::vector<std::string> failures;
    const std::function<bool(std::size_t)>& progress;
    std::size_t removed = 0;
    bool stopped = false;
};

std::string removalFailure(const fs::path& path, const std::string& reason)
{
    return "删除失败:" + engine::utf8Text(path) + " (" + reason + ")";
}

// `isFolder`: the entry itself is a folder (a link to one is not). The listing of a folder tells
// it for each entry without asking the file system again.
void removeEntry(const fs::path& path, bool isFolder, Removal& removal)
{
    if (removal.stopped) {
        return;
    }
    std::vector<std::string>& failures = removal.failures;
    const auto fail = [&](const std::string& reason) {
        failures.push_back(removalFailure(path, reason));
    };
    std::error_code ec;
    if (isFolder) {
        fs::directory_iterator it(path, ec);
        for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
            std::error_code typeError;
            const bool folder = !it->is_symlink(typeError) && it->is_directory(typeError);
            if (typeError) {
                failures.push_back(removalFailure(it->path(), typeError.message()));
                continue;
            }
            removeEntry(it->path(), folder, removal);
        }
        if (ec) {
            fail(ec.message());
            return;
        }
    }
    if (removal.stopped) {
        return;
    }
    if (!fs::remove(path, ec) || ec) {
        fail(ec ? ec.message() : std::string("not found"));
        return;
    }
    ++removal.removed;
    if (removal.progress && !removal.progress(removal.removed)) {
        removal.stopped = true;
    }
}

} // namespace

fs::path withoutTrailingSeparators(fs::path path)
{
    while (path.has_relative_path() && path.filename().empty()) {
        path = path.parent_path();
    }
    return path;
}

std::vector<std::string> removeFolderTree(const fs::path& folder,
                                          const std::function<bool(std::size_t)>& progress)
{
    Removal removal{ {}, progress };
    const fs::path root = withoutTrailingSeparators(folder);
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(root, ec);
    if (ec) {
        removal.failures.push_back(removalFailure(root, ec.message()));
        return std::move(removal.failures);
    }
    removeEntry(root, fs::is_directory(status), removal);
    return std::move(removal.failures);
}

} // namespace app
