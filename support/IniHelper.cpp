#include "IniHelper.h"

#include "engine/IniDocument.h"
#include "engine/TextEncoding.h"
#include "engine/TextValues.h"
#include "engine/Utf8Path.h"
#include "platform/AtomicFile.h"
#include "platform/FileAccess.h"

#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace support {

namespace {

constexpr const char* ConfigName = "Config.ini";
constexpr const char* AppFolder = "dravin";

// Every read sees UTF-8 text, whatever encoding an older program left the file in.
std::optional<std::string> readIfExists(const fs::path& path)
{
    const std::optional<std::string> bytes = platform::readWholeFile(path);
    if (!bytes)
        return std::nullopt;
    return engine::settingsTextToUtf8(*bytes, platform::ansiToUtf8);
}

} // namespace

IniHelper::IniHelper(PathSource executable, PathSource userConfigDir)
    : m_executable(std::move(executable))
    , m_userConfigDir(std::move(userConfigDir))
{}

std::string IniHelper::ExeDir() const
{
    std::string dir = engine::utf8Text(m_executable().parent_path());
    if (dir.empty())
        return {};
    constexpr char separator = static_cast<char>(fs::path::preferred_separator);
    if (dir.back() != separator)
        dir += separator;
    return dir;
}

fs::path IniHelper::besideExecutable() const
{
    const std::string dir = ExeDir();
    if (dir.empty())
        throw std::runtime_error("executable path unknown");
    return engine::utf8Path(dir + ConfigName);
}

const IniHelper::Location& IniHelper::resolve(bool recheck)
{
    fs::path beside = besideExecutable();
    if (!recheck && m_location && m_location->beside == beside)
        return *m_location;
    fs::path target;
    if (platform::folderWritable(beside.parent_path())) {
        target = beside;
    } else if (const fs::path userDir = m_userConfigDir(); !userDir.empty()) {
        target = userDir / AppFolder / ConfigName;
    }
    m_location = Location{ std::move(beside), std::move(target) };
    return *m_location;
}

fs::path IniHelper::ConfigFilePath()
{
    try {
        return resolve(true).target;
    } catch (...) {
        m_location.reset();
        return {};
    }
}

// The file the reads use: the one writes go to, or the one beside the executable while the
// per-user copy has not been made yet.
fs::path IniHelper::readPath()
{
    const Location& location = resolve(false);
    if (location.target.empty())
        throw std::runtime_error("no settings file");
    std::error_code error;
    if (location.target != location.beside && !fs::exists(location.target, error))
        return location.beside;
    return location.target;
}

std::optional<std::string> IniHelper::readValue(const std::string& section, const std::string& key)
{
    const auto text = readIfExists(readPath());
    if (!text)
        return std::nullopt;
    return engine::IniDocument::parse(*text).value(section, key);
}

std::string IniHelper::ReadIniString(const std::string& section,
                                     const std::string& key,
                                     const std::string& defaultValue)
{
    try {
        return readValue(section, key).value_or(defaultValue);
    } catch (...) {
        return {};
    }
}

int IniHelper::ReadIniInt(const std::string& section, const std::string& key, int defaultValue)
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

bool IniHelper::WriteIniString(const std::string& section,
                               const std::string& key,
                               const std::string& value)
{
    try {
        const fs::path target = ConfigFilePath();
        if (target.empty())
            return false;
        std::optional<std::string> text = readIfExists(target);
        if (!text) {
            const fs::path& beside = m_location->beside;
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

bool IniHelper::WriteIniInt(const std::string& section, const std::string& key, int value)
{
    return WriteIniString(section, key, std::to_string(value));
}

} // namespace support
