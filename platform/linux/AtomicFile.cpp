#include "platform/AtomicFile.h"
#include "platform/AtomicFileFailure.h"

#include "engine/Error.h"
#include "engine/Utf8Path.h"

#include <cerrno>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {

namespace {

// Past this many numbered names something is wrong with the folder, not busy.
constexpr int MaxNumberedNames = 10000;

// The system's words for a failed step, and its errno, which tells a full disk.
struct Reason
{
    std::string text;
    int code = 0;
};

[[noreturn]] void failSave(const fs::path& target, const Reason& reason)
{
    detail::failSave(target,
                     reason.code == ENOSPC || reason.code == EDQUOT || reason.code == EFBIG,
                     reason.text);
}

using detail::failSave;

Reason errnoText(int code)
{
    return { std::generic_category().message(code), code };
}

Reason stepText(const char* step, int code)
{
    return { std::string(step) + ": " + std::generic_category().message(code), code };
}

// mkstemp creates 0600; a new file should get the same mode as one made by open(2).
mode_t creationMode()
{
    static const mode_t mode = [] {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return static_cast<mode_t>(0666 & ~mask);
    }();
    return mode;
}

bool writeAll(int fd, const std::uint8_t* data, std::size_t size, off_t offset, int& error)
{
    while (size > 0) {
        const ssize_t written = ::pwrite(fd, data, size, offset);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        data += written;
        offset += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// A hidden temporary beside the final file (a rename stays atomic only within one file
// system). It is locked from creation until it has its final name, which is how the start-up
// cleanup (StaleFiles) tells a running writer's file from one a killed writer left; removed
// on destruction unless it was placed. error() is the errno when it could not be made.
class Temporary
{
public:
    Temporary(const fs::path& folder, const fs::path& name)
    {
        // Short enough that a name near the length limit still leaves a valid temporary name.
        const std::string stem = name.string().substr(0, 200);
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string pattern = (folder / ("." + stem + ".XXXXXX")).string();
            const int fd = ::mkstemp(pattern.data());
            if (fd < 0) {
                m_error = errno;
                return;
            }
            // A cleanup that found the file between mkstemp and flock removes it, as it is
            // still empty: take another. Without locks (ENOLCK) there is nothing to wait for.
            const bool usable = ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
            struct stat info
            {
            };
            if (usable && ::fstat(fd, &info) == 0 && info.st_nlink > 0) {
                m_fd = fd;
                m_path = pattern;
                return;
            }
            ::close(fd);
        }
        m_error = EEXIST;
    }
    ~Temporary()
    {
        if (m_fd < 0)
            return;
        if (!m_placed)
            ::unlink(m_path.c_str());
        ::close(m_fd);
    }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;

    int error() const { return m_error; }
    int fd() const { return m_fd; }
    const std::string& path() const { return m_path; }
    void placed() { m_placed = true; }

    // Writes and flushes; the reason on failure.
    std::optional<Reason> fill(std::span<const std::uint8_t> bytes) const
    {
        int error = 0;
        if (!writeAll(m_fd, bytes.data(), bytes.size(), 0, error))
            return stepText("write", error);
        if (::fsync(m_fd) != 0)
            return stepText("fsync", errno);
        return std::nullopt;
    }

private:
    int m_fd = -1;
    int m_error = 0;
    std::string m_path;
    bool m_placed = false;
};

// The file a write to `target` must change: symbolic links followed to their end, which may
// not exist yet.
fs::path followLinks(const fs::path& target)
{
    fs::path path = target;
    for (int hop = 0; hop < 40; ++hop) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(path, error)))
            return path;
        const fs::path next = fs::read_symlink(path, error);
        if (error)
            failSave(target, errnoText(error.value()));
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    failSave(target, errnoText(ELOOP));
}

// For a file whose identity a replacement would lose: new contents written over the old ones.
// Blocks are reserved first so a full disk fails before anything is touched; should the write
// still fail, the old contents go back.
void rewriteInPlace(const fs::path& target,
                    const fs::path& file,
                    std::span<const std::uint8_t> bytes)
{
    const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        failSave(target, stepText("open", errno));
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{ fd };

    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0)
        failSave(target, stepText("stat", errno));
    if (!S_ISREG(info.st_mode))
        failSave(target, engine::Cause::NotAFile);
    std::vector<std::uint8_t> old(static_cast<std::size_t>(info.st_size));
    for (std::size_t done = 0; done < old.size();) {
        const ssize_t n =
            ::pread(fd, old.data() + done, old.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            old.resize(done);
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size())) != 0 &&
        (errno == ENOSPC || errno == EDQUOT || errno == EFBIG))
        failSave(target, stepText("write", errno));

    Reason failure;
    int error = 0;
    if (!writeAll(fd, bytes.data(), bytes.size(), 0, error))
        failure = stepText("write", error);
    else if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0)
        failure = stepText("truncate", errno);
    else if (::fsync(fd) != 0)
        failure = stepText("fsync", errno);
    if (failure.text.empty())
        return;
    if (writeAll(fd, old.data(), old.size(), 0, error) &&
        ::ftruncate(fd, static_cast<off_t>(old.size())) == 0)
        ::fsync(fd);
    failSave(target, failure);
}

} // namespace

