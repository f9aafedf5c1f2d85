#include "platform/AtomicFile.h"

#include "engine/Error.h"
#include "engine/Utf8Path.h"

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

[[noreturn]] void failSave(const std::filesystem::path& target, const std::string& reason)
{
    throw engine::Error("保存文件失败:" + engine::utf8Text(target) + " (" + reason + ")");
}

std::string errnoText(int code)
{
    return std::generic_category().message(code);
}

// mkstemp creates 0600; a finished file should get the same mode as one made by open(2).
mode_t creationMode()
{
    static const mode_t mode = [] {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return static_cast<mode_t>(0666 & ~mask);
    }();
    return mode;
}

bool writeAll(int fd, const std::uint8_t* data, std::size_t size, int& error)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

void writeFileAtomic(const std::filesystem::path& target, std::span<const std::uint8_t> bytes)
{
    std::filesystem::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    // Hidden, beside the target (a rename only stays atomic within one file system), and
    // short enough that a target name near the length limit still has a valid temporary name.
    std::string stem = target.filename().string().substr(0, 200);
    std::string pattern = (folder / ("." + stem + ".XXXXXX")).string();
    std::vector<char> temp(pattern.begin(), pattern.end());
    temp.push_back('\0');

    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        failSave(target, errnoText(errno));

    int error = 0;
    const char* step = nullptr;
    if (::fchmod(fd, creationMode()) != 0) {
        error = errno;
        step = "chmod";
    } else if (!writeAll(fd, bytes.data(), bytes.size(), error)) {
        step = "write";
    } else if (::fsync(fd) != 0) {
        error = errno;
        step = "fsync";
    }
    if (::close(fd) != 0 && step == nullptr) {
        error = errno;
        step = "close";
    }
    if (step == nullptr && ::rename(temp.data(), target.c_str()) != 0) {
        error = errno;
        step = "rename";
    }
    if (step != nullptr) {
        ::unlink(temp.data());
        failSave(target, std::string(step) + ": " + errnoText(error));
    }
}

} // namespace platform
