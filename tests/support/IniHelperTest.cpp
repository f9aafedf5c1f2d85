#include "support/IniHelper.h"
#include "platform/Paths.h"
#include "support/ChildCheck.h"

#include "engine/Error.h"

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
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace support;
using testsupport::dropPrivileges;
using testsupport::expectInChild;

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

// A name that holds no file reads as an absent file: told once, then every read gives its
// default, as on a first start. A file that is there but cannot be read keeps the neutral
// results ("", -1): its settings exist and the defaults would misstate them.
TEST_F(IniHelperTest, UnreadableFileIsToldOnce)
{
    struct Case
    {
        const char* what;
        std::function<void()> make;
        engine::Cause cause;
        const char* systemText;
        bool readsAsAbsent;
    };
    using engine::Cause;
    const Case cases[] = {
        { "folder", [&] { fs::create_directories(beside()); }, Cause::IsAFolder, "", true },
        // Would hang the start, or fill the memory, if it were read.
        { "FIFO", [&] { ::mkfifo(beside().c_str(), 0666); }, Cause::NotAFile, "", true },
        { "link to /dev/zero",
          [&] { fs::create_symlink("/dev/zero", beside()); },
          Cause::NotAFile,
          "",
          true },
        { "no read permission",
          [&] {
              writeFile(beside(), "[Main]\nInterval=20\n");
              fs::permissions(beside(), fs::perms::none);
          },
          Cause::InDetail,
          "Permission denied",
          false },
    };
    // Writes go beside the executable, as root and as a user.
    fs::permissions(m_root / "bin", fs::perms::all);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(beside());
        c.make();
        expectInChild([&]() -> std::string {
            if (auto failure = dropPrivileges(); !failure.empty())
                return failure;
            std::vector<engine::Error> told;
            bool toldAsUnreadable = true;
            m_ini.setProblemHandler(
                [&](support::IniHelper::Problem problem, const engine::Error& error) {
                    told.push_back(error);
                    toldAsUnreadable =
                        toldAsUnreadable && problem == support::IniHelper::Problem::Unreadable;
                });
            const std::string text = m_ini.ReadIniString("Main", "Interval", "15");
            const int number = m_ini.ReadIniInt("Main", "MarkSize", 18);
            const std::string flag = m_ini.ReadIniString("Main", "AutoCapture", "True");
            if (c.readsAsAbsent && (text != "15" || number != 18 || flag != "True"))
                return "not read as absent: \"" + text + "\", " + std::to_string(number) + ", \"" +
                       flag + "\"";
            if (!c.readsAsAbsent && (text != "" || number != -1 || flag != ""))
                return "reads not neutral";
            const engine::Error expected(engine::ErrorKind::SettingsUnreadable,
                                         engine::Failure::SettingsUnreadable,
                                         beside().string(),
                                         c.cause,
                                         c.systemText);
            if (told != std::vector<engine::Error>{ expected })
                return std::string("told: ") + (told.empty() ? "nothing" : told.front().what()) +
                       " (" + std::to_string(told.size()) + " messages)";
            if (!toldAsUnreadable)
                return "a read's problem not told as the file being unreadable";
            // Nothing is written over it, and that is not told again.
            if (m_ini.WriteIniString("Main", "Interval", "15") || told.size() != 1)
                return "written over, or told twice";
            return {};
        });
    }

    // Told again when it comes back after a read that worked.
    fs::remove_all(beside());
    std::vector<engine::Error> told;
    m_ini.setProblemHandler(
        [&](support::IniHelper::Problem, const engine::Error& error) { told.push_back(error); });
    fs::create_directories(beside());
    m_ini.ReadIniString("Main", "Interval", "15");
    fs::remove(beside());
    EXPECT_EQ(m_ini.ReadIniString("Main", "Interval", "15"), "15");
    fs::create_directories(beside());
    m_ini.ReadIniString("Main", "Interval", "15");
    EXPECT_EQ(told.size(), 2u);
}

