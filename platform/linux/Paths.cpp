/*
 * Finds the running program's path and the user's config and data folders by the XDG rules,
 * falling back on HOME or the password database, and decides whether an executable sits where an
 * installation puts it. The path functions return an empty path when they cannot tell, so callers
 * must test for empty before building on the result.
 */
#include "platform/Paths.h"

#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <pwd.h>
#include <system_error>
#include <unistd.h>

#ifndef DRAVIN_APP_ID
#error "DRAVIN_APP_ID must name the desktop application id"
#endif
#ifndef DRAVIN_INSTALL_BINDIR
#error "DRAVIN_INSTALL_BINDIR must name the folder the build installs the program to"
#endif

namespace platform {

namespace {

// Whether `path` is `folder` or lies inside it, compared name by name.
bool within(const std::filesystem::path& path, const std::filesystem::path& folder)
{
    const std::filesystem::path inner = path.lexically_normal();
    const std::filesystem::path outer = folder.lexically_normal();
    // Both name lists are walked together; e.g. /usr/share against /usr matches the root and usr,
    // then the folder runs out, giving true, while /usrx fails at usrx.
    auto innerName = inner.begin();
    for (auto outerName = outer.begin(); outerName != outer.end(); ++outerName, ++innerName) {
        // A trailing separator leaves an empty last name.
        if (outerName->empty() && std::next(outerName) == outer.end())
            return true;
        // Running out of path names first means the path is shorter than the folder, e.g. /usr
        // against /usr/bin.
        if (innerName == inner.end() || *innerName != *outerName)
            return false;
    }
    return true;
}

} // namespace

std::filesystem::path executablePath()
{
    std::error_code error;
    // /proc/self/exe links to the running binary; any read error gives an empty path.
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    return path;
}

namespace {

std::filesystem::path homeDir()
{
    const char* home = std::getenv("HOME");
    // An unset or empty HOME falls back on the password entry of the real user id.
    if (!home || home[0] == '\0') {
        if (const passwd* entry = getpwuid(getuid()))
            home = entry->pw_dir;
    }
    if (!home || home[0] == '\0')
        return {};
    return home;
}

} // namespace

std::filesystem::path userConfigDir()
{
    // A relative XDG_CONFIG_HOME is invalid and must be ignored.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
        return xdg;
    const std::filesystem::path home = homeDir();
    // An empty home stays empty rather than becoming the relative path .config.
    return home.empty() ? home : home / ".config";
}

std::filesystem::path userDataDir()
{
    // As with the config folder, a relative value is ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
        return std::filesystem::path(xdg) / "dravin";
    const std::filesystem::path home = homeDir();
    return home.empty() ? home : home / ".local" / "share" / "dravin";
}

bool installedExecutable(const std::filesystem::path& executable)
{
    if (!executable.is_absolute())
        return false;
    const std::filesystem::path folder = executable.parent_path();
    // Anything under /usr or /opt counts as installed, e.g. /usr/local/bin.
    for (const char* prefix : { "/usr", "/opt" }) {
        if (within(folder, prefix))
            return true;
    }
    if (folder.lexically_normal() ==
        std::filesystem::path(DRAVIN_INSTALL_BINDIR).lexically_normal())
        return true;
    // Otherwise a bin folder whose sibling share/applications holds the program's desktop file
    // counts; the error-code overload gives false instead of throwing.
    std::error_code error;
    return folder.filename() == "bin" &&
           std::filesystem::is_regular_file(
               folder.parent_path() / "share" / "applications" / (DRAVIN_APP_ID ".desktop"), error);
}

} // namespace platform
