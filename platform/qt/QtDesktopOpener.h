#pragma once

#include "platform/DesktopOpener.h"

namespace platform {

// Opens folders with the desktop's file manager (xdg-open underneath); the path travels as a
// file URL, never through a shell.
class QtDesktopOpener final : public platform::DesktopOpener
{
public:
    void openFolder(const std::string& path) override;
};

} // namespace platform
