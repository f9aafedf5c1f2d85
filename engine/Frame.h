#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

// A view of a 32-bit BGRX picture (bytes B, G, R, unused), rows `stride` bytes apart.
// The grabber owns the memory and reuses it from capture to capture.
struct FrameView
{
    std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    std::size_t stride = 0;

    std::uint8_t* row(int y) const { return data + static_cast<std::size_t>(y) * stride; }
    bool empty() const { return data == nullptr || width <= 0 || height <= 0; }
};

} // namespace engine
