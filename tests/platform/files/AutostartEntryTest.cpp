/*
 * Checks how enabling and disabling autostart treat an entry file that already exists. A linked
 * entry is written through and stays a link, a read-only entry is refused and left unchanged, and
 * an entry under the old name is moved to the application id's name. The fixture gives each test a
 * configuration folder through XDG_CONFIG_HOME, with autostart and dotfiles subfolders, and
 * restores the variable afterwards. The autostart folder is opened to all users because the
 * read-only case writes from a child that drops privileges.
 */
#include "engine/Error.h"
#include "platform/xdg/XdgAutostart.h"
#include "support/ChildCheck.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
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
        // 0755 lets a child running without privileges pass through the folder.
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

    fs::path entry() const { return m_folder / "autostart" / (DRAVIN_APP_ID ".desktop"); }

    fs::path m_folder;
    // An empty optional means the variable was unset, so TearDown unsets it again instead of
    // setting it to an empty string.
    std::optional<std::string> m_oldConfig;
    platform::XdgAutostart m_autostart;
};

TEST_F(AutostartEntryFile, LinkedEntryStaysLinked)
{
    const fs::path kept = m_folder / "dotfiles" / "dravin.desktop";
    std::ofstream(kept) << "old";
    // An absolute link from the autostart folder into dotfiles. After enable, the new text must be
    // in the linked file.
    fs::create_symlink(kept, entry());
    ASSERT_TRUE(m_autostart.enable("/opt/dravin/dravin"));
    EXPECT_TRUE(fs::is_symlink(entry()));
    EXPECT_EQ(read(kept), platform::autostartEntryText("/opt/dravin/dravin"));
}

TEST_F(AutostartEntryFile, ReadOnlyEntryIsRefusedAndKept)
{
    std::ofstream(entry()) << "old";
    fs::permissions(entry(), fs::perms(0444));
    // Runs without privileges, because a privileged process can write despite a 0444 mode and the
    // check would then prove nothing.
    testsupport::expectInChild([&]() -> std::string {
        if (auto failure = testsupport::dropPrivileges(); !failure.empty())
            return failure;
        try {
            m_autostart.enable("/opt/dravin/dravin");
            // A false return also counts as a failure here: the refusal has to come as a thrown
            // engine::Error.
            return "written";
        } catch (const engine::Error&) {
            return {};
        }
    });
    EXPECT_EQ(read(entry()), "old");
    // The mode must be kept as well as the text.
    EXPECT_EQ(fs::status(entry()).permissions(), fs::perms(0444));
}

// Earlier editions named the entry Plarvex.desktop: enabling or disabling moves it to the
// application id's name first, so exactly one entry (or none) is left.
TEST_F(AutostartEntryFile, OldEntryIsMovedToTheApplicationIdsName)
{
    const fs::path old = m_folder / "autostart" / "Plarvex.desktop";
    const fs::path kept = m_folder / "dotfiles" / "Plarvex.desktop";
    const std::string current = platform::autostartEntryText("/opt/dravin/dravin");
    struct Case
    {
        const char* what;
        std::function<void()> make;
        bool enable;
        // What the entry is afterwards: nullopt when there is none.
        std::optional<std::string> entry;
        bool linked;
    };
    const Case cases[] = {
        { "old entry, enabled", [&] { std::ofstream(old) << "old"; }, true, current, false },
        { "old entry, disabled", [&] { std::ofstream(old) << "old"; }, false, std::nullopt, false },
        { "old linked entry, enabled",
          [&] {
              std::ofstream(kept) << "old";
              fs::create_symlink(kept, old);
          },
          true,
          current,
          true },
        { "old and new entries, enabled",
          [&] {
              std::ofstream(old) << "old";
              std::ofstream(entry()) << "new";
          },
          true,
          current,
          false },
        { "old and new entries, disabled",
          [&] {
              std::ofstream(old) << "old";
              std::ofstream(entry()) << "new";
          },
          false,
          std::nullopt,
          false },
        { "new entry only, enabled",
          [&] { std::ofstream(entry()) << "new"; },
          true,
          current,
          false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All three names are cleared so each case starts only from what its make step creates.
        fs::remove(old);
        fs::remove(entry());
        fs::remove(kept);
        c.make();
        if (c.enable) {
            ASSERT_TRUE(m_autostart.enable("/opt/dravin/dravin"));
        } else {
            EXPECT_TRUE(m_autostart.disable());
        }
        // symlink_status makes an old entry that is a link count as present even when its target
        // is gone.
        EXPECT_FALSE(fs::exists(fs::symlink_status(old))) << "the old entry is still there";
        EXPECT_EQ(fs::exists(entry()), c.entry.has_value());
        if (c.entry) {
            EXPECT_EQ(read(entry()), *c.entry);
        }
        // In the linked case the old link itself is moved, so the new name is a link and the text
        // goes to the dotfiles file.
        EXPECT_EQ(fs::is_symlink(entry()), c.linked);
        if (c.linked) {
            EXPECT_EQ(read(kept), current);
        }
    }
    EXPECT_EQ(platform::XdgAutostart::oldEntryPath(), old);
    EXPECT_EQ(platform::XdgAutostart::entryPath(), entry());
}

} // namespace
