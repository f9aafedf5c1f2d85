#include "DayFolders.h"

#include "engine/PicturePath.h"
#include "engine/Utf8Path.h"
#include "platform/AtomicFile.h"
#include "platform/FileAccess.h"
#include "platform/StaleFiles.h"

#include <algorithm>
#include <map>
#include <optional>
#include <system_error>

namespace app {
namespace fs = std::filesystem;

namespace {

bool isRealFolder(const fs::path& path)
{
    std::error_code ec;
    return fs::is_directory(fs::symlink_status(path, ec)) && !ec;
}

// The file system of the folder's contents: a root that is a link leads to its target's.
std::optional<std::uint64_t> contentsFileSystem(const fs::path& folder)
{
    return platform::fileSystemOf(folder / ".");
}

bool holdsPicture(const fs::path& folder)
{
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (engine::isPictureFileName(engine::utf8Text(it->path().filename()))) {
            return true;
        }
    }
    return false;
}

struct DayFolder
{
    fs::path path;
    engine::DateTime date = 0;
    // A real folder on the root's file system; links and mounted folders are never entered.
    bool ours = false;
};

std::vector<DayFolder> listDayFolders(const fs::path& root)
{
    std::vector<DayFolder> folders;
    const auto rootSystem = contentsFileSystem(root);
    std::error_code ec;
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const auto date = engine::dayFolderDate(engine::utf8Text(it->path().filename()));
        std::error_code typeError;
        const fs::file_status status = it->symlink_status(typeError);
        if (!date || typeError || (!fs::is_directory(status) && !fs::is_symlink(status))) {
            continue;
        }
        const bool ours = fs::is_directory(status) && rootSystem &&
                          platform::fileSystemOf(it->path()) == rootSystem;
        folders.push_back({ it->path(), *date, ours });
    }
    return folders;
}

// Deletes one picture into the result; false when the work is to stop.
bool removePicture(const fs::path& path, SweepResult& result, const KeepGoing& keepGoing)
{
    std::error_code removeError;
    if (fs::remove(path, removeError)) {
        ++result.removedFiles;
    } else if (removeError) {
        result.failures.push_back({ path, removeError.message() });
    }
    if (keepGoing && !keepGoing(result.removedFiles)) {
        result.stopped = true;
        return false;
    }
    return true;
}

} // namespace

SweepResult sweepPictures(const fs::path& folder, const KeepGoing& keepGoing)
{
    SweepResult result;
    const auto folderSystem = platform::fileSystemOf(folder);
    if (!isRealFolder(folder) || !folderSystem) {
        result.othersKept = true;
        return result;
    }
    // Complete pictures among the leftovers of killed writes get their names (and go below);
    // broken ones are removed. A temporary a writer still holds stays, and keeps the folder.
    platform::recoverPictureTemporaries(folder);

    std::vector<fs::path> doomed;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        const bool picture = engine::isPictureFileName(engine::utf8Text(it->path().filename())) &&
                             fs::is_regular_file(it->symlink_status(typeError)) && !typeError &&
                             platform::fileSystemOf(it->path()) == folderSystem;
        if (picture) {
            doomed.push_back(it->path());
        } else {
            result.othersKept = true;
        }
    }
    if (ec) {
        result.failures.push_back({ folder, ec.message() });
        return result;
    }
    // In name order, so a list of failures reads in time order.
    std::sort(doomed.begin(), doomed.end());
    for (const fs::path& path : doomed) {
        if (!removePicture(path, result, keepGoing)) {
            return result;
        }
    }
    if (!result.othersKept && result.failures.empty()) {
        // Fails harmlessly when a picture arrived meanwhile: the folder is in use again.
        std::error_code removeError;
        result.folderRemoved = fs::remove(folder, removeError) && !removeError;
    }
    return result;
}

SweepResult removePictures(const fs::path& folder,
                           const std::vector<std::string>& names,
                           const KeepGoing& keepGoing)
{
    SweepResult result;
    const auto folderSystem = platform::fileSystemOf(folder);
    if (!isRealFolder(folder) || !folderSystem) {
        result.othersKept = true;
        return result;
    }
    for (const std::string& name : names) {
        const fs::path path = folder / engine::utf8Path(name);
        std::error_code typeError;
        const bool picture = engine::isPictureFileName(name) && path.parent_path() == folder &&
                             fs::is_regular_file(fs::symlink_status(path, typeError)) &&
                             !typeError && platform::fileSystemOf(path) == folderSystem;
        if (!picture) {
            // Gone already, or something this program did not write under a picture's name.
            if (fs::symlink_status(path, typeError).type() != fs::file_type::not_found) {
                result.othersKept = true;
            }
            continue;
        }
        if (!removePicture(path, result, keepGoing)) {
            return result;
        }
    }
    return result;
}

