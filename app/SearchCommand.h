#pragma once

#include "platform/TextIndexStore.h"

#include <filesystem>
#include <string>

namespace app {

// What `dravin --search` prints and how it ends.
struct SearchCommandResult
{
    int exitCode = 0; // 0: found; 1: nothing found; 2: no index, or it cannot be read
    std::string out;  // for standard output
    std::string err;  // for standard error
};

// Searches the index of the pictures under `root` (null: that root was never indexed), newest
// first, leaving out pictures no longer on disk. One line per picture, tab separated: day and
// time, the file's full path, the line the words were read in; or, with `json`, an array of
// objects with "path", "day", "time" and "line".
SearchCommandResult runSearchCommand(platform::TextIndexStore* store,
                                     const std::filesystem::path& root,
                                     const std::string& words,
                                     bool json);

} // namespace app
