#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace platform {

// Replaces the target with new contents through a temporary file in the target's folder, so
// the target is either the old file or the complete new one, never a torn one. For settings
// and the autostart entry:
// - a symbolic link is followed and the file it points to is written, so the link stays a
//   link; on Linux a dangling link gets its file created when that folder exists, on Windows
//   it is refused;
// - the file's mode and owner are kept; a file the user may not write (0444, another user's)
//   is refused and left as it is, as are folders, FIFOs and devices under the name;
// - a file with more than one hard link, or whose owner a new file could not carry, is
//   rewritten in place so every name keeps seeing it; the space is reserved first, and the
//   old contents are put back when the write fails.
// A failure throws engine::Error (SaveFailed, kind DiskFull or FileNotWritable) naming the path
// and leaves no temporary behind.
void writeFileAtomic(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);
void writeFileAtomic(const std::filesystem::path& target, const std::string& text);

// Writes a new file under the target's name, or under numberedName(target, 2), 3 … when that
// is taken, and returns the name it got. An existing file is never replaced, also not when
// another process writes the same name at the same moment; a folder under the target's name
// fails the write. The complete file gets its name in
// one step (only where the file system can neither rename without replacing nor hard-link
// does an empty file hold the name for a moment). Throws engine::Error like writeFileAtomic.
std::filesystem::path writeNewFile(const std::filesystem::path& target,
                                   std::span<const std::uint8_t> bytes);

// The target itself for n = 1, else "<stem> (n)<extension>": "14：05：09 (2).jpg".
std::filesystem::path numberedName(const std::filesystem::path& target, int n);

// Renames the finished file `from` to `to` unless something already has that name, as one
// step against other writers: false when the name is taken. Throws std::system_error for
// anything else.
bool renameIfFree(const std::filesystem::path& from, const std::filesystem::path& to);

// Creates the folder and its missing parents; throws engine::Error (FolderNotCreatable) naming
// the folder.
void ensureFolder(const std::string& folder);

} // namespace platform
