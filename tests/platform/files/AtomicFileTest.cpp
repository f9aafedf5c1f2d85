#include "platform/AtomicFile.h"
#include "engine/Error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

class AtomicFile : public ::testing::Test
{
protected:
    fs::path m_dir;

    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "dravin-atomic-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { fs::remove_all(m_dir); }

    static std::string read(const fs::path& path)
    {
        std::string text(fs::file_size(path), '\0');
        std::ifstream(path, std::ios::binary)
            .read(text.data(), static_cast<std::streamsize>(text.size()));
        return text;
    }
    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Makes writes beyond `bytes` fail with EFBIG, as a full disk would, for this scope.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

TEST_F(AtomicFile, WritesAndReplacesWithNoLeftovers)
{
    const fs::path target = m_dir / "14：05：09.jpg";
    platform::writeFileAtomic(target, std::string("first"));
    EXPECT_EQ(read(target), "first");
    const std::vector<std::uint8_t> bytes{ 0, 1, 2, 0xFF };
    platform::writeFileAtomic(target, bytes);
    EXPECT_EQ(read(target), std::string("\0\1\2\xFF", 4));
    EXPECT_EQ(entries(), std::vector<std::string>{ "14：05：09.jpg" });

    // The file gets the mode an ordinary create would give, not mkstemp's private 0600.
    const fs::path plain = m_dir / "plain";
    std::ofstream(plain) << "x";
    EXPECT_EQ(fs::status(target).permissions(), fs::status(plain).permissions());
}

TEST_F(AtomicFile, FailedWriteKeepsTheOldFileAndLeavesNoTemporary)
{
    const fs::path target = m_dir / "Config.ini";
    platform::writeFileAtomic(target, std::string("[Main]\nInterval=10\n"));
    const std::string big(64 * 1024, 'x');
    try {
        const FileSizeLimit limit(4096);
        platform::writeFileAtomic(target, big);
        FAIL() << "a write beyond the size limit succeeded";
    } catch (const engine::Error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("保存文件失败:" + target.string() + " (", 0), 0u)
            << e.what();
    }
    EXPECT_EQ(read(target), "[Main]\nInterval=10\n");
    EXPECT_EQ(entries(), std::vector<std::string>{ "Config.ini" });
}

TEST_F(AtomicFile, UnwritablePlacesThrow)
{
    fs::create_directory(m_dir / "folder");
    const fs::path targets[] = { m_dir / "missing" / "a.jpg", m_dir / "folder" };
    for (const fs::path& target : targets)
        EXPECT_THROW(platform::writeFileAtomic(target, std::string("data")), engine::Error)
            << target;
    EXPECT_EQ(entries(), std::vector<std::string>{ "folder" });
    EXPECT_TRUE(fs::is_empty(m_dir / "folder"));
}

TEST_F(AtomicFile, EnsureFolderCreatesParentsOrThrows)
{
    std::ofstream(m_dir / "file") << "in the way";
    fs::create_directory(m_dir / "exists");
    const std::string tooLong(300, 'n');
    struct Case
    {
        std::string folder;
        bool ok;
    };
    const Case cases[] = {
        { "a/b/2015-12-21/", true }, { "a//b/2015-12-22", true }, // root ending in "/"
        { "exists/", true },         { "file/", false },
        { "file/sub/", false },      { tooLong + "/", false },
    };
    for (const Case& c : cases) {
        const std::string folder = (m_dir / c.folder).string();
        if (c.ok) {
            EXPECT_NO_THROW(platform::ensureFolder(folder)) << folder;
            EXPECT_TRUE(fs::is_directory(folder)) << folder;
        } else {
            try {
                platform::ensureFolder(folder);
                ADD_FAILURE() << "created " << folder;
            } catch (const engine::Error& e) {
                EXPECT_EQ(std::string(e.what()), "创建目录失败:" + folder);
            }
        }
    }
    EXPECT_TRUE(fs::is_regular_file(m_dir / "file"));
}

} // namespace