// Beside an executable whose folder the user cannot write, a FIFO is an absent file too: the
// first write makes the per-user copy from the defaults, and the reads use it from then on.
TEST_F(IniHelperTest, NoFileBesideReadOnlyExecutableGivesAFreshUserCopy)
{
    ::mkfifo(beside().c_str(), 0666);
    fs::permissions(m_root / "bin", fs::perms(0555));
    expectInChild([this]() -> std::string {
        if (auto failure = dropPrivileges(); !failure.empty())
            return failure;
        std::vector<engine::Error> told;
        m_ini.setProblemHandler([&](support::IniHelper::Problem, const engine::Error& error) {
            told.push_back(error);
        });
        if (m_ini.ReadIniString("Main", "Interval", "15") != "15")
            return "not read as absent";
        if (!m_ini.WriteIniString("Main", "Interval", "15"))
            return "the per-user copy was not written";
        if (readFile(userCopy()) != "[Main]\nInterval=15\n")
            return "user copy holds: " + readFile(userCopy());
        if (!m_ini.WriteIniString("Main", "PicQuality", "90") ||
            m_ini.ReadIniString("Main", "PicQuality", "") != "90")
            return "the per-user copy is not used";
        if (told.size() != 1)
            return std::to_string(told.size()) + " messages";
        return {};
    });
    EXPECT_TRUE(fs::is_fifo(beside()));
}

TEST_F(IniHelperTest, ReadOnlyFileIsNotReplacedAndTheFailureIsTold)
{
    fs::permissions(m_root / "bin", fs::perms::all);
    const std::string original = "[Main]\nInterval=10\n";
    writeFile(beside(), original);
    fs::permissions(beside(), fs::perms(0444));
    expectInChild([&]() -> std::string {
        if (auto failure = dropPrivileges(); !failure.empty())
            return failure;
        std::vector<engine::Error> told;
        m_ini.setProblemHandler([&](support::IniHelper::Problem, const engine::Error& error) {
            told.push_back(error);
        });
        if (m_ini.WriteIniString("Main", "Interval", "20") ||
            m_ini.WriteIniInt("Main", "Interval", 30))
            return "write reported success";
        if (readFile(beside()) != original || fs::status(beside()).permissions() != fs::perms(0444))
            return "file changed";
        const engine::Error expected(engine::ErrorKind::FileNotWritable,
                                     engine::Failure::SaveFailed,
                                     beside().string(),
                                     engine::Cause::InDetail,
                                     "Permission denied");
        if (told != std::vector<engine::Error>{ expected })
            return std::string("told: ") + (told.empty() ? "nothing" : told.front().what());
        // Reading it is fine.
        if (m_ini.ReadIniString("Main", "Interval", "") != "10" || told.size() != 1)
            return "read failed";
        return {};
    });
}

