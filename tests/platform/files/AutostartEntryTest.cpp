#include "engine/Error.h"
#include "platform/xdg/XdgAutostart.h"
#include "support/ChildCheck.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The entry is written with the same care as the settings file: a linked entry (kept with
// the user's other dotfiles) stays linked, and one the user made read-only stays as it is.
class AutostartEntryFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "dravin-entry-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        fs::permissions(m_folder, fs::perms(0755));
        fs::create_directories(m_folder / "autostart");
        fs::create_directories(m_folder / "dotfiles");
        fs::permissions(m_folder / "autostart", fs::perms::all);
        if (const char* old = std::getenv("XDG_CONFIG_HOME"))
            m_oldConfig = old;
        ::setenv("XDG_CONFIG_HOME", m_folder.c_str(), 1);
    }
    void TearDown() override
    {
        if (m_oldConfig)
            ::setenv("XDG_CONFIG_HOME", m_oldConfig->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        fs::remove_all(m_folder);
    }

    fs::path entry() const { return m_folder / "autostart" / "Plarvex.desktop"; }

    fs::path m_folder;
    std::optional<std::string> m_oldConfig;
    platform::XdgAutostart m_autostart;
};

TEST_F(AutostartEntryFile, LinkedEntryStaysLinked)
{
    const fs::path kept = m_folder / "dotfiles" / "Plarvex.desktop";
    std::ofstream(kept) << "old";
    fs::create_symlink(kept, entry());
    ASSERT_TRUE(m_autostart.enable("/opt/dravin/dravin"));
    EXPECT_TRUE(fs::is_symlink(entry()));
    EXPECT_EQ(read(kept), platform::autostartEntryText("/opt/dravin/dravin"));
}

TEST_F(AutostartEntryFile, ReadOnlyEntryIsRefusedAndKept)
{
    std::ofstream(entry()) << "old";
    fs::permissions(entry(), fs::perms(0444));
    testsupport::expectInChild([&]() -> std::string {
        if (auto failure = testsupport::dropPrivileges(); !failure.empty())
            return failure;
        try {
            m_autostart.enable("/opt/dravin/dravin");
            return "written";
        } catch (const engine::Error&) {
            return {};
        }
    });
    EXPECT_EQ(read(entry()), "old");
    EXPECT_EQ(fs::status(entry()).permissions(), fs::perms(0444));
}

} // namespace
