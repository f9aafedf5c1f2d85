#include "WinPaths.h"

#include "WideText.h"
#include "platform/Paths.h"

#include <string>
#include <string_view>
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

std::filesystem::path userDataDir()
{
    wchar_t folder[MAX_PATH] = {};
    if (SUCCEEDED(
            SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder)))
        return std::filesystem::path(folder) / L"Dravin";
    if (const wchar_t* local = _wgetenv(L"LOCALAPPDATA"); local && local[0] != L'\0')
        return std::filesystem::path(local) / L"Dravin";
    return {};
}

namespace {

// The program folders of this system: "Program Files" and, on 64-bit Windows, "Program Files
// (x86)"; a 32-bit process sees the 64-bit one only through ProgramW6432.
std::vector<std::wstring> programFilesFolders()
{
    std::vector<std::wstring> folders;
    for (const int id : { CSIDL_PROGRAM_FILES, CSIDL_PROGRAM_FILESX86 }) {
        wchar_t folder[MAX_PATH] = {};
        if (SUCCEEDED(SHGetFolderPathW(nullptr, id, nullptr, SHGFP_TYPE_CURRENT, folder)))
            folders.emplace_back(folder);
    }
    for (const wchar_t* name : { L"ProgramW6432", L"ProgramFiles", L"ProgramFiles(x86)" }) {
        if (const wchar_t* value = _wgetenv(name); value && value[0] != L'\0')
            folders.emplace_back(value);
    }
    return folders;
}

// The folder in its long form ("C:\PROGRA~1" names Program Files too), without a trailing
// separator. Only folders that exist have a long form: the rest of the path stays as given.
std::wstring longFolder(const std::filesystem::path& folder)
{
    const std::filesystem::path normal = folder.lexically_normal();
    std::wstring text = normal.wstring();
    std::vector<wchar_t> buffer(MAX_PATH);
    DWORD size = GetLongPathNameW(text.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (size >= buffer.size()) {
        buffer.resize(size);
        size = GetLongPathNameW(text.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    }
    if (size > 0 && size < buffer.size()) {
        text.assign(buffer.data(), size);
    } else if (normal.has_relative_path() && normal.parent_path() != normal) {
        std::wstring parent = longFolder(normal.parent_path());
        if (!parent.empty() && parent.back() != L'\\')
            parent += L'\\';
        text = parent + normal.filename().wstring();
    }
    while (text.size() > 3 && (text.back() == L'\\' || text.back() == L'/'))
        text.pop_back();
    return text;
}

bool sameText(std::wstring_view a, std::wstring_view b)
{
    return a.size() == b.size() &&
           CompareStringOrdinal(
               a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
               CSTR_EQUAL;
}

} // namespace

bool installedExecutable(const std::filesystem::path& executable)
{
    // An administrator (or Wine, where every folder can be written) could write Config.ini
    // beside a copy under Program Files; the settings of an installed program are per user.
    const std::wstring folder = longFolder(executable.parent_path());
    for (const std::wstring& root : programFilesFolders()) {
        const std::wstring programs = longFolder(root);
        if (programs.empty() || folder.size() < programs.size())
            continue;
        const std::wstring_view head = std::wstring_view(folder).substr(0, programs.size());
        if (sameText(head, programs) &&
            (folder.size() == programs.size() || folder[programs.size()] == L'\\'))
            return true;
    }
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
