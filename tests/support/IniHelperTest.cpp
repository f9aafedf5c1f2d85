#include "support/IniHelper.h"
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace support;

namespace {

void writeFile(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::string readFile(const fs::path& path)
{
    std::string text;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            text.append(buffer, n);
        std::fclose(file);
    }
    return text;
}

// Runs a check in a forked child, so that what it changes for the whole process (user id,
// file size limit) ends with it. The check returns a description of what went wrong.
void expectInChild(const std::function<std::string()>& check)
{
    EXPECT_EXIT(
        {
            const std::string failure = check();
            std::fputs(failure.c_str(), stderr);
            std::_Exit(failure.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0),
        "");
}

// Root writes anywhere; an unprivileged user makes read-only folders real.
std::string dropPrivileges()
{
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
        return "cannot drop privileges";
    return {};
}

class IniHelperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "dravin-ini-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        fs::permissions(m_root, fs::perms(0755));
        fs::create_directories(m_root / "bin");
        fs::create_directories(m_root / "config");
        fs::permissions(m_root / "config", fs::perms::all);
        m_exe = m_root / "bin" / "dravin";

        if (const char* old = std::getenv("XDG_CONFIG_HOME"))
            m_oldXdg = old;
        ::setenv("XDG_CONFIG_HOME", (m_root / "config").c_str(), 1);
    }

    void TearDown() override
    {
        if (m_oldXdg)
            ::setenv("XDG_CONFIG_HOME", m_oldXdg->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        std::error_code error;
        fs::permissions(m_root / "bin", fs::perms(0755), error);
        fs::remove_all(m_root, error);
    }

    fs::path beside() const { return m_root / "bin" / "Config.ini"; }
    fs::path userCopy() const { return m_root / "config" / "dravin" / "Config.ini"; }

    fs::path m_root;
    fs::path m_exe;
    std::optional<std::string> m_oldXdg;
    IniHelper m_ini{ [this] { return m_exe; }, [] { return platform::userConfigDir(); } };
};

} // namespace

TEST_F(IniHelperTest, AbsentFileGivesDefaultsAndFirstWriteCreatesIt)
{
    EXPECT_EQ(m_ini.ExeDir(), (m_root / "bin").string() + "/");
    EXPECT_EQ(m_ini.ReadIniString("Main", "RootSavePath", "D:\\"), "D:\\");
    EXPECT_EQ(m_ini.ReadIniString("Main", "MarkName", "宋体"), "宋体");
    EXPECT_EQ(m_ini.ReadIniInt("Main", "MarkSize", 18), 18);
    EXPECT_FALSE(fs::exists(beside()));

    EXPECT_TRUE(m_ini.WriteIniString("Main", "Interval", "15"));
    EXPECT_TRUE(m_ini.WriteIniInt("Main", "PicType", -2));
    EXPECT_EQ(readFile(beside()), "[Main]\nInterval=15\nPicType=-2\n");
    EXPECT_EQ(m_ini.ReadIniString("Main", "interval", "x"), "15");
    EXPECT_EQ(m_ini.ReadIniInt("Main", "PICTYPE", 0), -2);
    EXPECT_EQ(m_ini.ReadIniString("Main", "Absent", "dflt"), "dflt");
}

TEST_F(IniHelperTest, ReadIniIntAcceptsDecimalAndHexOnly)
{
    const struct
    {
        const char* stored;
        int expected;
    } cases[] = {
        { "12", 12 },        { "-5", -5 },
        { "0x1A", 26 },      { "$1a", 26 },
        { " 42 ", 42 },      { "abc", 7 },
        { "", 7 },           { "1.5", 7 },
        { "12abc", 7 },      { "99999999999999999999", 7 },
        { "2147483648", 7 },
    };
    for (const auto& c : cases) {
        writeFile(beside(), std::string("[Main]\nK=") + c.stored + "\n");
        EXPECT_EQ(m_ini.ReadIniInt("Main", "K", 7), c.expected) << c.stored;
    }
}

TEST_F(IniHelperTest, WrittenValuesReadBackIdentical)
{
    const char* values[] = {
        "  spaces at both ends  ", "a=b;c", "\"quoted\"", "'q'", "宋体", "D:\\", "", ";"
    };
    for (const char* v : values) {
        ASSERT_TRUE(m_ini.WriteIniString("Main", "MarkPreText", v)) << v;
        EXPECT_EQ(m_ini.ReadIniString("Main", "MarkPreText", "dflt"), v);
    }
    EXPECT_FALSE(m_ini.WriteIniString("Main", "MarkPreText", "two\nlines"));
    EXPECT_EQ(m_ini.ReadIniString("Main", "MarkPreText", "dflt"), ";");
}

