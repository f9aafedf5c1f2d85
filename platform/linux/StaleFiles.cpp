/*
 * Cleans up temporaries that an interrupted write leaves beside its target, named .<name>.XXXXXX.
 * Both public functions list the folder first, match names through ownerOf, then take a Claim: an
 * open with an exclusive non-blocking flock and a check that the name still points at the opened
 * file, so a file a writer still holds is skipped. removeStaleTemporaries deletes the claimed
 * temporaries of one file; recoverPictureTemporaries keeps those whose head and tail pass
 * isCompletePicture, renaming each to the first free numbered name, and deletes the rest.
 */
#include "platform/StaleFiles.h"

#include "platform/AtomicFile.h"

#include <cerrno>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {

namespace {

// The file name a temporary belongs to: ".<name>.XXXXXX" with mkstemp's six letters and
// digits (the name cut to 200 bytes, as the writer does); empty for any other name.
std::string ownerOf(const std::string& name)
{
    // The dot and six letters or digits; e.g. ".shot.png.a1B2c3" is 16 bytes, byte 9 is the dot,
    // and the owner is "shot.png".
    constexpr std::size_t suffix = 7;
    // Nine bytes at least leave one owner character between the two dots.
    if (name.size() < suffix + 2 || name.front() != '.' || name[name.size() - suffix] != '.')
        return {};
    for (std::size_t i = name.size() - suffix + 1; i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            return {};
    }
    return name.substr(1, name.size() - suffix - 1);
}

// A temporary that no writer holds, locked so that no other cleanup takes it as well.
class Claim
{
public:
    static std::optional<Claim> take(const fs::path& path)
    {
        // O_NOFOLLOW refuses a symlink and O_NONBLOCK keeps open from waiting on a FIFO; read-only
        // is enough for flock and pread.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            return std::nullopt;
        // Owning the descriptor from here closes it on every early return below.
        Claim claim(fd);
        struct stat opened
        {
        };
        struct stat named
        {
        };
        // Busy (a writer or another cleanup has it), or gone or replaced since it was opened.
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) ||
            ::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::lstat(path.c_str(), &named) != 0 ||
            named.st_dev != opened.st_dev || named.st_ino != opened.st_ino)
            return std::nullopt;
        // The size at open time bounds the reads in holdsCompletePicture.
        claim.m_size = static_cast<std::uintmax_t>(opened.st_size);
        return claim;
    }
    // The moved-from claim is left at -1, so its destructor closes nothing.
    Claim(Claim&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
        , m_size(other.m_size)
    {}
    Claim& operator=(Claim&&) = delete;
    ~Claim()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    bool holdsCompletePicture() const
    {
        std::uint8_t head[16] = {};
        std::uint8_t tail[12] = {};
        // A file shorter than the buffers is read whole; e.g. a 10-byte file reads 10 head bytes
        // and 10 tail bytes, both from offset 0.
        const std::size_t headSize = m_size < sizeof head ? m_size : sizeof head;
        const std::size_t tailSize = m_size < sizeof tail ? m_size : sizeof tail;
        const off_t tailAt = static_cast<off_t>(m_size - tailSize);
        // A short or failed read counts as incomplete.
        return ::pread(m_fd, head, headSize, 0) == static_cast<ssize_t>(headSize) &&
               ::pread(m_fd, tail, tailSize, tailAt) == static_cast<ssize_t>(tailSize) &&
               isCompletePicture(std::span(head, headSize), std::span(tail, tailSize), m_size);
    }

private:
    explicit Claim(int fd)
        : m_fd(fd)
    {}

    int m_fd;
    std::uintmax_t m_size = 0;
};

// Taken first: the walk renames and removes entries of the folder it walks.
std::vector<std::string> entryNames(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    // An error ends the listing with the names gathered so far; an unreadable folder gives none.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    return names;
}

} // namespace

void removeStaleTemporaries(const fs::path& folder, const fs::path& fileName)
{
    // The same 200-byte cut as the writer's, so a long name still matches its temporaries.
    const std::string wanted = fileName.filename().string().substr(0, 200);
    for (const std::string& name : entryNames(folder)) {
        if (ownerOf(name) != wanted)
            continue;
        const fs::path path = folder / name;
        // The lock stays held through unlink, so no other cleanup takes the file between check and
        // removal.
        if (const auto claim = Claim::take(path))
            ::unlink(path.c_str());
    }
}

std::vector<fs::path> recoverPictureTemporaries(const fs::path& folder)
{
    std::vector<fs::path> placed;
    for (const std::string& name : entryNames(folder)) {
        const std::string owner = ownerOf(name);
        if (owner.empty() || !isPictureName(owner))
            continue;
        const fs::path path = folder / name;
        const auto claim = Claim::take(path);
        if (!claim)
            continue;
        // An incomplete picture cannot be recovered and is removed.
        if (!claim->holdsCompletePicture()) {
            ::unlink(path.c_str());
            continue;
        }
        try {
            // Numbers 1 to 10000 are tried in order; if all are taken the temporary stays where it
            // is.
            for (int n = 1; n <= 10000; ++n) {
                const fs::path target = numberedName(folder / owner, n);
                if (renameIfFree(path, target)) {
                    placed.push_back(target);
                    break;
                }
            }
        } catch (const std::system_error&) {
            // Left for the next start.
        }
    }
    return placed;
}

} // namespace platform
