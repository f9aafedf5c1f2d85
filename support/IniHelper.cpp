#include "IniHelper.h"

#include "engine/Error.h"
#include "engine/IniDocument.h"
#include "engine/TextEncoding.h"
#include "engine/TextValues.h"
#include "engine/Utf8Path.h"
#include "platform/AtomicFile.h"
#include "platform/FileAccess.h"
#include "platform/StaleFiles.h"

#include <optional>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace support {

namespace {

constexpr const char* ConfigName = "Config.ini";
constexpr const char* AppFolder = "dravin";

// The name holds no file (a folder, a FIFO, a device): reads take the file as absent.
class NoFileThere : public engine::Error
{
public:
    using engine::Error::Error;
};

template<typename Thrown = engine::Error>
Thrown readFailure(const fs::path& path, const std::exception& cause)
{
    const auto* read = dynamic_cast<const platform::FileReadError*>(&cause);
    return Thrown(engine::ErrorKind::SettingsUnreadable,
                  engine::Failure::SettingsUnreadable,
                  engine::utf8Text(path),
                  read ? read->cause() : engine::Cause::InDetail,
                  cause.what());
}

engine::Error saveFailure(std::string subject, engine::Cause cause, std::string detail = {})
{
    return engine::Error(engine::ErrorKind::FileNotWritable,
                         engine::Failure::SaveFailed,
                         std::move(subject),
                         cause,
                         std::move(detail));
}

// Every read sees UTF-8 text, whatever encoding an older program left the file in. Throws
// engine::Error (SettingsUnreadable) when the file is there but cannot be read, and
// NoFileThere when the name holds something that is no file. No path: no file.
std::optional<std::string> readIfExists(const fs::path& path)
{
    if (path.empty())
        return std::nullopt;
    std::optional<std::string> bytes;
    try {
        bytes = platform::readWholeFile(path);
    } catch (const platform::NotAFileError& e) {
        throw readFailure<NoFileThere>(path, e);
    } catch (const std::exception& e) {
        throw readFailure(path, e);
    }
    if (!bytes)
        return std::nullopt;
    return engine::settingsTextToUtf8(*bytes, platform::ansiToUtf8);
}

} // namespace

IniHelper::IniHelper(PathSource executable, PathSource userConfigDir, InstalledCheck installed)
    : m_executable(std::move(executable))
    , m_userConfigDir(std::move(userConfigDir))
    , m_installed(std::move(installed))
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
        throw engine::Error(engine::ErrorKind::Other, engine::Failure::NoProgramFolder, ConfigName);
    return engine::utf8Path(dir + ConfigName);
}

