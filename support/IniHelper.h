#pragma once

#include "engine/Error.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace support {

// Config.ini: reads and writes single keys of section-based settings text. Each call finds
// the file afresh, opens it, does one read or write and closes it again; no value is cached.
// Failures never leave the four operations: reads give "" or -1, writes give false; what went
// wrong goes to the problem handler.
//
// A portable executable (a build folder, a copied program) keeps the file beside itself; when
// that folder cannot be written, it is the copy under the user's configuration folder
// (dravin/Config.ini), which a first write seeds from the file beside the executable so that
// no setting is lost. Reads use the file beside the executable until that copy exists, also
// when there is no configuration folder at all. Whether the folder can be written is checked
// on every write; reads reuse the last answer while the executable's folder stays the same.
// An installed executable (see platform::installedExecutable) never reads or writes beside
// itself, whoever runs it: its settings are the per-user copy alone.
//
// A name that holds no file (a folder, a FIFO, a device) reads as an absent file: the problem
// is told once and every read gives its default; writes there fail.
class IniHelper
{
public:
    using PathSource = std::function<std::filesystem::path()>;
    // Which of the operations failed; the error itself says how (a SettingsUnreadable naming
    // the file and the system's words, a SaveFailed that is DiskFull …).
    enum class Problem
    {
        // The file is there but cannot be read: every value read gives its default.
        Unreadable,
        // A write failed: the value is not saved.
        Unwritable,
    };
    using ProblemHandler = std::function<void(Problem problem, const engine::Error& error)>;
    // Whether the executable at this path is an installed copy; none is without it.
    using InstalledCheck = std::function<bool(const std::filesystem::path& executable)>;

    // `executable` gives the running executable's full path and `userConfigDir` the per-user
    // configuration folder (empty when there is none); both are asked again on every call.
    IniHelper(PathSource executable, PathSource userConfigDir, InstalledCheck installed = {});

    // The executable's folder with a trailing separator.
    std::string ExeDir() const;
    // Where writes go now (checks that the folder beside the executable can be written);
    // empty when there is no usable place.
    std::filesystem::path ConfigFilePath();

    std::string ReadIniString(const std::string& section,
                              const std::string& key,
                              const std::string& defaultValue);
    // Decimal, or hexadecimal after "0x" or "$"; the default for an absent key or any other
    // text.
    int ReadIniInt(const std::string& section, const std::string& key, int defaultValue);
    bool WriteIniString(const std::string& section,
                        const std::string& key,
                        const std::string& value);
    bool WriteIniInt(const std::string& section, const std::string& key, int value);

    // Called, during the failing call, when a read finds Config.ini there but unreadable (the
    // read still gives its neutral result; for a name that holds no file, its default) and
    // when a write fails. Each problem is told once:
    // not again while reads (or writes) keep failing the same way, again once one succeeded.
    void setProblemHandler(ProblemHandler handler);

    // Removes the temporaries that writes killed half-way left beside Config.ini, in both
    // places it may live. For start-up, before the first write.
    void removeStaleTemporaries();

private:
    struct Location
    {
        std::filesystem::path beside;
        std::filesystem::path target;
        // The file beside the executable may be used (a portable executable).
        bool portable = true;
    };

    std::filesystem::path besideExecutable() const;
    const Location& resolve(bool recheck);
    std::filesystem::path readPath();
    std::optional<std::string> readValue(const std::string& section, const std::string& key);
    void writeValue(const std::string& section, const std::string& key, const std::string& value);
    void report(std::optional<engine::Error>& slot, const engine::Error& error);

    PathSource m_executable;
    PathSource m_userConfigDir;
    InstalledCheck m_installed;
    std::optional<Location> m_location;
    ProblemHandler m_onProblem;
    // The problem last told for reads and for writes; none after a success.
    std::optional<engine::Error> m_readProblem;
    std::optional<engine::Error> m_writeProblem;
};

} // namespace support
