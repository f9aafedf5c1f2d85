#pragma once

#include <string>

namespace platform {

// Opens a folder in the desktop's file manager. The path is passed as data, never through a
// shell.
class DesktopOpener
{
public:
    virtual ~DesktopOpener() = default;
    virtual void openFolder(const std::string& path) = 0;
};

} // namespace platform
