#include "ShellDesktopOpener.h"

#include "WideText.h"

#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>
#include <shlobj.h>

namespace platform {

void ShellDesktopOpener::openFolder(const std::string& path)
{
    ShellExecuteW(nullptr, L"open", toWide(path).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void ShellDesktopOpener::openFile(const std::string& path)
{
    ShellExecuteW(nullptr, L"open", toWide(path).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void ShellDesktopOpener::showInFolder(const std::string& path)
{
    // Explorer opens the folder with the file selected.
    PIDLIST_ABSOLUTE item = ILCreateFromPathW(toWide(path).c_str());
    if (item != nullptr) {
        const HRESULT shown = SHOpenFolderAndSelectItems(item, 0, nullptr, 0);
        ILFree(item);
        if (SUCCEEDED(shown)) {
            return;
        }
    }
    const std::wstring wide = toWide(path);
    const std::wstring folder = wide.substr(0, wide.find_last_of(L"\\/"));
    ShellExecuteW(nullptr, L"open", folder.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

} // namespace platform
