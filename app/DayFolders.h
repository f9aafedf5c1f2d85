#pragma once

#include "engine/DateTime.h"
#include "engine/Retention.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace app {

// The one place pictures are deleted: retention, clearing today's folder and finishing a
// clearing that an earlier run left half-done. Only what this program writes goes — its
// pictures ("HH：mm：ss.jpg", "HH：mm：ss (2).png" …) as regular files directly inside a day
// folder, and the leftovers of its own interrupted writes. Links are never followed, nothing on
// another file system is touched, and a folder goes only when that left it empty. Everything
// here runs off the window's thread; `keepGoing`, when given, is asked after each deletion and
// stops the work by returning false.

struct FileFailure
{
    std::filesystem::path path;
    std::string reason;
};

// What removing the program's pictures from one folder did.
struct SweepResult
{
    std::size_t removedFiles = 0;
    bool folderRemoved = false;
    // The folder still holds what this program did not write: other files, folders, links,
    // entries on another file system.
    bool othersKept = false;
    std::vector<FileFailure> failures;
    bool stopped = false;
};

using KeepGoing = std::function<bool(std::size_t removedSoFar)>;

// Told, on the window's thread, which day folders pictures were deleted from.
using DeletedFrom = std::function<void(const std::vector<std::filesystem::path>& dayFolders)>;

// Deletes the program's pictures from `folder`, then the folder when it is left empty. The
// names are taken before the first deletion, so a picture written meanwhile stays.
SweepResult sweepPictures(const std::filesystem::path& folder, const KeepGoing& keepGoing = {});

// Deletes the named pictures of `folder` (a range of the day the user picked). A name that is
// no picture, or under which is a link, a folder or a file on another file system, stays; the
// folder stays too.
SweepResult removePictures(const std::filesystem::path& folder,
                           const std::vector<std::string>& names,
                           const KeepGoing& keepGoing = {});

struct RetentionResult
{
    // Not sane: nothing was looked at further, nothing deleted.
    engine::RetentionClockCheck clock;
    std::size_t removedFolders = 0;
    std::size_t removedFiles = 0;
    // Expired day folders left in place because they hold something else (or are links or on
    // another file system).
    std::size_t keptFolders = 0;
    // The day folders pictures were deleted from.
    std::vector<std::filesystem::path> deletedFrom;
    std::vector<FileFailure> failures;
    bool stopped = false;
};

// Sweeps the day folders under `root` that are more than keepDays - 1 days before today,
// unless the clock looks wrong (see engine::checkRetentionClock). `writtenThisRun`: the days
// whose folders this run has written to, which say nothing about the clock the run started
// with; `recentlyWritten`: those it wrote to within the last hour.
RetentionResult sweepExpiredDays(const std::filesystem::path& root,
                                 engine::DateTime today,
                                 int keepDays,
                                 const std::vector<engine::DateTime>& writtenThisRun,
                                 const std::vector<engine::DateTime>& recentlyWritten,
                                 const KeepGoing& keepGoing = {});

// The name a day folder is moved aside to while it is cleared, so that pictures taken during
// the clearing go into a new folder of the day's name: ".<day>.deleting-<stamp>".
std::filesystem::path clearingName(const std::filesystem::path& dayFolder, std::uint64_t stamp);

struct ClearResult
{
    std::size_t removedFiles = 0;
    // Files this program did not write were kept (and are back in the day folder).
    bool othersKept = false;
    // Pictures that could not be deleted, named where they are now (back in the day folder).
    std::vector<FileFailure> failures;
    // Something that could be neither deleted nor put back; it stays in the folder aside.
    std::vector<FileFailure> notMovedBack;
    // The day folders pictures were deleted from, by their own names (not the name aside).
    std::vector<std::filesystem::path> deletedFrom;
    bool stopped = false;
};

// Finishes clearing the day folder that was moved aside to `aside`: deletes its pictures, puts
// everything else back into `dayFolder` (with a numbered name where a new picture took the
// name meanwhile), then removes `aside`. Stopped midway, `aside` stays for the next start.
ClearResult finishClearing(const std::filesystem::path& aside,
                           const std::filesystem::path& dayFolder,
                           const KeepGoing& keepGoing = {});

// The folders directly under `root` that a clearing left (".<day>.deleting-<n>", real folders
// only), each with the day folder it belongs back to.
std::vector<std::pair<std::filesystem::path, std::filesystem::path>> unfinishedClearings(
    const std::filesystem::path& root);

// The real day folders directly under `root` on the root's own file system.
std::vector<std::filesystem::path> dayFoldersUnder(const std::filesystem::path& root);

} // namespace app
