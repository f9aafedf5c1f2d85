/*
 * Checks readWholeFile. It returns a file's bytes, returns nothing when the name is absent or is a
 * dangling link, and throws FileReadError with a cause for a file that is too large or for
 * anything that is not a regular file. The NotAFileError subclass marks names under which nothing
 * is a file, which callers may treat as absent. The permission check runs in a child that drops
 * privileges, which is why the fixture folder gets mode 0755.
 */
#include "platform/FileAccess.h"
#include "support/ChildCheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class ReadWholeFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "dravin-read-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        fs::permissions(m_dir, fs::perms(0755));
    }
    void TearDown() override { fs::remove_all(m_dir); }

    fs::path m_dir;
};

void makeSized(const fs::path& path, std::uintmax_t size)
{
    // Creates the file empty and then extends it, giving zero bytes of the exact size without
    // writing them one by one.
    std::ofstream(path) << "";
    fs::resize_file(path, size);
}

TEST_F(ReadWholeFile, ReadsRegularFilesUpToTheCapAndNothingElse)
{
    const fs::path path = m_dir / "Config.ini";
    struct Case
    {
        const char* what;
        std::function<void()> make;
        // nullopt: absent, or throws FileReadError with the cause.
        std::optional<std::string> bytes;
        std::optional<engine::Cause> cause;
        // Thrown as NotAFileError: nothing under the name is a file, so callers may take it
        // as absent.
        bool notAFile = false;
    };
    // A file of exactly MaxReadBytes is read whole, while one more byte throws TooLarge, so the
    // cap is inclusive.
    const Case cases[] = {
        { "nothing", [] {}, std::nullopt, std::nullopt },
        { "dangling link",
          [&] { fs::create_symlink("gone.ini", path); },
          std::nullopt,
          std::nullopt },
        { "file", [&] { std::ofstream(path) << "[Main]\n"; }, "[Main]\n", std::nullopt },
        { "file at the cap",
          [&] { makeSized(path, platform::MaxReadBytes); },
          std::string(platform::MaxReadBytes, '\0'),
          std::nullopt },
        { "file over the cap",
          [&] { makeSized(path, platform::MaxReadBytes + 1); },
          std::nullopt,
          engine::Cause::TooLarge },
        { "folder",
          [&] { fs::create_directory(path); },
          std::nullopt,
          engine::Cause::IsAFolder,
          true },
        // Would wait for a writer for ever if it were opened.
        { "FIFO",
          [&] { ::mkfifo(path.c_str(), 0644); },
          std::nullopt,
          engine::Cause::NotAFile,
          true },
        // Would never end.
        { "link to /dev/zero",
          [&] { fs::create_symlink("/dev/zero", path); },
          std::nullopt,
          engine::Cause::NotAFile,
          true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Uses remove_all so that a folder left by an earlier case is removed as well.
        fs::remove_all(path);
        c.make();
        if (!c.cause) {
            // The results are compared as optionals, so a nullopt expectation checks that nothing
            // is returned for an absent name.
            EXPECT_EQ(platform::readWholeFile(path), c.bytes);
            continue;
        }
        try {
            platform::readWholeFile(path);
            ADD_FAILURE() << "read";
        } catch (const platform::FileReadError& e) {
            EXPECT_EQ(e.cause(), *c.cause);
            // Only the folder, FIFO and device cases must be the NotAFileError subclass. The
            // over-the-cap case must be the base class only.
            EXPECT_EQ(dynamic_cast<const platform::NotAFileError*>(&e) != nullptr, c.notAFile);
        }
    }
}

TEST_F(ReadWholeFile, FileWithoutReadPermissionThrows)
{
    const fs::path path = m_dir / "Config.ini";
    std::ofstream(path) << "[Main]\n";
    fs::permissions(path, fs::perms::none);
    testsupport::expectInChild([&]() -> std::string {
        if (auto failure = testsupport::dropPrivileges(); !failure.empty())
            return failure;
        try {
            platform::readWholeFile(path);
            return "read";
        } catch (const platform::FileReadError& e) {
            // The message must be exactly the system text for EACCES and the cause InDetail.
            // Anything else is returned as the failure.
            return std::string(e.what()) == "Permission denied" &&
                           e.cause() == engine::Cause::InDetail
                       ? ""
                       : e.what();
        }
    });
}

} // namespace
