#pragma once

#include "engine/Error.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

// True when the folder exists and new files can be created in it.
bool folderWritable(const std::filesystem::path& folder);

// Why a file that is there could not be read: a cause the app words (engine::Cause::TooLarge,
// NotAFile …), or Cause::InDetail and the system's words ("Permission denied") as what().
class FileReadError : public std::runtime_error
{
public:
    explicit FileReadError(const std::string& systemText)
        : std::runtime_error(systemText)
    {}
    explicit FileReadError(engine::Cause cause)
        : std::runtime_error(std::string())
        , m_cause(cause)
    {}

    engine::Cause cause() const { return m_cause; }

private:
    engine::Cause m_cause = engine::Cause::InDetail;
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
