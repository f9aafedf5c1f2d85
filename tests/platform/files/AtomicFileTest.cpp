/*
 * Tests the platform file-writing helpers: atomic replacement of an existing file, creation of a
 * new file that never overwrites one, folder creation, and numbered names for taken picture names.
 * Each test works in a fresh temporary folder opened to every user, so checks that run in a child
 * after dropping privileges can still reach it. Failures are checked through the engine::Error
 * fields failure, kind and subject. Most cases also assert that no temporary is left in the
 * folder. A scoped file-size limit makes writes fail part way, as a full disk would.
 */
#include "platform/AtomicFile.h"
#include "engine/Error.h"
#include "support/ChildCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <set>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Views the string's characters as bytes without copying them. The view is only valid while text
// lives, so callers pass it straight into the call.
std::span<const std::uint8_t> bytesOf(const std::string& text)
{
    return { reinterpret_cast<const std::uint8_t*>(text.data()), text.size() };
}

class AtomicFile : public ::testing::Test
{
protected:
    fs::path m_dir;

    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "dravin-atomic-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        // Open to the unprivileged user some checks run as.
        fs::permissions(m_dir, fs::perms::all);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    static std::string read(const fs::path& path)
    {
        // Sizes the buffer from the file size first and then reads exactly that many bytes, so
        // zero bytes inside the file survive.
        std::string text(fs::file_size(path), '\0');
        std::ifstream(path, std::ios::binary)
            .read(text.data(), static_cast<std::streamsize>(text.size()));
        return text;
    }
    // Returns the entry names sorted, so comparisons do not depend on directory order. An empty
    // argument means the test folder.
    std::vector<std::string> entries(const fs::path& folder = {}) const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.empty() ? m_dir : folder))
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
        // SIGXFSZ is ignored so that going past the limit makes write fail with EFBIG instead of
        // killing the process. The previous handler is kept so it can be restored.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        // Only the soft limit is lowered and the hard limit is left alone, which is what lets the
        // destructor raise the limit back.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Restores the limit before the handler, so no write in between can raise SIGXFSZ while its
    // default action is back in force.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    // A copy would restore the saved limit and handler a second time when it is destroyed.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

TEST_F(AtomicFile, WritesAndReplacesWithNoLeftovers)
{
    // The name uses fullwidth colons, as picture names do, to check that a non-ASCII name passes
    // through unchanged.
    const fs::path target = m_dir / "14：05：09.jpg";
    platform::writeFileAtomic(target, std::string("first"));
    EXPECT_EQ(read(target), "first");
    const std::vector<std::uint8_t> bytes{ 0, 1, 2, 0xFF };
    platform::writeFileAtomic(target, bytes);
    // The length is given explicitly because the literal contains a zero byte that would otherwise
    // end the string.
    EXPECT_EQ(read(target), std::string("\0\1\2\xFF", 4));
    // Only the target is left, so the temporary used for each replacement did not outlive the
    // call.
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
        // The limit lives only inside the try block, so it is lifted again before the old file is
        // read back below.
        const FileSizeLimit limit(4096);
        platform::writeFileAtomic(target, big);
        FAIL() << "a write beyond the size limit succeeded";
    } catch (const engine::Error& e) {
        EXPECT_EQ(e.failure(), engine::Failure::SaveFailed) << e.what();
        // The error names the target, not the temporary whose write actually failed.
        EXPECT_EQ(e.subject(), target.string());
        // A file grown past the size limit is a full disk to the program.
        EXPECT_EQ(e.kind(), engine::ErrorKind::DiskFull) << e.what();
    }
    EXPECT_EQ(read(target), "[Main]\nInterval=10\n");
    EXPECT_EQ(entries(), std::vector<std::string>{ "Config.ini" });

    // A new picture that does not fit leaves neither a picture nor a temporary.
    {
        const FileSizeLimit limit(4096);
        // writeNewFile throws the same error type, and it must also remove its own partial file.
        EXPECT_THROW(platform::writeNewFile(m_dir / "09：00：00.jpg", bytesOf(big)), engine::Error);
    }
    EXPECT_EQ(entries(), std::vector<std::string>{ "Config.ini" });
}