TEST_F(IniHelperTest, FileBesideExecutableIsReadWithoutAnyUserFolder)
{
    writeFile(beside(), "[Main]\nInterval=30\nPicType=2\n");
    fs::permissions(m_root / "bin", fs::perms(0555));
    IniHelper ini{ [this] { return m_exe; }, [] { return fs::path(); } };
    expectInChild([&]() -> std::string {
        if (auto failure = dropPrivileges(); !failure.empty())
            return failure;
        std::vector<engine::Error> told;
        ini.setProblemHandler([&](support::IniHelper::Problem, const engine::Error& error) {
            told.push_back(error);
        });
        if (ini.ReadIniString("Main", "Interval", "15") != "30" ||
            ini.ReadIniInt("Main", "PicType", 0) != 2 ||
            ini.ReadIniString("Main", "AutoCapture", "True") != "True")
            return "file beside the executable not read";
        if (!told.empty())
            return std::string("told: ") + told.front().what();
        // Only a write needs a place to go.
        if (ini.WriteIniString("Main", "Interval", "20"))
            return "write reported success";
        if (told.size() != 1 || told.front().failure() != engine::Failure::SaveFailed ||
            told.front().subject() != beside().string())
            return "write failure not told";
        return {};
    });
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
        std::vector<engine::Error> told;
        m_ini.setProblemHandler([&](support::IniHelper::Problem, const engine::Error& error) {
            told.push_back(error);
        });
        if (m_ini.WriteIniString("Main", "A", std::string(200, 'x')))
            return "write reported success";
        const engine::Error expected(engine::ErrorKind::DiskFull,
                                     engine::Failure::SaveFailed,
                                     beside().string(),
                                     engine::Cause::InDetail,
                                     "write: File too large");
        if (told != std::vector<engine::Error>{ expected })
            return std::string("told: ") + (told.empty() ? "nothing" : told.front().what());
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

// An installed executable never reads or writes beside itself, also where it could (root, or
// a folder left writable): its settings are the per-user copy alone.
TEST_F(IniHelperTest, InstalledExecutableKeepsNoSettingsBesideItself)
{
    fs::permissions(m_root / "bin", fs::perms::all);
    const std::string besideText = "[Main]\nInterval=30\nRootSavePath=/root/Pictures/\n";
    writeFile(beside(), besideText);
    const fs::path leftover = m_root / "bin" / ".Config.ini.aB3dE6";
    writeFile(leftover, "[Main]\nInter");
    struct Case
    {
        const char* what;
        bool asUser;
        bool configFolder;
    };
    const Case cases[] = {
        { "as whoever runs the test (root in CI)", false, true },
        { "as an unprivileged user", true, true },
        { "without a configuration folder", false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(m_root / "config" / "dravin");
        expectInChild([&]() -> std::string {
            if (c.asUser) {
                if (auto failure = dropPrivileges(); !failure.empty())
                    return failure;
            }
            IniHelper ini{ [this] { return m_exe; },
                           [&] { return c.configFolder ? platform::userConfigDir() : fs::path(); },
                           [this](const fs::path& exe) { return exe == m_exe; } };
            std::vector<engine::Error> told;
            ini.setProblemHandler([&](support::IniHelper::Problem, const engine::Error& error) {
                told.push_back(error);
            });
            ini.removeStaleTemporaries();
            if (ini.ConfigFilePath() != (c.configFolder ? userCopy() : fs::path()))
                return "writes would go to " + ini.ConfigFilePath().string();
            if (ini.ReadIniString("Main", "Interval", "15") != "15" ||
                ini.ReadIniString("Main", "RootSavePath", "/home/u/Pictures/") !=
                    "/home/u/Pictures/")
                return "the file beside the executable was read";
            const bool written = ini.WriteIniString("Main", "Interval", "20");
            if (c.configFolder) {
                if (!written || readFile(userCopy()) != "[Main]\nInterval=20\n")
                    return "user copy holds: " + readFile(userCopy());
                if (ini.ReadIniString("Main", "Interval", "15") != "20")
                    return "the user copy is not read";
            } else if (written || told != std::vector<engine::Error>{
                                              { engine::ErrorKind::FileNotWritable,
                                                engine::Failure::SaveFailed,
                                                "Config.ini",
                                                engine::Cause::NoUserConfigFolder } }) {
                return std::string("told: ") + (told.empty() ? "nothing" : told.front().what());
            }
            return {};
        });
        EXPECT_EQ(readFile(beside()), besideText);
        EXPECT_TRUE(fs::exists(leftover)) << "the executable's folder was cleaned";
        EXPECT_EQ(std::distance(fs::directory_iterator(m_root / "bin"), {}), 2);
    }
}

TEST_F(IniHelperTest, StaleTemporariesGoFromBothPlaces)
{
    fs::create_directories(userCopy().parent_path());
    writeFile(beside(), "[Main]\n");
    const fs::path leftovers[] = { m_root / "bin" / ".Config.ini.aB3dE6",
                                   userCopy().parent_path() / ".Config.ini.Xy12z9" };
    for (const fs::path& leftover : leftovers)
        writeFile(leftover, "[Main]\nInter");
    m_ini.removeStaleTemporaries();
    for (const fs::path& leftover : leftovers)
        EXPECT_FALSE(fs::exists(leftover)) << leftover;
    EXPECT_EQ(readFile(beside()), "[Main]\n");
}
