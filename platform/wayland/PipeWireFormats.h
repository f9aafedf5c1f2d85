#pragma once

#include "engine/Frame.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// Where the colour bytes of one 32-bit pixel lie, for the packed RGB formats a screen cast
// offers. alpha is -1 for the formats whose fourth byte is padding.
struct PixelLayout
{
    int blue = 0;
    int green = 1;
    int red = 2;
    int alpha = -1;

    bool operator==(const PixelLayout&) const = default;
};

// The layout of a PipeWire (SPA) raw video format; false for formats we do not take.
bool pixelLayoutOf(std::uint32_t spaVideoFormat, PixelLayout& out);

// The SPA formats we offer the producer, BGRx first: that one is copied row by row.
const std::vector<std::uint32_t>& offeredVideoFormats();

// Copies a width × height picture in `layout` into the BGRX frame `dst` (same size).
void convertToBgrx(const std::uint8_t* src,
                   std::size_t srcStride,
                   const PixelLayout& layout,
                   const engine::FrameView& dst);

// A pointer bitmap as the premultiplied ARGB32 pixels the cursor blend takes. A bitmap whose
// colour exceeds its alpha anywhere is straight alpha and gets multiplied; one that never does
// is taken as already premultiplied. Formats without alpha come out opaque.
void cursorToPremultipliedArgb(const std::uint8_t* src,
                               std::size_t srcStride,
                               const PixelLayout& layout,
                               int width,
                               int height,
                               std::vector<std::uint32_t>& out);

} // namespace platform