TEST_F(AtomicFile, UnwritablePlacesThrow)
{
    fs::create_directory(m_dir / "folder");
    // One target has a missing parent folder and the other is an existing folder, so neither can
    // be written as a file.
    const fs::path targets[] = { m_dir / "missing" / "a.jpg", m_dir / "folder" };
    for (const fs::path& target : targets)
        EXPECT_THROW(platform::writeFileAtomic(target, std::string("data")), engine::Error)
            << target;
    // For a new file too, also when a folder holds the name.
    for (const fs::path& target : targets)
        EXPECT_THROW(platform::writeNewFile(target, bytesOf("data")), engine::Error) << target;
    EXPECT_EQ(entries(), std::vector<std::string>{ "folder" });
    // The folder target must stay empty, meaning no temporary was left inside it.
    EXPECT_TRUE(fs::is_empty(m_dir / "folder"));
}

TEST_F(AtomicFile, EnsureFolderCreatesParentsOrThrows)
{
    std::ofstream(m_dir / "file") << "in the way";
    fs::create_directory(m_dir / "exists");
    // 300 characters exceed the 255-byte limit that common Linux file systems put on a single name
    // component, so creating this folder fails.
    const std::string tooLong(300, 'n');
    struct Case
    {
        std::string folder;
        bool ok;
    };
    // Trailing and doubled slashes must be accepted. A regular file anywhere on the path, or an
    // over-long component, must raise FolderNotCreatable with the folder string as its subject.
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
                EXPECT_EQ(e.failure(), engine::Failure::FolderNotCreatable);
                EXPECT_EQ(e.kind(), engine::ErrorKind::FolderNotCreatable);
                EXPECT_EQ(e.subject(), folder);
            }
        }
    }
    // The file that blocked creation must be neither removed nor replaced by the failed attempts.
    EXPECT_TRUE(fs::is_regular_file(m_dir / "file"));
}

// What a settings write must leave as it found it: type, mode, owner and text.
std::string describe(const fs::path& path)
{
    struct stat info
    {
    };
    // Uses lstat rather than stat so that a symbolic link is described as itself, with its target
    // text, rather than as the file it points to.
    if (::lstat(path.c_str(), &info) != 0)
        return "absent";
    // st_mode includes the file type bits, so a file turned into a link, or a link into a file,
    // shows up as a change.
    std::string text = std::to_string(info.st_mode) + " " + std::to_string(info.st_uid);
    if (S_ISLNK(info.st_mode))
        text += " -> " + fs::read_symlink(path).string();
    if (S_ISREG(info.st_mode)) {
        std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
        std::ifstream(path, std::ios::binary)
            .read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        text += " " + bytes;
    }
    return text;
}

TEST_F(AtomicFile, ReplaceGoesThroughLinksAndKeepsTheMode)
{
    const fs::path config = m_dir / "Config.ini";
    const fs::path real = m_dir / "real";
    struct Case
    {
        const char* what;
        std::function<void()> make;
        // Where the new text must land, and whether Config.ini must still be a link.
        fs::path file;
        bool link;
    };
    const Case cases[] = {
        { "private file",
          [&] {
              std::ofstream(config) << "old";
              fs::permissions(config, fs::perms(0600));
          },
          config,
          false },
        { "relative link",
          [&] {
              std::ofstream(real / "settings.ini") << "old";
              // The link target is relative, so it resolves against the folder holding the link,
              // not against the working directory.
              fs::create_symlink("real/settings.ini", config);
          },
          real / "settings.ini",
          true },
        { "link to a link",
          [&] {
              std::ofstream(real / "settings.ini") << "old";
              fs::permissions(real / "settings.ini", fs::perms(0640));
              fs::create_symlink("settings.ini", real / "alias");
              // Two hops: the link's target is itself a relative link inside real.
              fs::create_symlink(real / "alias", config);
          },
          real / "settings.ini",
          true },
        { "hard link",
          [&] {
              std::ofstream(real / "settings.ini") << "old";
              // A hard link shares its data with the other name, so both names only see the new
              // text if the shared file itself is updated.
              fs::create_hard_link(real / "settings.ini", config);
          },
          real / "settings.ini",
          false },
        // Written through, as a shell redirection would: the link then points to a file.
        { "dangling link",
          [&] { fs::create_symlink("real/later.ini", config); },
          real / "later.ini",
          true },
    };
    std::ofstream(m_dir / "plain") << "x";
    const fs::perms newFileMode = fs::status(m_dir / "plain").permissions();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty real folder and no Config.ini, so nothing from an earlier
        // case can carry over.
        fs::remove_all(real);
        fs::remove(config);
        fs::create_directory(real);
        c.make();
        // A file that does not exist yet must end up with the mode an ordinary create gives, read
        // from the plain file made before the loop.
        const fs::perms mode = fs::exists(c.file) ? fs::status(c.file).permissions() : newFileMode;

        ASSERT_NO_THROW(platform::writeFileAtomic(config, std::string("new")));
        EXPECT_EQ(read(c.file), "new");
        EXPECT_EQ(fs::status(c.file).permissions(), mode);
        EXPECT_EQ(fs::is_symlink(config), c.link);
        if (!c.link) {
            // Both names of a hard-linked file see the new text.
            EXPECT_EQ(read(config), "new");
        }
        // Temporaries start with a dot, so a leading dot in either folder means one was left
        // behind.
        for (const fs::path& folder : { m_dir, real }) {
            for (const std::string& name : entries(folder))
                EXPECT_NE(name.front(), '.') << name;
        }
    }
}

