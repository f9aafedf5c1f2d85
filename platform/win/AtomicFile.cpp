#include "platform/AtomicFile.h"
#include "platform/AtomicFileFailure.h"

#include "FileErrorText.h"
#include "engine/Error.h"
#include "engine/Utf8Path.h"

#include <atomic>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <windows.h>

namespace fs = std::filesystem;

namespace platform {

namespace {

// Past this many numbered names something is wrong with the folder, not busy.
constexpr int MaxNumberedNames = 10000;

// The system's words for a failed step, and its error code, which tells a full disk.
struct Reason
{
    std::string text;
    DWORD code = 0;
};

[[noreturn]] void failSave(const fs::path& target, const Reason& reason)
{
    detail::failSave(target,
                     reason.code == ERROR_DISK_FULL || reason.code == ERROR_HANDLE_DISK_FULL,
                     reason.text);
}

using detail::failSave;

Reason errorText(DWORD code)
{
    return { fileErrorText(code), code };
}

Reason stepText(const char* step, DWORD code)
{
    return { std::string(step) + ": " + fileErrorText(code), code };
}

bool writeAll(HANDLE file, const std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(file, data, chunk, &written, nullptr))
            return false;
        data += written;
        size -= written;
    }
    return true;
}

class Handle
{
public:
    explicit Handle(HANDLE handle)
        : m_handle(handle)
    {}
    ~Handle()
    {
        if (valid())
            CloseHandle(m_handle);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    bool valid() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return m_handle; }
    void close()
    {
        if (valid())
            CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE m_handle;
};

// A hidden, finished file beside the final one (MoveFileEx only renames atomically within one
// volume). Its name carries the writer's process id, and it is open without sharing while it
// is written, which is how the start-up cleanup (StaleFiles) tells a running writer's file
// from one a killed writer left. Removed on destruction unless it was placed.
class Temporary
{
public:
    Temporary(const fs::path& folder, const fs::path& name, const fs::path& target)
    {
        static std::atomic<unsigned> counter{ 0 };
        const std::wstring stem = name.wstring().substr(0, 200);
        HANDLE file = INVALID_HANDLE_VALUE;
        DWORD error = 0;
        for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
            m_path = folder / (L"." + stem + L"." + std::to_wstring(GetCurrentProcessId()) + L"." +
                               std::to_wstring(counter++) + L".tmp");
            file = CreateFileW(m_path.c_str(),
                               GENERIC_WRITE,
                               0,
                               nullptr,
                               CREATE_NEW,
                               FILE_ATTRIBUTE_HIDDEN,
                               nullptr);
            error = GetLastError();
            if (file == INVALID_HANDLE_VALUE && error != ERROR_FILE_EXISTS)
                break;
        }
        if (file == INVALID_HANDLE_VALUE)
            failSave(target, errorText(error));
        m_file = file;
    }
    ~Temporary()
    {
        if (m_file != INVALID_HANDLE_VALUE)
            CloseHandle(m_file);
        if (!m_placed)
            DeleteFileW(m_path.c_str());
    }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;

    const fs::path& path() const { return m_path; }
    void placed() { m_placed = true; }

    // Writes, flushes and closes, and gives the file the attributes it is to have under its
    // final name (not hidden, unless the file it replaces was). The reason on failure.
    std::optional<Reason> fill(std::span<const std::uint8_t> bytes,
                               DWORD attributes = FILE_ATTRIBUTE_NORMAL)
    {
        std::optional<Reason> failure;
        if (!writeAll(m_file, bytes.data(), bytes.size()))
            failure = stepText("write", GetLastError());
        else if (!FlushFileBuffers(m_file))
            failure = stepText("flush", GetLastError());
        CloseHandle(m_file);
        m_file = INVALID_HANDLE_VALUE;
        if (!failure && !SetFileAttributesW(m_path.c_str(), attributes))
            failure = stepText("attributes", GetLastError());
        return failure;
    }

private:
    fs::path m_path;
    HANDLE m_file = INVALID_HANDLE_VALUE;
    bool m_placed = false;
};

// The file behind a symbolic link, from an open handle to it.
std::optional<fs::path> finalPath(HANDLE file)
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const DWORD size = GetFinalPathNameByHandleW(
            file, buffer.data(), static_cast<DWORD>(buffer.size()), FILE_NAME_NORMALIZED);
        if (size == 0)
            return std::nullopt;
        if (size < buffer.size())
            return fs::path(std::wstring(buffer.data(), size));
        buffer.resize(size + 1);
    }
    return std::nullopt;
}

