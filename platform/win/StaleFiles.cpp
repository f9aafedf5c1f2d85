#include "platform/StaleFiles.h"

#include "platform/AtomicFile.h"

#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include <windows.h>

namespace fs = std::filesystem;

namespace platform {

namespace {

struct TemporaryName
{
    // The file name it belongs to (cut to 200 characters, as the writer does).
    std::wstring owner;
    DWORD writer = 0;
};

bool allDigits(std::wstring_view text)
{
    if (text.empty() || text.size() > 10)
        return false;
    for (const wchar_t c : text) {
        if (c < L'0' || c > L'9')
            return false;
    }
    return true;
}

// ".<name>.<process id>.<counter>.tmp", as the writer names them.
std::optional<TemporaryName> parseTemporary(std::wstring_view name)
{
    constexpr std::wstring_view suffix = L".tmp";
    if (name.size() < 2 + suffix.size() || name.front() != L'.' ||
        name.substr(name.size() - suffix.size()) != suffix)
        return std::nullopt;
    std::wstring_view rest = name.substr(1, name.size() - 1 - suffix.size());
    const std::size_t counterDot = rest.rfind(L'.');
    if (counterDot == std::wstring_view::npos || !allDigits(rest.substr(counterDot + 1)))
        return std::nullopt;
    rest = rest.substr(0, counterDot);
    const std::size_t pidDot = rest.rfind(L'.');
    if (pidDot == std::wstring_view::npos || pidDot == 0 || !allDigits(rest.substr(pidDot + 1)))
        return std::nullopt;
    const unsigned long long pid = std::stoull(std::wstring(rest.substr(pidDot + 1)));
    if (pid > MAXDWORD)
        return std::nullopt;
    return TemporaryName{ std::wstring(rest.substr(0, pidDot)), static_cast<DWORD>(pid) };
}

// This process counts as running too: its pictures may be written on another thread.
bool writerRunning(DWORD pid)
{
    if (pid == GetCurrentProcessId())
        return true;
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (process == nullptr)
        return GetLastError() == ERROR_ACCESS_DENIED;
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}

// The temporary opened without sharing: fails while a writer still has it open.
HANDLE claim(const fs::path& path)
{
    return CreateFileW(path.c_str(),
                       GENERIC_READ,
                       0,
                       nullptr,
                       OPEN_EXISTING,
                       FILE_FLAG_OPEN_REPARSE_POINT,
                       nullptr);
}

bool holdsCompletePicture(HANDLE file)
{
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size) || size.QuadPart < 0)
        return false;
    const auto total = static_cast<std::uintmax_t>(size.QuadPart);
    std::uint8_t head[16] = {};
    std::uint8_t tail[12] = {};
    const DWORD headSize = total < sizeof head ? static_cast<DWORD>(total) : DWORD(sizeof head);
    const DWORD tailSize = total < sizeof tail ? static_cast<DWORD>(total) : DWORD(sizeof tail);
    DWORD read = 0;
    if (!ReadFile(file, head, headSize, &read, nullptr) || read != headSize)
        return false;
    LARGE_INTEGER tailAt{};
    tailAt.QuadPart = static_cast<LONGLONG>(total - tailSize);
    if (!SetFilePointerEx(file, tailAt, nullptr, FILE_BEGIN) ||
        !ReadFile(file, tail, tailSize, &read, nullptr) || read != tailSize)
        return false;
    return isCompletePicture(std::span(head, headSize), std::span(tail, tailSize), total);
}

// Taken first: the walk renames and removes entries of the folder it walks.
std::vector<std::wstring> entryNames(const fs::path& folder)
{
    std::vector<std::wstring> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().wstring());
    return names;
}

} // namespace

void removeStaleTemporaries(const fs::path& folder, const fs::path& fileName)
{
    const std::wstring wanted = fileName.filename().wstring().substr(0, 200);
    for (const std::wstring& name : entryNames(folder)) {
        const auto temporary = parseTemporary(name);
        if (!temporary || temporary->owner != wanted || writerRunning(temporary->writer))
            continue;
        const fs::path path = folder / name;
        HANDLE file = claim(path);
        if (file == INVALID_HANDLE_VALUE)
            continue;
        CloseHandle(file);
        DeleteFileW(path.c_str());
    }
}

std::vector<fs::path> recoverPictureTemporaries(const fs::path& folder)
{
    std::vector<fs::path> placed;
    for (const std::wstring& name : entryNames(folder)) {
        const auto temporary = parseTemporary(name);
        if (!temporary || !isPictureName(temporary->owner) || writerRunning(temporary->writer))
            continue;
        const fs::path path = folder / name;
        HANDLE file = claim(path);
        if (file == INVALID_HANDLE_VALUE)
            continue;
        const bool complete = holdsCompletePicture(file);
        CloseHandle(file);
        if (!complete) {
            DeleteFileW(path.c_str());
            continue;
        }
        if (!SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL))
            continue;
        try {
            for (int n = 1; n <= 10000; ++n) {
                const fs::path target = numberedName(folder / temporary->owner, n);
                if (renameIfFree(path, target)) {
                    placed.push_back(target);
                    break;
                }
            }
        } catch (const std::system_error&) {
            // Left for the next start.
        }
    }
    return placed;
}

} // namespace platform
