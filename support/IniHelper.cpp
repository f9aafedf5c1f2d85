#include "IniHelper.h"

#include "engine/AtomicFile.h"
#include "engine/IniDocument.h"
#include "engine/TextValues.h"
#include "platform/Services.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace support {

namespace {

constexpr const char* ConfigName = "Config.ini";
constexpr const char* AppFolder = "dravin";

std::function<fs::path()>& executablePathSource()
{
    static std::function<fs::path()> source;
    return source;
}

fs::path besideExecutable()
{
    const std::string dir = ExeDir();
    if (dir.empty())
        throw std::runtime_error("executable path unknown");
    return fs::path(dir + ConfigName);
}

bool folderWritable(const fs::path& folder)
{
    std::error_code error;
    return fs::is_directory(folder, error) && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

std::optional<std::string> readIfExists(const fs::path& path)
{
    std::error_code error;
    if (!fs::exists(path, error)) {
        if (error)
            throw std::system_error(error);
        return std::nullopt;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), "open");
    std::string text;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int saved = errno;
            ::close(fd);
            throw std::system_error(saved, std::generic_category(), "read");
        }
        if (n == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

// The file the reads use: the one writes go to, or the one beside the executable while the
// per-user copy has not been made yet.
fs::path readPath()
{
    const fs::path target = ConfigFilePath();
    if (target.empty())
        throw std::runtime_error("no settings file");
    const fs::path beside = besideExecutable();
    std::error_code error;
    if (target != beside && !fs::exists(target, error))
        return beside;
    return target;
}

std::optional<std::string> readValue(const std::string& section, const std::string& key)
{
    const auto text = readIfExists(readPath());
    if (!text)
        return std::nullopt;
    return engine::IniDocument::parse(*text).value(section, key);
}

} // namespace

std::string ExeDir()
{
    const auto& source = executablePathSource();
    const fs::path exe = source ? source() : platform::executablePath();
    std::string dir = exe.parent_path().string();
    if (dir.empty())
        return {};
    if (dir.back() != '/')
        dir += '/';
    return dir;
}

fs::path ConfigFilePath()
{
    try {
        const fs::path beside = besideExecutable();
        if (folderWritable(beside.parent_path()))
            return beside;
        const fs::path userDir = platform::userConfigDir();
        if (userDir.empty())
            return {};
        return userDir / AppFolder / ConfigName;
    } catch (...) {
        return {};
    }
}

void SetExecutablePathSource(std::function<fs::path()> source)
{
    executablePathSource() = std::move(source);
}

std::string ReadIniString(const std::string& section,
                          const std::string& key,
                          const std::string& defaultValue)
{
    try {
        return readValue(section, key).value_or(defaultValue);
    } catch (...) {
        return {};
    }
}

int ReadIniInt(const std::string& section, const std::string& key, int defaultValue)
{
    try {
        const auto value = readValue(section, key);
        if (!value)
            return defaultValue;
        return engine::tryStrToInt(*value).value_or(defaultValue);
    } catch (...) {
        return -1;
    }
}

bool WriteIniString(const std::string& section, const std::string& key, const std::string& value)
{
    try {
        const fs::path target = ConfigFilePath();
        if (target.empty())
            return false;
        std::optional<std::string> text = readIfExists(target);
        if (!text) {
            const fs::path beside = besideExecutable();
            if (target != beside) {
                // First write to the per-user copy: start from the settings beside the
                // executable so that none is lost.
                fs::create_directories(target.parent_path());
                text = readIfExists(beside);
            }
        }
        const bool existed = fs::exists(target);
        engine::IniDocument doc = engine::IniDocument::parse(text.value_or(std::string()));
        if (!doc.setValue(section, key, value))
            return false;
        std::string updated = doc.text();
        if (existed && text && updated == *text)
            return true;
        engine::writeFileAtomic(target, updated);
        return true;
    } catch (...) {
        return false;
    }
}

bool WriteIniInt(const std::string& section, const std::string& key, int value)
{
    return WriteIniString(section, key, std::to_string(value));
}

} // namespace support
