#include "fakes/TempDir.h"

#include "app/FolderTools.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A file that cannot be deleted stops nothing: everything else goes, and every failure is
// named. Runs as an unprivileged user in a child, since root may delete anything.
TEST(FolderToolsFailureTest, CarriesOnPastWhatItCannotDeleteAndNamesEachFailure)
{
    const fakes::TempDir dir;
    fs::permissions(dir.path(), fs::perms::all);
    const fs::path today = dir.path() / "2015-12-21";
    for (const char* locked : { "locked1", "locked2" }) {
        fs::create_directories(today / locked);
        std::ofstream(today / locked / "a.jpg") << "a";
        fs::permissions(today / locked, fs::perms(0555));
    }
    std::ofstream(today / "b.jpg") << "b";
    std::ofstream(today / "c.jpg") << "c";
    fs::permissions(today, fs::perms::all);

    EXPECT_EXIT(
        {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                std::_Exit(3);
            const std::vector<std::string> failures = app::removeFolderTree(today.string() + "/");
            bool named = failures.size() >= 2;
            for (const char* locked : { "locked1/a.jpg", "locked2/a.jpg" }) {
                bool found = false;
                for (const std::string& failure : failures)
                    found = found || failure.find(locked) != std::string::npos;
                named = named && found;
            }
            const bool othersGone = !fs::exists(today / "b.jpg") && !fs::exists(today / "c.jpg");
            std::_Exit(named && othersGone ? 0 : 1);
        },
        ::testing::ExitedWithCode(0),
        "");
}

} // namespace
