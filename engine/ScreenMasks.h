#pragma once

#include "Frame.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// A rectangle in picture pixels.
struct PixelRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PixelRect&) const = default;
};

inline constexpr std::size_t MaxMaskRects = 8;

struct MaskRectsText
{
    // The well-formed entries, at most MaxMaskRects of them, in the order written.
    std::vector<PixelRect> rects;
    // Something in the text is not an entry "x,y,w,h" of non-negative numbers with a width
    // and a height, or there are more than MaxMaskRects entries.
    bool malformed = false;
};

// Reads "x,y,w,h;x,y,w,h;…". Spaces around numbers and an empty entry (a trailing ";") are
// allowed; a bad entry is left out and marks the text malformed, the others are kept, so a
// half-typed list still masks what it already names.
MaskRectsText parseMaskRects(std::string_view text);
// The inverse of parseMaskRects for well-formed rectangles.
std::string maskRectsText(const std::vector<PixelRect>& rects);

// Paints the part of the rectangle that lies on the frame black; a rectangle off the frame
// paints nothing.
void blackOut(const FrameView& frame, const PixelRect& rect);

} // namespace engine
