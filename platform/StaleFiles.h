#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace platform {

// Start-up cleanup of the hidden temporaries that writeFileAtomic and writeNewFile leave when
// their process dies half-way (kill -9, power loss). A temporary that a running writer, in
// this or another process or thread, is still busy with is never touched: on Linux the writer
// holds a lock (flock) on it from creation until it has its final name; on Windows its name
// carries the writer's process id, which must no longer be running, and it is open without
// sharing while it is written. Nothing is reported: a file that cannot be looked at or removed
// is left for the next start.

// Removes the temporaries of `fileName` (for example "Config.ini") in `folder`.
void removeStaleTemporaries(const std::filesystem::path& folder,
                            const std::filesystem::path& fileName);

// Puts the complete pictures among the picture temporaries of `folder` in place and removes
// the rest. A temporary of "HH：mm：ss.<ext>" that holds a complete picture gets that name when
// it is free, else the next free numbered name, as writeNewFile would have done: a name that
// is taken may hold a picture of another moment. Returns the pictures put in place.
std::vector<std::filesystem::path> recoverPictureTemporaries(const std::filesystem::path& folder);

// Whether a file of `size` bytes starting with `head` (its first 16 bytes, or all of a
// shorter file) and ending with `tail` (its last 12) is a complete JPEG (ends in the EOI
// marker), PNG (ends in the IEND chunk) or BMP (as long as its header says).
bool isCompletePicture(std::span<const std::uint8_t> head,
                       std::span<const std::uint8_t> tail,
                       std::uintmax_t size);

// Whether `name` is a picture name that writeNewFile is given: "HH：mm：ss" followed by ".jpg",
// ".png" or ".bmp" in any case.
bool isPictureName(const std::filesystem::path& name);

} // namespace platform