RetentionResult sweepExpiredDays(const fs::path& root,
                                 engine::DateTime today,
                                 int keepDays,
                                 const std::vector<engine::DateTime>& writtenThisRun,
                                 const std::vector<engine::DateTime>& recentlyWritten,
                                 const KeepGoing& keepGoing)
{
    RetentionResult result;
    if (keepDays <= 0) {
        return result;
    }
    std::vector<DayFolder> folders = listDayFolders(root);
    std::sort(folders.begin(), folders.end(), [](const DayFolder& a, const DayFolder& b) {
        return a.date > b.date;
    });
    std::optional<engine::DateTime> newestWithPictures;
    for (const DayFolder& folder : folders) {
        const bool thisRun = std::find(writtenThisRun.begin(), writtenThisRun.end(), folder.date) !=
                             writtenThisRun.end();
        if (folder.ours && !thisRun && holdsPicture(folder.path)) {
            newestWithPictures = folder.date;
            break;
        }
    }
    result.clock =
        engine::checkRetentionClock(today, keepDays, newestWithPictures, recentlyWritten);
    if (result.clock.verdict != engine::RetentionClock::Sane) {
        return result;
    }

    std::size_t removedFiles = 0;
    for (const DayFolder& folder : folders) {
        if (!engine::dayExpired(folder.date, today, keepDays)) {
            continue;
        }
        if (!folder.ours) {
            ++result.keptFolders;
            continue;
        }
        const std::size_t before = removedFiles;
        SweepResult sweep = sweepPictures(folder.path, [&](std::size_t removed) {
            removedFiles = before + removed;
            return !keepGoing || keepGoing(removedFiles);
        });
        result.failures.insert(result.failures.end(), sweep.failures.begin(), sweep.failures.end());
        result.removedFiles = removedFiles;
        // Named even when nothing went this time: a sweep stopped before ends here.
        result.deletedFrom.push_back(folder.path);
        if (sweep.stopped) {
            result.stopped = true;
            return result;
        }
        if (sweep.folderRemoved) {
            ++result.removedFolders;
        } else if (sweep.othersKept) {
            ++result.keptFolders;
        }
    }
    return result;
}

fs::path clearingName(const fs::path& dayFolder, std::uint64_t stamp)
{
    return dayFolder.parent_path() /
           ("." + engine::utf8Text(dayFolder.filename()) + ".deleting-" + std::to_string(stamp));
}

ClearResult finishClearing(const fs::path& aside,
                           const fs::path& dayFolder,
                           const KeepGoing& keepGoing)
{
    ClearResult result;
    SweepResult sweep = sweepPictures(aside, keepGoing);
    result.removedFiles = sweep.removedFiles;
    result.othersKept = sweep.othersKept;
    result.deletedFrom.push_back(dayFolder);
    if (sweep.stopped) {
        result.stopped = true;
        return result;
    }
    std::map<fs::path, fs::path> movedTo;
    bool whole = false;
    if (!sweep.folderRemoved && isRealFolder(aside)) {
        // What stays goes back where the user can see it: the whole folder when no new picture
        // has made the day's folder again, else entry by entry.
        try {
            whole = platform::renameIfFree(aside, dayFolder);
        } catch (const std::system_error&) {
        }
        std::error_code ec;
        if (!whole) {
            fs::create_directory(dayFolder, ec);
            std::vector<fs::path> left;
            for (fs::directory_iterator it(aside, ec), end; !ec && it != end; it.increment(ec)) {
                left.push_back(it->path());
            }
            for (const fs::path& entry : left) {
                try {
                    for (int n = 1;; ++n) {
                        const fs::path target =
                            platform::numberedName(dayFolder / entry.filename(), n);
                        if (platform::renameIfFree(entry, target)) {
                            movedTo[entry] = target;
                            break;
                        }
                    }
                } catch (const std::system_error& e) {
                    result.notMovedBack.push_back({ entry, e.code().message() });
                }
            }
            std::error_code removeError;
            fs::remove(aside, removeError);
        }
    }
    for (FileFailure& failure : sweep.failures) {
        if (whole) {
            failure.path = dayFolder / failure.path.filename();
        } else if (const auto moved = movedTo.find(failure.path); moved != movedTo.end()) {
            failure.path = moved->second;
        }
        result.failures.push_back(std::move(failure));
    }
    return result;
}

std::vector<std::pair<fs::path, fs::path>> unfinishedClearings(const fs::path& root)
{
    std::vector<std::pair<fs::path, fs::path>> found;
    std::error_code ec;
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string day = engine::clearingFolderDay(engine::utf8Text(it->path().filename()));
        if (!day.empty() && isRealFolder(it->path())) {
            found.emplace_back(it->path(), root / engine::utf8Path(day));
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<fs::path> dayFoldersUnder(const fs::path& root)
{
    std::vector<fs::path> folders;
    for (const DayFolder& folder : listDayFolders(root)) {
        if (folder.ours) {
            folders.push_back(folder.path);
        }
    }
    return folders;
}

} // namespace app
