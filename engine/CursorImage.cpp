#include "CursorImage.h"

#include <algorithm>

namespace engine {

namespace {

std::uint8_t blendChannel(std::uint32_t source, std::uint32_t dest, std::uint32_t inverseAlpha)
{
    // source is already multiplied by alpha; min() guards against malformed cursor data.
    const std::uint32_t value = source + (dest * inverseAlpha + 127) / 255;
    return static_cast<std::uint8_t>(std::min<std::uint32_t>(value, 255));
}

} // namespace

void blendCursor(const FrameView& frame, const CursorImage& cursor)
{
    if (frame.empty() || cursor.width <= 0 || cursor.height <= 0)
        return;
    if (cursor.argb.size() <
        static_cast<std::size_t>(cursor.width) * static_cast<std::size_t>(cursor.height))
        return;

    // 64-bit so that extreme positions cannot overflow while clipping.
    const std::int64_t left = std::int64_t{ cursor.x } - cursor.xhot;
    const std::int64_t top = std::int64_t{ cursor.y } - cursor.yhot;
    const std::int64_t x0 = std::max<std::int64_t>(left, 0);
    const std::int64_t y0 = std::max<std::int64_t>(top, 0);
    const std::int64_t x1 = std::min<std::int64_t>(left + cursor.width, frame.width);
    const std::int64_t y1 = std::min<std::int64_t>(top + cursor.height, frame.height);

    for (std::int64_t y = y0; y < y1; ++y) {
        std::uint8_t* dst = frame.row(static_cast<int>(y));
        const std::uint32_t* src = cursor.argb.data() + static_cast<std::size_t>(y - top) *
                                                            static_cast<std::size_t>(cursor.width);
        for (std::int64_t x = x0; x < x1; ++x) {
            const std::uint32_t pixel = src[x - left];
            const std::uint32_t alpha = pixel >> 24;
            if (alpha == 0 && (pixel & 0xFFFFFF) == 0)
                continue;
            std::uint8_t* p = dst + x * 4;
            const std::uint32_t inverse = 255 - alpha;
            p[0] = blendChannel(pixel & 0xFF, p[0], inverse);
            p[1] = blendChannel((pixel >> 8) & 0xFF, p[1], inverse);
            p[2] = blendChannel((pixel >> 16) & 0xFF, p[2], inverse);
        }
    }
}

} // namespace engine
