// The end-to-end test's way into the text index dravin.exe keeps, as the Linux program's
// --search is there (the Windows program reads no command line):
//     dravin_win_search ROOT [--json] WORDS...
// searches the index of the pictures under ROOT in this user's data folder, prints what the
// Linux --search prints and ends as it does (0 found, 1 nothing, 2 no index).
#include "app/FolderTools.h"
#include "app/SearchCommand.h"
#include "engine/Utf8Path.h"
#include "platform/Paths.h"
#include "platform/sqlite/SqliteTextIndex.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

int wmain(int argc, wchar_t** argv)
{
    // The UTF-8 bytes as they are, for the script on the other side of Wine's pipe.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    if (argc < 3) {
        std::fputs("usage: dravin_win_search ROOT [--json] WORDS...\n", stderr);
        return 64;
    }
    // The root as the program names its index after it.
    const fs::path root = app::withoutTrailingSeparators(fs::path(argv[1]).lexically_normal());
    bool json = false;
    std::string words;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = engine::utf8Text(fs::path(argv[i]));
        if (arg == "--json") {
            json = true;
        } else {
            words += (words.empty() ? "" : " ") + arg;
        }
    }
    std::unique_ptr<platform::TextIndexStore> store;
    std::error_code ec;
    if (fs::exists(platform::SqliteTextIndex::fileFor(root, platform::userDataDir()), ec)) {
        store = std::make_unique<platform::SqliteTextIndex>(root);
    }
    const app::SearchCommandResult result = app::runSearchCommand(store.get(), root, words, json);
    std::fwrite(result.out.data(), 1, result.out.size(), stdout);
    std::fwrite(result.err.data(), 1, result.err.size(), stderr);
    return result.exitCode;
}