TEST_F(AtomicFile, ReplaceRefusesWhatTheUserMayNotChange)
{
    const fs::path config = m_dir / "Config.ini";
    struct Case
    {
        const char* what;
        std::function<void()> make;
        // Set when the case needs a file owned by a user other than the writer, which can only be
        // arranged when the test runs as root.
        bool needsRoot;
    };
    const Case cases[] = {
        { "read-only file",
          [&] {
              std::ofstream(config) << "old";
              fs::permissions(config, fs::perms(0444));
          },
          false },
        // Made by root, written by the unprivileged user in a folder both may write.
        { "another user's file", [&] { std::ofstream(config) << "old"; }, true },
        { "FIFO", [&] { ::mkfifo(config.c_str(), 0666); }, false },
        { "folder", [&] { fs::create_directory(config); }, false },
        { "link into a missing folder",
          [&] { fs::create_symlink("missing/x.ini", config); },
          false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && ::geteuid() != 0)
            continue;
        fs::remove_all(config);
        c.make();
        // Snapshot of type, mode, owner and text. The refused write must leave all four exactly as
        // they were.
        const std::string before = describe(config);
        // The lambda returns an empty string only when the write was refused with the expected
        // error, and otherwise returns text that describes what happened instead.
        testsupport::expectInChild([&]() -> std::string {
            if (auto failure = testsupport::dropPrivileges(); !failure.empty())
                return failure;
            try {
                platform::writeFileAtomic(config, std::string("new"));
                return "written";
            } catch (const engine::Error& e) {
                // Any other failure, kind or subject is reported, so the refusal must be classed
                // as FileNotWritable and name Config.ini itself.
                if (e.failure() != engine::Failure::SaveFailed || e.subject() != config.string() ||
                    e.kind() != engine::ErrorKind::FileNotWritable)
                    return std::string("failure: ") + e.what();
            }
            return {};
        });
        EXPECT_EQ(describe(config), before);
        EXPECT_EQ(entries(), std::vector<std::string>{ "Config.ini" });
    }
}

TEST_F(AtomicFile, ReplaceKeepsAnotherUsersFileTheirs)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a file of another user needs root";
    const fs::path config = m_dir / "Config.ini";
    std::ofstream(config) << "old";
    // 0666 lets the unprivileged child write the file. Afterwards its owner must still be root
    // with mode 0666, which a file newly created by the child and renamed into place would not
    // have.
    fs::permissions(config, fs::perms(0666));
    testsupport::expectInChild([&]() -> std::string {
        if (auto failure = testsupport::dropPrivileges(); !failure.empty())
            return failure;
        platform::writeFileAtomic(config, std::string("new"));
        return {};
    });
    struct stat info
    {
    };
    ASSERT_EQ(::stat(config.c_str(), &info), 0);
    EXPECT_EQ(read(config), "new");
    EXPECT_EQ(info.st_uid, 0u);
    EXPECT_EQ(info.st_mode & 07777, 0666u);
    EXPECT_EQ(entries(), std::vector<std::string>{ "Config.ini" });
}

