#pragma once

#include <filesystem>
#include <string>

namespace platform {

// The screen-cast permission the desktop granted once, kept so that later starts of the
// program (and later log-ins) reuse it without asking again. A small file of its own beside
// the settings folder's other files, never inside Config.ini.

// <user config dir>/dravin/screencast-restore-token; empty when there is no config folder.
std::filesystem::path restoreTokenPath();

// The stored token, or "" when the file is missing, unreadable or holds anything but one
// plausible token (which then makes the desktop ask again, as on a first start).
std::string readRestoreToken(const std::filesystem::path& file);

// Replaces the stored token (the file is either the old or the new one, never torn); creates
// the folder. Throws engine::Error when it cannot be written.
void writeRestoreToken(const std::filesystem::path& file, const std::string& token);

// What the desktop may hand us: printable ASCII without spaces, at most 512 bytes.
bool plausibleRestoreToken(const std::string& token);

} // namespace platform
