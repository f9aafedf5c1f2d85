#include "RestoreToken.h"

#include "engine/Utf8Path.h"
#include "platform/AtomicFile.h"
#include "platform/FileAccess.h"
#include "platform/Paths.h"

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
    writeFileAtomic(file, token + "\n");
}

} // namespace platform
