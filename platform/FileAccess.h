#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

// True when the folder exists and new files can be created in it.
bool folderWritable(const std::filesystem::path& folder);

// Why a file that is there could not be read, in words the user can be shown ("Permission
// denied", "不是普通文件" …).
class FileReadError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The name holds no file at all (a folder, a FIFO, a device, a socket): nothing there can be
// read, so a caller may treat the file as absent.
class NotAFileError : public FileReadError
{
public:
    using FileReadError::FileReadError;
};

// Far above any settings file; keeps a mistaken name (a link to a device, a huge file) from
// filling the memory.
constexpr std::uintmax_t MaxReadBytes = 16u * 1024u * 1024u;

// The bytes of a regular file; nullopt when nothing is there (a dangling link included).
// Throws NotAFileError for anything else under the name (a folder, a FIFO, a device), and
// FileReadError for a file larger than MaxReadBytes or one that cannot be read. Never blocks
// on a FIFO.
std::optional<std::string> readWholeFile(const std::filesystem::path& path);

// Which file system (volume) the entry itself lives on, a link not followed; nullopt when it
// cannot be told. Entries of one file system give equal values; on Windows a reparse point
// (link, junction, mounted folder) equals nothing else.
std::optional<std::uint64_t> fileSystemOf(const std::filesystem::path& path);

// Text in the system's legacy 8-bit code page as UTF-8. Where there is none (Linux), the
// bytes come back unchanged.
std::string ansiToUtf8(std::string_view text);

} // namespace platform
