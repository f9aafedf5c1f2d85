#include "platform/AtomicFile.h"

#include "engine/Error.h"
#include "engine/Utf8Path.h"

#include <atomic>
#include <string>
#include <system_error>

#include <windows.h>

namespace platform {

namespace {

[[noreturn]] void failSave(const std::filesystem::path& target, const std::string& reason)
{
    throw engine::Error("保存文件失败:" + engine::utf8Text(target) + " (" + reason + ")");
}

std::string lastErrorText(DWORD code)
{
    return std::system_category().message(static_cast<int>(code));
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

} // namespace

void writeFileAtomic(const std::filesystem::path& target, std::span<const std::uint8_t> bytes)
{
    std::filesystem::path folder = target.parent_path();
    if (folder.empty())
        folder = L".";
    // Hidden and beside the target (MoveFileEx only replaces atomically within one volume);
    // CREATE_NEW with a per-process counter keeps two writers from sharing a name.
    static std::atomic<unsigned> counter{ 0 };
    const std::wstring stem = target.filename().wstring().substr(0, 200);
    HANDLE file = INVALID_HANDLE_VALUE;
    std::filesystem::path temp;
    DWORD error = 0;
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temp = folder / (L"." + stem + L"." + std::to_wstring(GetCurrentProcessId()) + L"." +
                         std::to_wstring(counter++) + L".tmp");
        file = CreateFileW(
            temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
        error = GetLastError();
        if (file == INVALID_HANDLE_VALUE && error != ERROR_FILE_EXISTS)
            break;
    }
    if (file == INVALID_HANDLE_VALUE)
        failSave(target, lastErrorText(error));

    const char* step = nullptr;
    if (!writeAll(file, bytes.data(), bytes.size())) {
        error = GetLastError();
        step = "write";
    } else if (!FlushFileBuffers(file)) {
        error = GetLastError();
        step = "flush";
    }
    CloseHandle(file);
    // The finished file must not stay hidden under its final name.
    if (step == nullptr && !SetFileAttributesW(temp.c_str(), FILE_ATTRIBUTE_NORMAL)) {
        error = GetLastError();
        step = "attributes";
    }
    if (step == nullptr && !MoveFileExW(temp.c_str(),
                                        target.c_str(),
                                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = GetLastError();
        step = "rename";
    }
    if (step != nullptr) {
        DeleteFileW(temp.c_str());
        failSave(target, std::string(step) + ": " + lastErrorText(error));
    }
}

} // namespace platform
