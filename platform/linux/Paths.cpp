#include "platform/Paths.h"

#include <cstdlib>
#include <pwd.h>
#include <system_error>
#include <unistd.h>

namespace platform {

std::filesystem::path executablePath()
{
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    return path;
}

std::filesystem::path userConfigDir()
{
    // A relative XDG_CONFIG_HOME is invalid and must be ignored.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
        return xdg;
    const char* home = std::getenv("HOME");
    if (!home || home[0] == '\0') {
        if (const passwd* entry = getpwuid(getuid()))
            home = entry->pw_dir;
    }
    if (!home || home[0] == '\0')
        return {};
    return std::filesystem::path(home) / ".config";
}

} // namespace platform
