#pragma once

#include "platform/DesktopOpener.h"

namespace platform {

// Opens folders and files with the desktop's programs (xdg-open underneath); the path travels
// as a file URL, never through a shell.
class QtDesktopOpener final : public platform::DesktopOpener
{
public:
    void openFolder(const std::string& path) override;
    void openFile(const std::string& path) override;
    // Through the file manager's D-Bus interface (org.freedesktop.FileManager1), which selects
    // the file; without one, the folder is opened.
    void showInFolder(const std::string& path) override;
};

} // namespace platform