TEST(NumberedName, PutsTheNumberBeforeTheExtension)
{
    const struct
    {
        const char* name;
        int n;
        const char* expected;
    } cases[] = {
        { "/p/14：05：09.jpg", 1, "/p/14：05：09.jpg" },
        { "/p/14：05：09.jpg", 2, "/p/14：05：09 (2).jpg" },
        { "/p/14：05：09.png", 12, "/p/14：05：09 (12).png" },
        { "/p/a.b.bmp", 3, "/p/a.b (3).bmp" },
        { "/p/noext", 2, "/p/noext (2)" },
    };
    // Number 1 leaves the name unchanged. Otherwise " (n)" goes before the last extension only, so
    // a.b.bmp with 3 becomes a.b (3).bmp, and a name without an extension gets it at the end.
    for (const auto& c : cases)
        EXPECT_EQ(platform::numberedName(c.name, c.n), fs::path(c.expected)) << c.name;
}

TEST_F(AtomicFile, NewFileNeverReplacesAPicture)
{
    // The clock went back an hour: the same names come round again.
    const fs::path target = m_dir / "01：30：00.jpg";
    // writeNewFile returns the name it actually used, so the caller learns which number, if any,
    // was picked.
    EXPECT_EQ(platform::writeNewFile(target, bytesOf("first")), target);
    EXPECT_EQ(platform::writeNewFile(target, bytesOf("second")), m_dir / "01：30：00 (2).jpg");
    EXPECT_EQ(platform::writeNewFile(target, bytesOf("third")), m_dir / "01：30：00 (3).jpg");
    EXPECT_EQ(read(target), "first");
    EXPECT_EQ(read(m_dir / "01：30：00 (2).jpg"), "second");
    EXPECT_EQ(read(m_dir / "01：30：00 (3).jpg"), "third");

    // The number comes only with a taken name.
    std::ofstream(m_dir / "01：30：01 (2).jpg") << "other";
    // An existing numbered name does not matter, because only a taken plain name leads to
    // numbering.
    EXPECT_EQ(platform::writeNewFile(m_dir / "01：30：01.jpg", bytesOf("x")),
              m_dir / "01：30：01.jpg");

    std::ofstream(m_dir / "plain") << "x";
    // A new picture gets the ordinary create mode, not the private mode of a temporary.
    EXPECT_EQ(fs::status(target).permissions(), fs::status(m_dir / "plain").permissions());
    for (const std::string& name : entries())
        EXPECT_NE(name.front(), '.') << name;
}

TEST_F(AtomicFile, TwoWritersOfOneNameKeepEveryPicture)
{
    constexpr int writers = 2;
    constexpr int pictures = 100;
    const fs::path target = m_dir / "12：00：00.jpg";
    // The pipe is a start gate. Each child blocks in read until every write end is closed, which
    // happens when the parent closes its own, so both children see end of file and start together.
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    std::vector<pid_t> children;
    for (int w = 0; w < writers; ++w) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Both start when the parent closes the pipe.
            ::close(start[1]);
            char ignored = 0;
            (void)!::read(start[0], &ignored, 1);
            try {
                for (int i = 0; i < pictures; ++i) {
                    const std::string text = std::to_string(w) + "/" + std::to_string(i);
                    platform::writeNewFile(target, bytesOf(text));
                }
            } catch (...) {
                // _Exit ends the child without running the test framework's teardown or
                // destructors. A non-zero status reports that a write threw.
                std::_Exit(1);
            }
            std::_Exit(0);
        }
        children.push_back(child);
    }
    ::close(start[0]);
    ::close(start[1]);
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    std::set<std::string> texts;
    for (const std::string& name : entries()) {
        EXPECT_NE(name.front(), '.') << name;
        texts.insert(read(m_dir / name));
    }
    // 2 writers times 100 pictures gives 200 files, and 200 distinct texts show that no picture
    // overwrote another.
    EXPECT_EQ(entries().size(), std::size_t(writers * pictures));
    EXPECT_EQ(texts.size(), std::size_t(writers * pictures));
}

} // namespace
