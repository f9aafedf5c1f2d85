#include "platform/FileAccess.h"

#include "FileErrorText.h"
#include "WideText.h"

#include <system_error>

#include <windows.h>

namespace platform {

namespace {

[[noreturn]] void failRead(DWORD code)
{
    throw FileReadError(fileErrorText(code));
}

} // namespace

bool folderWritable(const std::filesystem::path& folder)
{
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        return false;
    // Access rights on Windows come from ACLs and the read-only attribute does not apply to
    // folders, so the only reliable answer is to try: a file that vanishes when closed.
    const std::filesystem::path probe =
        folder / (L".dravin-probe-" + std::to_wstring(GetCurrentProcessId()));
    HANDLE file = CreateFileW(probe.c_str(),
                              GENERIC_WRITE,
                              0,
                              nullptr,
                              CREATE_NEW,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    DeleteFileW(probe.c_str());
    return true;
}

std::optional<std::string> readWholeFile(const std::filesystem::path& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return std::nullopt;
        failRead(error);
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        throw NotAFileError(engine::Cause::IsAFolder);
    HANDLE file = CreateFileW(path.c_str(),
                              GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr,
                              OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return std::nullopt;
        failRead(error);
    }
    struct Closer
    {
        HANDLE file;
        ~Closer() { CloseHandle(file); }
    } closer{ file };
    // Names such as CON or a pipe open as something other than a file on disk.
    if (GetFileType(file) != FILE_TYPE_DISK)
        throw NotAFileError(engine::Cause::NotAFile);
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file, &size) && static_cast<std::uintmax_t>(size.QuadPart) > MaxReadBytes)
        throw FileReadError(engine::Cause::TooLarge);

    std::string text;
    char buffer[8192];
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file, buffer, sizeof buffer, &read, nullptr))
            failRead(GetLastError());
        if (read == 0)
            break;
        text.append(buffer, read);
        if (text.size() > MaxReadBytes)
            throw FileReadError(engine::Cause::TooLarge);
    }
    return text;
}

std::optional<std::uint64_t> fileSystemOf(const std::filesystem::path& path)
{
    // The reparse point itself (a link or a mounted folder), not what it leads to.
    HANDLE file = CreateFileW(path.c_str(),
                              FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr,
                              OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(file, &info) != 0;
    CloseHandle(file);
    if (!known) {
        return std::nullopt;
    }
    // A mounted folder or junction is recorded on its parent's volume but leads elsewhere:
    // it never counts as on the same file system as anything (a serial has 32 bits).
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        return (std::uint64_t{ 1 } << 32) | info.dwVolumeSerialNumber;
    }
    return info.dwVolumeSerialNumber;
}

std::string ansiToUtf8(std::string_view text)
{
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), length);
    return toUtf8(wide);
}

} // namespace platform