TEST_F(IniHelperTest, WriteKeepsEveryOtherByte)
{
    const std::string original = "\xEF\xBB\xBF"
                                 "Stray=1\r\n"
                                 "; settings\r\n"
                                 "[Main]\r\n"
                                 "Interval = 15\r\n"
                                 "interval=99\r\n"
                                 "PicType=1\r\n"
                                 "\r\n"
                                 "[Other]\r\n"
                                 "Interval=3\r\n";
    writeFile(beside(), original);
    EXPECT_EQ(m_ini.ReadIniString("Main", "Interval", ""), "15");
    EXPECT_EQ(m_ini.ReadIniString("Main", "Stray", "none"), "none");

    ASSERT_TRUE(m_ini.WriteIniString("main", "INTERVAL", "30"));
    ASSERT_TRUE(m_ini.WriteIniInt("Main", "MarkSize", 18));
    std::string expected = original;
    expected.replace(expected.find("= 15"), 4, "= 30");
    expected.insert(expected.find("\r\n\r\n") + 2, "MarkSize=18\r\n");
    EXPECT_EQ(readFile(beside()), expected);
    EXPECT_EQ(m_ini.ReadIniString("Main", "Interval", ""), "30");
    EXPECT_EQ(m_ini.ReadIniString("Other", "Interval", ""), "3");
}

TEST_F(IniHelperTest, UnreadableFileGivesNeutralResults)
{
    fs::create_directories(beside()); // a folder where the file should be
    EXPECT_EQ(m_ini.ReadIniString("Main", "Interval", "15"), "");
    EXPECT_EQ(m_ini.ReadIniInt("Main", "MarkSize", 18), -1);
    EXPECT_FALSE(m_ini.WriteIniString("Main", "Interval", "20"));
    EXPECT_FALSE(m_ini.WriteIniInt("Main", "MarkSize", 20));
}

TEST_F(IniHelperTest, MissingExecutableFolderUsesUserCopy)
{
    m_exe = m_root / "gone" / "dravin";
    EXPECT_EQ(m_ini.ConfigFilePath(), userCopy());
    EXPECT_EQ(m_ini.ReadIniString("Main", "Interval", "15"), "15");
    EXPECT_TRUE(m_ini.WriteIniString("Main", "Interval", "20"));
    EXPECT_EQ(readFile(userCopy()), "[Main]\nInterval=20\n");
    EXPECT_EQ(m_ini.ReadIniString("Main", "Interval", "15"), "20");

    // No usable place at all: writes fail, reads give the defaults.
    writeFile(m_root / "file", "");
    ::setenv("XDG_CONFIG_HOME", (m_root / "file").c_str(), 1);
    EXPECT_FALSE(m_ini.WriteIniString("Main", "Interval", "25"));
    EXPECT_EQ(m_ini.ReadIniString("Main", "Interval", "15"), "15");
}

TEST_F(IniHelperTest, ReadOnlyFolderSeedsUserCopyFromFileBesideExecutable)
{
    writeFile(beside(), "[Main]\nA=1\n");
    fs::permissions(m_root / "bin", fs::perms(0555));
    expectInChild([this]() -> std::string {
        if (auto failure = dropPrivileges(); !failure.empty())
            return failure;
        if (m_ini.ConfigFilePath() != userCopy())
            return "wrong location " + m_ini.ConfigFilePath().string();
        if (m_ini.ReadIniString("Main", "A", "") != "1")
            return "file beside the executable not read";
        if (!m_ini.WriteIniString("Main", "B", "2"))
            return "write failed";
        if (readFile(userCopy()) != "[Main]\nA=1\nB=2\n")
            return "user copy holds: " + readFile(userCopy());
        if (readFile(beside()) != "[Main]\nA=1\n")
            return "file beside the executable changed";
        if (m_ini.ReadIniString("Main", "B", "") != "2")
            return "user copy not read";
        return {};
    });
}

TEST_F(IniHelperTest, FailedWriteLeavesOldFileIntact)
{
    const std::string original = "[Main]\nA=1\n";
    writeFile(beside(), original);
    expectInChild([&]() -> std::string {
        // A file size limit stands in for a full disk.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{ 64, 64 };
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return "setrlimit failed";
        if (m_ini.WriteIniString("Main", "A", std::string(200, 'x')))
            return "write reported success";
        if (readFile(beside()) != original)
            return "old file changed: " + readFile(beside());
        for (const auto& entry : fs::directory_iterator(m_root / "bin")) {
            if (entry.path() != beside())
                return "left behind: " + entry.path().string();
        }
        return {};
    });
}

TEST_F(IniHelperTest, ExecutableFolderIsFoundOnEveryCall)
{
    fs::create_directories(m_root / "other");
    writeFile(beside(), "[Main]\nInterval=10\n");
    writeFile(m_root / "other" / "Config.ini", "[Main]\nInterval=60\n");
    EXPECT_EQ(m_ini.ReadIniString("Main", "Interval", ""), "10");
    m_exe = m_root / "other" / "dravin";
    EXPECT_EQ(m_ini.ExeDir(), (m_root / "other").string() + "/");
    EXPECT_EQ(m_ini.ReadIniString("Main", "Interval", ""), "60");
}