bool renameIfFree(const fs::path& from, const fs::path& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        throw std::system_error(errno, std::generic_category(), "rename");

    // File systems without the flag (NFS, some FUSE): a hard link claims the name just as well.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return true;
    }
    if (errno == EEXIST)
        return false;
    if (errno != EPERM && errno != ENOTSUP && errno != EMLINK)
        throw std::system_error(errno, std::generic_category(), "link");

    // Neither (FAT on an old kernel, some network shares): claim the name with an empty file,
    // then rename over the claim. A crash in between leaves that empty file.
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST)
            return false;
        throw std::system_error(errno, std::generic_category(), "open");
    }
    ::close(fd);
    if (::rename(from.c_str(), to.c_str()) != 0) {
        const int error = errno;
        ::unlink(to.c_str());
        throw std::system_error(error, std::generic_category(), "rename");
    }
    return true;
}

void writeFileAtomic(const fs::path& target, std::span<const std::uint8_t> bytes)
{
    const fs::path file = followLinks(target);
    fs::path folder = file.parent_path();
    if (folder.empty())
        folder = ".";

    struct stat info
    {
    };
    const bool exists = ::lstat(file.c_str(), &info) == 0;
    if (!exists && errno != ENOENT)
        failSave(target, stepText("stat", errno));
    if (exists) {
        if (!S_ISREG(info.st_mode))
            failSave(target,
                     S_ISDIR(info.st_mode) ? engine::Cause::IsAFolder : engine::Cause::NotAFile);
        // A temporary renamed over the file would get round the file's own protection.
        if (::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0)
            failSave(target, errnoText(errno));
        if (info.st_nlink > 1) {
            rewriteInPlace(target, file, bytes);
            return;
        }
    }

    bool inPlace = false;
    {
        Temporary temp(folder, file.filename());
        if (temp.error() != 0) {
            // A folder that takes no new file while the file itself is writable.
            if (!exists || (temp.error() != EACCES && temp.error() != EPERM))
                failSave(target, errnoText(temp.error()));
            inPlace = true;
        } else if (exists && (info.st_uid != ::geteuid() || info.st_gid != ::getegid()) &&
                   ::fchown(temp.fd(), info.st_uid, info.st_gid) != 0) {
            // Only root may give a file away: the file must stay where it is.
            inPlace = true;
        } else {
            // After fchown, which clears set-id bits.
            const mode_t mode = exists ? (info.st_mode & 07777) : creationMode();
            if (::fchmod(temp.fd(), mode) != 0)
                failSave(target, stepText("chmod", errno));
            if (const auto failure = temp.fill(bytes))
                failSave(target, *failure);
            if (::rename(temp.path().c_str(), file.c_str()) != 0)
                failSave(target, stepText("rename", errno));
            temp.placed();
        }
    }
    if (inPlace)
        rewriteInPlace(target, file, bytes);
}

fs::path writeNewFile(const fs::path& target, std::span<const std::uint8_t> bytes)
{
    fs::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    Temporary temp(folder, target.filename());
    if (temp.error() != 0)
        failSave(target, errnoText(temp.error()));
    if (::fchmod(temp.fd(), creationMode()) != 0)
        failSave(target, stepText("chmod", errno));
    if (const auto failure = temp.fill(bytes))
        failSave(target, *failure);
    try {
        for (int n = 1; n <= MaxNumberedNames; ++n) {
            const fs::path name = numberedName(target, n);
            if (renameIfFree(temp.path(), name)) {
                temp.placed();
                return name;
            }
            // A folder under a picture's name is no picture of another moment but something
            // the user should hear about.
            struct stat info
            {
            };
            if (n == 1 && ::lstat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
                failSave(target, engine::Cause::IsAFolder);
        }
    } catch (const std::system_error& e) {
        failSave(target, Reason{ e.what(), e.code().value() });
    }
    failSave(target, errnoText(EEXIST));
}

} // namespace platform
