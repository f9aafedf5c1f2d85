#include "WinPaths.h"

#include "WideText.h"
#include "platform/Paths.h"

#include <vector>

#include <windows.h>
// after windows.h, which it needs
#include <shlobj.h>

namespace platform {

std::filesystem::path executablePath()
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD size =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (size == 0)
            return {};
        if (size < buffer.size())
            return std::filesystem::path(std::wstring(buffer.data(), size));
        buffer.resize(buffer.size() * 2);
    }
}

std::filesystem::path userConfigDir()
{
    wchar_t folder[MAX_PATH] = {};
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder)))
        return std::filesystem::path(folder);
    if (const wchar_t* appData = _wgetenv(L"APPDATA"); appData && appData[0] != L'\0')
        return std::filesystem::path(appData);
    return {};
}

bool installedExecutable(const std::filesystem::path&)
{
    // Program Files cannot be written by the user, so its copies use the per-user folder
    // already; a copy the user can write to keeps its settings beside it.
    return false;
}

std::string defaultPictureRoot()
{
    // A first start on a machine without a fixed D: drive must not fail every interval.
    if (GetDriveTypeW(L"D:\\") == DRIVE_FIXED)
        return "D:\\";
    wchar_t folder[MAX_PATH] = {};
    std::string root;
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_MYPICTURES, nullptr, SHGFP_TYPE_CURRENT, folder)))
        root = toUtf8(folder);
    else if (const wchar_t* profile = _wgetenv(L"USERPROFILE"))
        root = toUtf8(profile);
    if (root.empty())
        return "C:\\";
    if (root.back() != '\\')
        root += '\\';
    return root;
}

} // namespace platform
