#include "RestoreToken.h"

#include "engine/Error.h"
#include "engine/Utf8Path.h"
#include "platform/AtomicFile.h"
#include "platform/FileAccess.h"
#include "platform/Paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr std::size_t MaxTokenBytes = 512;

} // namespace

std::filesystem::path restoreTokenPath()
{
    const std::filesystem::path dir = userConfigDir();
    if (dir.empty())
        return {};
    return dir / "dravin" / "screencast-restore-token";
}

bool plausibleRestoreToken(const std::string& token)
{
    if (token.empty() || token.size() > MaxTokenBytes)
        return false;
    for (const char c : token) {
        if (c <= ' ' || c > '~')
            return false;
    }
    return true;
}

std::string readRestoreToken(const std::filesystem::path& file)
{
    if (file.empty())
        return {};
    std::optional<std::string> read;
    try {
        read = readWholeFile(file);
    } catch (const std::exception&) {
        return {};
    }
    if (!read)
        return {};
    std::string text = std::move(*read);
    if (text.size() > MaxTokenBytes + 2)
        return {};
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return plausibleRestoreToken(text) ? text : std::string();
}

void writeRestoreToken(const std::filesystem::path& file, const std::string& token)
{
    ensureFolder(engine::utf8Text(file.parent_path()));
    // The grant is a secret of this user: never written through a link to somewhere else, and
    // readable by nobody else. The writer keeps the mode of the file it replaces.
    struct stat info
    {
    };
    if (::lstat(file.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) {
            throw engine::Error(engine::ErrorKind::FileNotWritable,
                                engine::Failure::SaveFailed,
                                engine::utf8Text(file),
                                S_ISLNK(info.st_mode) ? engine::Cause::IsALink
                                                      : engine::Cause::NotAFile);
        }
        if ((info.st_mode & 07777) != 0600 && ::chmod(file.c_str(), 0600) != 0) {
            throw engine::Error(engine::ErrorKind::FileNotWritable,
                                engine::Failure::SaveFailed,
                                engine::utf8Text(file),
                                engine::Cause::InDetail,
                                "chmod");
        }
    } else {
        const int fd =
            ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
        }
    }
    writeFileAtomic(file, token + "\n");
}

} // namespace platform
