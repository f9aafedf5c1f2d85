#include "platform/FileAccess.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool folderWritable(const std::filesystem::path& folder)
{
    std::error_code error;
    return std::filesystem::is_directory(folder, error) &&
           ::access(folder.c_str(), W_OK | X_OK) == 0;
}

namespace {

[[noreturn]] void failRead(int code)
{
    throw FileReadError(std::generic_category().message(code));
}

void requireRegular(const struct stat& info)
{
    if (S_ISDIR(info.st_mode))
        throw NotAFileError(engine::Cause::IsAFolder);
    if (!S_ISREG(info.st_mode))
        throw NotAFileError(engine::Cause::NotAFile);
    if (static_cast<std::uintmax_t>(info.st_size) > MaxReadBytes)
        throw FileReadError(engine::Cause::TooLarge);
}

} // namespace

std::optional<std::string> readWholeFile(const std::filesystem::path& path)
{
    // Looked at before opening: opening a FIFO would wait for a writer, and opening some
    // devices has effects of its own.
    struct stat info
    {
    };
    if (::stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return std::nullopt;
        failRead(errno);
    }
    requireRegular(info);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        failRead(errno);
    }
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{ fd };
    // The name may stand for something else by now.
    if (::fstat(fd, &info) != 0)
        failRead(errno);
    requireRegular(info);

    std::string text;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            failRead(errno);
        if (n == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
        // A file that grows while it is read.
        if (text.size() > MaxReadBytes)
            throw FileReadError(engine::Cause::TooLarge);
    }
    return text;
}

std::optional<std::uint64_t> fileSystemOf(const std::filesystem::path& path)
{
    struct stat info
    {
    };
    if (::lstat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(info.st_dev);
}

std::string ansiToUtf8(std::string_view text)
{
    return std::string(text);
}

} // namespace platform
