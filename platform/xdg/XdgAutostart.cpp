#include "XdgAutostart.h"

#include "platform/AtomicFile.h"
#include "platform/Paths.h"

#include <system_error>

#ifndef DRAVIN_APP_ID
#error "DRAVIN_APP_ID must name the desktop application id"
#endif

namespace platform {

namespace {

// An argument of an Exec line: always quoted, with the four characters that keep a meaning
// inside the quotes escaped, and "%" doubled so it is not read as a field code.
std::string quoteExecArgument(const std::string& argument)
{
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted += '\\';
        } else if (c == '%') {
            quoted += '%';
        }
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

// The escapes of every string value, undone by readers before the Exec quoting; so a backslash
// of the path ends up as four.
std::string escapeStringValue(const std::string& value)
{
    std::string escaped;
    for (const char c : value) {
        switch (c) {
            case '\\':
                escaped += "\\\\";
                break;
            case '\n':
                escaped += "\\n";
                break;
            case '\t':
                escaped += "\\t";
                break;
            case '\r':
                escaped += "\\r";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

} // namespace

std::string autostartEntryText(const std::filesystem::path& exe)
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Dravin\n"
           "Exec=" +
           escapeStringValue(quoteExecArgument(exe.string())) +
           "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

std::filesystem::path XdgAutostart::entryPath()
{
    return userConfigDir() / "autostart" / (DRAVIN_APP_ID ".desktop");
}

std::filesystem::path XdgAutostart::oldEntryPath()
{
    return userConfigDir() / "autostart" / "Plarvex.desktop";
}

void XdgAutostart::moveOldEntry()
{
    namespace fs = std::filesystem;
    const fs::path old = oldEntryPath();
    std::error_code error;
    if (!fs::is_symlink(old, error) && !fs::is_regular_file(old, error))
        return;
    // Under the new name already: the old one would start a second program at log-on.
    if (fs::exists(fs::symlink_status(entryPath(), error)))
        fs::remove(old, error);
    else
        fs::rename(old, entryPath(), error);
}

bool XdgAutostart::enable(const std::filesystem::path& executable)
{
    const std::filesystem::path entry = entryPath();
    if (!entry.is_absolute()) {
        return false;
    }
    std::error_code error;
    std::filesystem::create_directories(entry.parent_path(), error);
    if (error || !std::filesystem::is_directory(entry.parent_path(), error)) {
        return false;
    }
    moveOldEntry();
    platform::writeFileAtomic(entry, autostartEntryText(executable));
    return true;
}

bool XdgAutostart::disable()
{
    const std::filesystem::path entry = entryPath();
    if (!entry.is_absolute()) {
        return false;
    }
    moveOldEntry();
    std::error_code error;
    return std::filesystem::remove(entry, error);
}

} // namespace platform