const IniHelper::Location& IniHelper::resolve(bool recheck)
{
    fs::path beside = besideExecutable();
    if (!recheck && m_location && m_location->beside == beside)
        return *m_location;
    const bool portable = !m_installed || !m_installed(m_executable());
    fs::path target;
    if (portable && platform::folderWritable(beside.parent_path())) {
        target = beside;
    } else if (const fs::path userDir = m_userConfigDir(); !userDir.empty()) {
        target = userDir / AppFolder / ConfigName;
    }
    m_location = Location{ std::move(beside), std::move(target), portable };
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

// The file the reads use: the per-user copy once it exists, else the one beside the
// executable, which needs no writable place to be read. An installed executable reads the
// per-user copy only (none when there is no configuration folder).
fs::path IniHelper::readPath()
{
    const Location& location = resolve(false);
    if (!location.portable)
        return location.target;
    std::error_code error;
    if (!location.target.empty() && location.target != location.beside &&
        fs::exists(location.target, error))
        return location.target;
    return location.beside;
}

std::optional<std::string> IniHelper::readValue(const std::string& section, const std::string& key)
{
    const auto text = readIfExists(readPath());
    if (!text)
        return std::nullopt;
    return engine::IniDocument::parse(*text).value(section, key);
}

void IniHelper::report(std::optional<engine::Error>& slot, const engine::Error& error)
{
    const bool told = error == m_readProblem || error == m_writeProblem;
    slot = error;
    if (told || !m_onProblem)
        return;
    try {
        m_onProblem(&slot == &m_readProblem ? Problem::Unreadable : Problem::Unwritable, error);
    } catch (...) {
        // The four operations never throw.
    }
}

void IniHelper::setProblemHandler(ProblemHandler handler)
{
    m_onProblem = std::move(handler);
}

std::string IniHelper::ReadIniString(const std::string& section,
                                     const std::string& key,
                                     const std::string& defaultValue)
{
    try {
        const auto value = readValue(section, key);
        m_readProblem.reset();
        return value.value_or(defaultValue);
    } catch (const NoFileThere& e) {
        report(m_readProblem, e);
        return defaultValue;
    } catch (const engine::Error& e) {
        report(m_readProblem, e);
    } catch (...) {
    }
    return {};
}

int IniHelper::ReadIniInt(const std::string& section, const std::string& key, int defaultValue)
{
    try {
        const auto value = readValue(section, key);
        m_readProblem.reset();
        if (!value)
            return defaultValue;
        return engine::tryStrToInt(*value).value_or(defaultValue);
    } catch (const NoFileThere& e) {
        report(m_readProblem, e);
        return defaultValue;
    } catch (const engine::Error& e) {
        report(m_readProblem, e);
    } catch (...) {
    }
    return -1;
}

void IniHelper::writeValue(const std::string& section,
                           const std::string& key,
                           const std::string& value)
{
    const Location location = resolve(true);
    if (location.target.empty() && !location.portable)
        throw saveFailure(ConfigName, engine::Cause::NoUserConfigFolder);
    if (location.target.empty())
        throw saveFailure(engine::utf8Text(location.beside),
                          engine::Cause::ProgramFolderNotWritable);
    // Something under the name that is no file is left alone: the write fails.
    std::optional<std::string> text = readIfExists(location.target);
    const bool existed = text.has_value();
    if (!existed && location.target != location.beside) {
        platform::ensureFolder(engine::utf8Text(location.target.parent_path()));
        // First write to the per-user copy of a portable executable: start from the settings
        // beside it so that none is lost (nothing, when no file is there).
        if (location.portable) {
            try {
                text = readIfExists(location.beside);
            } catch (const NoFileThere&) {
            }
        }
    }
    engine::IniDocument doc = engine::IniDocument::parse(text.value_or(std::string()));
    if (!doc.setValue(section, key, value))
        throw saveFailure(engine::utf8Text(location.target), engine::Cause::LineBreakInValue, key);
    const std::string updated = doc.text();
    if (existed && updated == *text)
        return;
    platform::writeFileAtomic(location.target, updated);
}

bool IniHelper::WriteIniString(const std::string& section,
                               const std::string& key,
                               const std::string& value)
{
    try {
        writeValue(section, key, value);
        m_writeProblem.reset();
        return true;
    } catch (const engine::Error& e) {
        report(m_writeProblem, e);
    } catch (const std::exception& e) {
        report(m_writeProblem, saveFailure(ConfigName, engine::Cause::InDetail, e.what()));
    } catch (...) {
    }
    return false;
}

bool IniHelper::WriteIniInt(const std::string& section, const std::string& key, int value)
{
    return WriteIniString(section, key, std::to_string(value));
}

void IniHelper::removeStaleTemporaries()
{
    auto clean = [](const fs::path& file) {
        platform::removeStaleTemporaries(file.parent_path(), file.filename());
        // Writes to a linked Config.ini make their temporaries beside the file it points to.
        std::error_code error;
        if (fs::is_symlink(fs::symlink_status(file, error))) {
            const fs::path linked = fs::weakly_canonical(file, error);
            if (!error)
                platform::removeStaleTemporaries(linked.parent_path(), linked.filename());
        }
    };
    try {
        // An installed executable's folder is none of its business.
        if (!m_installed || !m_installed(m_executable()))
            clean(besideExecutable());
        if (const fs::path userDir = m_userConfigDir(); !userDir.empty())
            clean(userDir / AppFolder / ConfigName);
    } catch (...) {
        // Whatever is left waits for the next start.
    }
}

} // namespace support
