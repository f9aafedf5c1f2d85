#include "IniHelper.h"

#include "engine/IniDocument.h"
#include "engine/TextEncoding.h"
#include "engine/TextValues.h"
#include "engine/Utf8Path.h"
#include "platform/AtomicFile.h"
#include "platform/FileAccess.h"
#include "platform/Paths.h"

#include <optional>
#include <stdexcept>
#include <system_error>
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
    return engine::utf8Path(dir + ConfigName);
}

// Every read sees UTF-8 text, whatever encoding an older program left the file in.
std::optional<std::string> readIfExists(const fs::path& path)
{
    const std::optional<std::string> bytes = platform::readWholeFile(path);
    if (!bytes)
        return std::nullopt;
    return engine::settingsTextToUtf8(*bytes, platform::ansiToUtf8);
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
    std::string dir = engine::utf8Text(exe.parent_path());
    if (dir.empty())
        return {};
    constexpr char separator = static_cast<char>(fs::path::preferred_separator);
    if (dir.back() != separator)
        dir += separator;
    return dir;
}

fs::path ConfigFilePath()
{
    try {
        const fs::path beside = besideExecutable();
        if (platform::folderWritable(beside.parent_path()))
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
        platform::writeFileAtomic(target, updated);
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
