#include "ShellDesktopOpener.h"

#include "WideText.h"

#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

namespace platform {

void ShellDesktopOpener::openFolder(const std::string& path)
{
    ShellExecuteW(nullptr, L"open", toWide(path).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

} // namespace platform
