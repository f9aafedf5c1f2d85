#pragma once

#include "platform/DesktopOpener.h"

namespace platform {

// Opens the folder in Explorer.
class ShellDesktopOpener : public DesktopOpener
{
public:
    void openFolder(const std::string& path) override;
    void openFile(const std::string& path) override;
    void showInFolder(const std::string& path) override;
};

} // namespace platform
