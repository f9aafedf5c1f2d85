/*
 * Checks the autostart desktop entry: its exact text, how a program path is quoted into its Exec
 * line, and that enabling and disabling write and remove the entry under the folder named by
 * XDG_CONFIG_HOME. The fixture points XDG_CONFIG_HOME at a fresh temporary folder in SetUp.
 * TearDown restores or unsets the variable and deletes the folder, so each test starts with an
 * empty configuration folder and leaves the environment as it found it.
 */
#include "platform/xdg/XdgAutostart.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Returns the text after the first line that starts with "Exec=", or an empty string when there is
// no such line. Calling rfind from position 0 only matches at the very start of a line.
std::string execLine(const std::string& entry)
{
    std::istringstream lines(entry);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("Exec=", 0) == 0) {
            return line.substr(5);
        }
    }
    return {};
}

TEST(AutostartEntryText, IsAnApplicationEntryStartingTheProgram)
{
    EXPECT_EQ(autostartEntryText("/opt/dravin/dravin"),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Dravin\n"
              "Exec=\"/opt/dravin/dravin\"\n"
              "Terminal=false\n"
              "X-GNOME-Autostart-enabled=true\n");
}

TEST(AutostartEntryText, QuotesThePathSoEveryCharacterSurvives)
{
    struct Case
    {
        const char* path;
        const char* exec; // as written in the file
    };
    const Case cases[] = {
        { "/home/a b/My Apps/dravin", R"("/home/a b/My Apps/dravin")" },
        // Escaped inside the quotes, then every backslash doubled by the string escaping.
        { R"(/tmp/say "hi"/dravin)", R"("/tmp/say \\"hi\\"/dravin")" },
        { "/tmp/$HOME/`id`/dravin", R"("/tmp/\\$HOME/\\`id\\`/dravin")" },
        { R"(/tmp/a\b/dravin)", R"("/tmp/a\\\\b/dravin")" },
        { "/tmp/100%/dravin", R"("/tmp/100%%/dravin")" },
        { "/tmp/it's;(x)&y|z/dravin", R"("/tmp/it's;(x)&y|z/dravin")" },
        { "/home/用户/截屏 工具/dravin", R"("/home/用户/截屏 工具/dravin")" },
    };
    for (const Case& c : cases) {
        // The path is streamed after a failed comparison so the report names the case that broke.
        EXPECT_EQ(execLine(autostartEntryText(c.path)), c.exec) << c.path;
    }
}

// Each test gets its own configuration folder through $XDG_CONFIG_HOME.
class XdgAutostartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "dravin-autostart-XXXXXX").string();
        // mkdtemp rewrites the XXXXXX in place and returns null on failure, so afterwards pattern
        // holds the name of the folder it created.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        // Records whether the variable was set at all, because setting it to an empty string is
        // not the same as leaving it unset.
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) {
            m_oldConfig = old;
            m_hadConfig = true;
        }
        setenv("XDG_CONFIG_HOME", m_folder.c_str(), 1);
    }

    void TearDown() override
    {
        if (m_hadConfig) {
            setenv("XDG_CONFIG_HOME", m_oldConfig.c_str(), 1);
        } else {
            unsetenv("XDG_CONFIG_HOME");
        }
        fs::remove_all(m_folder);
    }

    // The expected entry location: the autostart folder under the configuration folder, with the
    // file named after the compile-time application id.
    fs::path entry() const { return m_folder / "autostart" / (DRAVIN_APP_ID ".desktop"); }

    static std::string read(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path m_folder;
    std::string m_oldConfig;
    bool m_hadConfig = false;
    XdgAutostart m_autostart;
};

TEST_F(XdgAutostartTest, EnableWritesTheEntryAndRewritesItWithTheCurrentPath)
{
    EXPECT_EQ(XdgAutostart::entryPath(), entry());
    ASSERT_TRUE(m_autostart.enable("/old place/dravin"));
    EXPECT_EQ(read(entry()), autostartEntryText("/old place/dravin"));

    // Enabling a second time with another path must replace the whole text, not append to it or
    // keep the first path.
    ASSERT_TRUE(m_autostart.enable("/new place/dravin"));
    EXPECT_EQ(read(entry()), autostartEntryText("/new place/dravin"));
    // Nothing but the entry is left behind in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(entry().parent_path()), {}), 1);
}

TEST_F(XdgAutostartTest, DisableRemovesTheEntryAndReportsWhenThereWasNone)
{
    ASSERT_TRUE(m_autostart.enable("/opt/dravin"));
    EXPECT_TRUE(m_autostart.disable());
    EXPECT_FALSE(fs::exists(entry()));
    // The second disable finds nothing to remove, so it returns false instead of succeeding again.
    EXPECT_FALSE(m_autostart.disable());
}

TEST_F(XdgAutostartTest, EnableReportsAFolderThatCannotBeMade)
{
    // A regular file named autostart blocks creating the folder, so enable has to report the
    // failure by returning false.
    std::ofstream(m_folder / "autostart") << "a file in the way";
    EXPECT_FALSE(m_autostart.enable("/opt/dravin"));
}

} // namespace
