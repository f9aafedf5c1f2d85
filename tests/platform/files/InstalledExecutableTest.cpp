#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Installed copies keep no settings beside themselves; portable ones (a build folder, a copy)
// do. Where the program lies decides, whoever runs it.
TEST(InstalledExecutable, SystemFoldersAndInstalledTreesAreInstalled)
{
    std::string pattern = (fs::temp_directory_path() / "dravin-installed-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path scratch = pattern;
    // A tree as `cmake --install --prefix` or a package lays it out, and a build folder.
    fs::create_directories(scratch / "tree" / "bin");
    fs::create_directories(scratch / "tree" / "share" / "applications");
    std::ofstream(scratch / "tree" / "share" / "applications" / (DRAVIN_APP_ID ".desktop"))
        << "[Desktop Entry]\n";
    fs::create_directories(scratch / "build" / "bin");
    fs::create_directories(scratch / "other" / "share" / "applications");
    std::ofstream(scratch / "other" / "share" / "applications" / "other.desktop") << "";
    fs::create_directories(scratch / "other" / "bin");
    fs::create_directories(scratch / "tree" / "libexec");

    struct Case
    {
        fs::path executable;
        bool installed;
    };
    const Case cases[] = {
        { "/usr/bin/dravin", true },
        { "/usr/local/bin/dravin", true },
        { "/usr/games/dravin", true },
        { "/opt/dravin/dravin", true },
        { "/opt/dravin/bin/dravin", true },
        { fs::path(DRAVIN_INSTALL_BINDIR) / "dravin", true },
        { scratch / "tree" / "bin" / "dravin", true },
        { scratch / "tree" / "bin" / ".." / "bin" / "dravin", true },
        // Names that only begin like a system folder.
        { "/usrx/bin/dravin", false },
        { "/optional/dravin", false },
        { "/home/someone/dravin/build/ci/bin/dravin", false },
        { scratch / "build" / "bin" / "dravin", false },
        // A tree without this program's menu entry, and the entry beside another folder.
        { scratch / "other" / "bin" / "dravin", false },
        { scratch / "tree" / "libexec" / "dravin", false },
        { "dravin", false },
        { "", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::installedExecutable(c.executable), c.installed) << c.executable;
    fs::remove_all(scratch);
}

} // namespace