// For a file with more than one name: new contents written over the old ones, which go back
// should the write fail.
void rewriteInPlace(const fs::path& target,
                    const fs::path& file,
                    std::span<const std::uint8_t> bytes)
{
    Handle handle(CreateFileW(file.c_str(),
                              GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ,
                              nullptr,
                              OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL,
                              nullptr));
    if (!handle.valid())
        failSave(target, stepText("open", GetLastError()));
    std::string old;
    char buffer[8192];
    DWORD read = 0;
    while (ReadFile(handle.get(), buffer, sizeof buffer, &read, nullptr) && read > 0)
        old.append(buffer, read);

    auto rewrite = [&](const std::uint8_t* data, std::size_t size) {
        LARGE_INTEGER start{};
        return SetFilePointerEx(handle.get(), start, nullptr, FILE_BEGIN) &&
               writeAll(handle.get(), data, size) && SetEndOfFile(handle.get()) &&
               FlushFileBuffers(handle.get());
    };
    if (rewrite(bytes.data(), bytes.size()))
        return;
    const DWORD error = GetLastError();
    rewrite(reinterpret_cast<const std::uint8_t*>(old.data()), old.size());
    failSave(target, stepText("write", error));
}

} // namespace

bool renameIfFree(const fs::path& from, const fs::path& to)
{
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH))
        return true;
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
        return false;
    throw std::system_error(static_cast<int>(error), std::system_category(), "rename");
}

void writeFileAtomic(const fs::path& target, std::span<const std::uint8_t> bytes)
{
    fs::path file = target;
    const DWORD attributes = GetFileAttributesW(target.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            failSave(target, engine::Cause::IsAFolder);
        // ReplaceFile would get round the file's own protection.
        if (attributes & FILE_ATTRIBUTE_READONLY)
            failSave(target, errorText(ERROR_ACCESS_DENIED));
        // Asks the file's access rights, and follows a symbolic link to its file.
        Handle probe(CreateFileW(target.c_str(),
                                 GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr,
                                 OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL,
                                 nullptr));
        if (!probe.valid())
            failSave(target, errorText(GetLastError()));
        if (GetFileType(probe.get()) != FILE_TYPE_DISK)
            failSave(target, engine::Cause::NotAFile);
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            const std::optional<fs::path> resolved = finalPath(probe.get());
            if (!resolved)
                failSave(target, errorText(GetLastError()));
            file = *resolved;
        }
        BY_HANDLE_FILE_INFORMATION info{};
        if (GetFileInformationByHandle(probe.get(), &info) && info.nNumberOfLinks > 1) {
            probe.close();
            rewriteInPlace(target, file, bytes);
            return;
        }
    }

    fs::path folder = file.parent_path();
    if (folder.empty())
        folder = L".";
    // ReplaceFile keeps them too, but Wine's does not.
    constexpr DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                           FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    const DWORD finalAttributes =
        exists && (attributes & kept) != 0 ? attributes & kept : FILE_ATTRIBUTE_NORMAL;
    Temporary temp(folder, file.filename(), target);
    if (const auto failure = temp.fill(bytes, finalAttributes))
        failSave(target, *failure);
    // ReplaceFile keeps the replaced file's access rights and owner.
    const BOOL moved =
        exists ? ReplaceFileW(file.c_str(),
                              temp.path().c_str(),
                              nullptr,
                              REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS,
                              nullptr,
                              nullptr)
               : MoveFileExW(temp.path().c_str(),
                             file.c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!moved)
        failSave(target, stepText("rename", GetLastError()));
    temp.placed();
}

fs::path writeNewFile(const fs::path& target, std::span<const std::uint8_t> bytes)
{
    fs::path folder = target.parent_path();
    if (folder.empty())
        folder = L".";
    Temporary temp(folder, target.filename(), target);
    if (const auto failure = temp.fill(bytes))
        failSave(target, *failure);
    try {
        for (int n = 1; n <= MaxNumberedNames; ++n) {
            const fs::path name = numberedName(target, n);
            if (renameIfFree(temp.path(), name)) {
                temp.placed();
                return name;
            }
            // A folder under a picture's name is no picture of another moment but something
            // the user should hear about.
            const DWORD taken = GetFileAttributesW(name.c_str());
            if (n == 1 && taken != INVALID_FILE_ATTRIBUTES && (taken & FILE_ATTRIBUTE_DIRECTORY))
                failSave(target, engine::Cause::IsAFolder);
        }
    } catch (const std::system_error& e) {
        failSave(target, stepText("rename", static_cast<DWORD>(e.code().value())));
    }
    failSave(target, errorText(ERROR_FILE_EXISTS));
}

} // namespace platform
