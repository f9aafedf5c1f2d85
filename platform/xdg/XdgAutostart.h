#pragma once

#include "platform/Autostart.h"

#include <filesystem>
#include <string>

namespace platform {

// The text of the autostart entry that starts exe at log-on. The path is quoted the way desktop
// entries require, so spaces, quotes, "$", "`", "%" and backslashes reach the program unchanged.
std::string autostartEntryText(const std::filesystem::path& exe);

// Start at log-on through the desktop's autostart folder:
// <user config folder>/autostart/<application id>.desktop (io.github.dravin.dravin.desktop).
// Earlier editions named the entry Plarvex.desktop; enable and disable first move such an
// entry to the new name (a link stays a link), so a start with autorun on carries it over.
class XdgAutostart : public Autostart
{
public:
    bool enable(const std::filesystem::path& executable) override;
    bool disable() override;

    // Where the entry lives; follows $XDG_CONFIG_HOME at the time of the call. A relative path
    // (no home folder known) makes enable and disable report false.
    static std::filesystem::path entryPath();
    // Where earlier editions kept it.
    static std::filesystem::path oldEntryPath();

private:
    static void moveOldEntry();
};

} // namespace platform
