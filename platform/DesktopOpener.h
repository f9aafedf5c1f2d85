#pragma once

#include <string>

namespace platform {

// Opens folders and files with the desktop's programs. Paths are passed as data, never through
// a shell.
class DesktopOpener
{
public:
    virtual ~DesktopOpener() = default;
    virtual void openFolder(const std::string& path) = 0;
    // Opens a file with the program the desktop gives its type (a picture: the image viewer).
    virtual void openFile(const std::string& path) = 0;
    // Shows the file's folder in the file manager with the file selected where the file
    // manager can, else just the folder.
    virtual void showInFolder(const std::string& path) = 0;
};

} // namespace platform
