#pragma once

#include <filesystem>
#include <string>

namespace platform {

// Start at log-on for the current user.
class Autostart
{
public:
    virtual ~Autostart() = default;
    // Registers the executable; false when the store cannot be opened; throws engine::Error
    // when the entry cannot be written.
    virtual bool enable(const std::filesystem::path& executable) = 0;
    // Removes the registration; true when it was removed, false when there was nothing to
    // remove or the store cannot be opened.
    virtual bool disable() = 0;
};

// Returns memory the process no longer uses to the system.
class MemoryTrimmer
{
public:
    virtual ~MemoryTrimmer() = default;
    virtual void trim() = 0;
};

// Opens a folder in the desktop's file manager. The path is passed as data, never through a
// shell.
class DesktopOpener
{
public:
    virtual ~DesktopOpener() = default;
    virtual void openFolder(const std::string& path) = 0;
};

// The running executable's full path.
std::filesystem::path executablePath();
// The per-user configuration folder ($XDG_CONFIG_HOME, else ~/.config on Linux).
std::filesystem::path userConfigDir();

} // namespace platform
