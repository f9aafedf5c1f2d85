/*
 * Tests the cleanup run over the picture folder. It recognises complete encoded pictures from
 * their first bytes, last bytes and size, recognises picture names, moves complete picture
 * temporaries to their final names, and removes leftover settings temporaries. The temporaries it
 * acts on start with a dot, followed by the final name and a six-character suffix. A temporary
 * that a writer still holds locked with flock must be left alone. Pictures come from the real
 * encoder, so the checks follow its actual output.
 */
#include "platform/StaleFiles.h"
#include "engine/PictureEncoder.h"
#include "platform/AtomicFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A small picture of each kind, as the encoder writes it.
Bytes encoded(engine::PictureType type)
{
    // 37 by 23 pixels at four bytes each, filled with a pattern derived from the index.
    std::vector<std::uint8_t> pixels(37 * 23 * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint8_t>(i * 7);
    const engine::FrameView frame{ pixels.data(), 37, 23, 37 * 4 };
    engine::PictureEncoder encoder;
    Bytes out;
    encoder.encode(type, frame, 90, out);
    return out;
}

bool complete(const Bytes& bytes)
{
    const std::span<const std::uint8_t> all(bytes);
    // Passes at most the first 16 and the last 12 bytes, plus the total size. For a buffer shorter
    // than that, the head and tail overlap or are the whole buffer.
    return platform::isCompletePicture(all.first(std::min<std::size_t>(16, all.size())),
                                       all.last(std::min<std::size_t>(12, all.size())),
                                       all.size());
}

TEST(CompletePicture, OnlyWholeEncodedPicturesCount)
{
    for (const auto type :
         { engine::PictureType::Jpeg, engine::PictureType::Png, engine::PictureType::Bmp }) {
        const Bytes whole = encoded(type);
        SCOPED_TRACE(static_cast<int>(type));
        EXPECT_TRUE(complete(whole));
        // One byte short, half, 12, 1 and 0 bytes: every truncation must be rejected, including
        // those shorter than the head and tail windows.
        for (const std::size_t size : { whole.size() - 1,
                                        whole.size() / 2,
                                        std::size_t(12),
                                        std::size_t(1),
                                        std::size_t(0) })
            EXPECT_FALSE(complete(Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(size))))
                << size;
    }
    const std::string text = "[Main]\nInterval=15\n";
    // Plain settings text is not a picture.
    EXPECT_FALSE(complete(Bytes(text.begin(), text.end())));
}

TEST(PictureName, IsTheTimeAndAPictureExtension)
{
    const struct
    {
        const char* name;
        bool picture;
    } cases[] = {
        { "14：05：09.jpg", true },      { "00：00：00.PNG", true },   { "23：59：59.bmp", true },
        { "14：05：09 (2).jpg", false }, { "14:05:09.jpg", false },    { "1：05：09.jpg", false },
        { "14：05：09.gif", false },     { "14：05：09.jpgx", false }, { "14：05：09", false },
        { "Config.ini", false },
    };
    // Only HH：MM：SS names, with fullwidth colons and two-digit fields, followed by jpg, png or bmp
    // in either letter case, count. Numbered names do not.
    for (const auto& c : cases)
        EXPECT_EQ(platform::isPictureName(fs::u8path(c.name)), c.picture) << c.name;
}

class StaleFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "dravin-stale-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { fs::remove_all(m_dir); }

    void put(const std::string& name, const Bytes& bytes) const
    {
        std::ofstream(m_dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    Bytes get(const std::string& name) const
    {
        std::ifstream in(m_dir / name, std::ios::binary);
        // Reads the whole file as bytes, because istreambuf_iterator does not skip whitespace.
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Holds the file as a writer that is still at work does.
    int lockLikeAWriter(const std::string& name) const
    {
        // Opens without creating the file. The exclusive flock stays held until the returned
        // descriptor is closed.
        const int fd = ::open((m_dir / name).c_str(), O_RDWR | O_CLOEXEC);
        EXPECT_EQ(::flock(fd, LOCK_EX), 0);
        return fd;
    }

    fs::path m_dir;
};

TEST_F(StaleFiles, CompletePicturesGetTheirNamesAndTheRestGoes)
{
    const Bytes jpeg = encoded(engine::PictureType::Jpeg);
    const Bytes png = encoded(engine::PictureType::Png);
    const Bytes bmp = encoded(engine::PictureType::Bmp);
    const Bytes other{ 'o', 't', 'h', 'e', 'r' };
    put(".08：00：00.jpg.AbC123", jpeg);
    // Taken by a picture of another moment, which stays.
    put("08：00：01.png", other);
    // Its own name is already taken, so it is placed under the next number, (2).
    put(".08：00：01.png.x1Y2z3", png);
    // The last 100 bytes are cut off, so the picture is incomplete and is deleted instead of
    // placed.
    put(".08：00：02.jpg.qwerty", Bytes(jpeg.begin(), jpeg.end() - 100));
    put(".08：00：03.bmp.123456", bmp);
    put(".08：00：04.jpg.Zz9Zz9", jpeg);
    // Locked, so it stays in place even though it is complete.
    const int writer = lockLikeAWriter(".08：00：04.jpg.Zz9Zz9");
    // Not this program's.
    put(".notes.txt.abcdef", other);
    // A three-character suffix is not a temporary name the cleanup acts on, so the file stays.
    put(".08：00：05.jpg.abc", jpeg);
    // Settings temporaries are left alone by picture recovery.
    put(".Config.ini.abcdef", other);

    // Returns the final names it placed. They are sorted below because folder order is not fixed.
    std::vector<fs::path> placed = platform::recoverPictureTemporaries(m_dir);
    ::close(writer);
    std::sort(placed.begin(), placed.end());

    EXPECT_EQ(placed,
              (std::vector<fs::path>{ m_dir / "08：00：00.jpg",
                                      m_dir / "08：00：01 (2).png",
                                      m_dir / "08：00：03.bmp" }));
    EXPECT_EQ(entries(),
              (std::vector<std::string>{ ".08：00：04.jpg.Zz9Zz9",
                                         ".08：00：05.jpg.abc",
                                         ".Config.ini.abcdef",
                                         ".notes.txt.abcdef",
                                         "08：00：00.jpg",
                                         "08：00：01 (2).png",
                                         "08：00：01.png",
                                         "08：00：03.bmp" }));
    EXPECT_EQ(get("08：00：00.jpg"), jpeg);
    EXPECT_EQ(get("08：00：01.png"), other);
    EXPECT_EQ(get("08：00：01 (2).png"), png);
    EXPECT_EQ(get("08：00：03.bmp"), bmp);
}

TEST_F(StaleFiles, SettingsTemporariesAreRemovedUnlessInUse)
{
    const Bytes text{ '[', 'M', 'a', 'i', 'n', ']' };
    for (const char* name : { "Config.ini",
                              ".Config.ini.a1B2c3",
                              ".Config.ini.d4E5f6",
                              ".Config.ini.a1b2c",
                              ".Plarvex.desktop.a1b2c3",
                              "Config.ini.a1b2c3" })
        put(name, text);
    // Only the two Config.ini temporaries with six-character suffixes are candidates. The locked
    // one stays, so only .Config.ini.a1B2c3 goes, while the five-character suffix, the other base
    // name and the name without a leading dot are all kept.
    const int writer = lockLikeAWriter(".Config.ini.d4E5f6");
    platform::removeStaleTemporaries(m_dir, "Config.ini");
    ::close(writer);
    EXPECT_EQ(entries(),
              (std::vector<std::string>{ ".Config.ini.a1b2c",
                                         ".Config.ini.d4E5f6",
                                         ".Plarvex.desktop.a1b2c3",
                                         "Config.ini",
                                         "Config.ini.a1b2c3" }));
}

// Another instance starting while this one writes: its cleanup must not take a temporary
// from under a writer, before or after the temporary is complete.
TEST_F(StaleFiles, CleanupLeavesRunningWritersAlone)
{
    constexpr int pictures = 100;
    Bytes picture = encoded(engine::PictureType::Jpeg);
    picture.insert(picture.begin() + 2, 64 * 1024, 0); // time enough to be caught mid-write
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        try {
            for (int i = 0; i < pictures; ++i) {
                platform::writeNewFile(m_dir / "10：00：00.jpg", picture);
                platform::writeFileAtomic(m_dir / "Config.ini", std::to_string(i));
            }
        } catch (...) {
            std::_Exit(1);
        }
        std::_Exit(0);
    }
    std::size_t recovered = 0;
    int status = 0;
    // Repeats both cleanups while the child runs. waitpid with WNOHANG returns 0 while the child
    // is alive and fills status once it has exited.
    while (::waitpid(child, &status, WNOHANG) == 0) {
        recovered += platform::recoverPictureTemporaries(m_dir).size();
        platform::removeStaleTemporaries(m_dir, "Config.ini");
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // No temporary may be taken from a live writer, so recovery must never find one to place.
    EXPECT_EQ(recovered, 0u);
    // 100 pictures under their plain and numbered names, plus Config.ini, make 101 entries, so no
    // temporary remains and no picture was lost.
    EXPECT_EQ(entries().size(), std::size_t(pictures + 1));
}

} // namespace
