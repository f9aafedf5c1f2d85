#include "GdiCursorSource.h"

#include "DpiAwareness.h"
#include "GdiCanvas.h"

#include <algorithm>
#include <cstdint>

#include <windows.h>

namespace platform {

bool GdiCursorSource::current(engine::CursorImage& out)
{
    // The pointer's place in the same physical pixels the screen is grabbed in.
    const PhysicalPixelsScope physical;
    CURSORINFO info{};
    info.cbSize = sizeof info;
    if (!GetCursorInfo(&info) || !(info.flags & CURSOR_SHOWING) || !info.hCursor)
        return false;
    ICONINFO icon{};
    if (!GetIconInfo(info.hCursor, &icon))
        return false;
    BITMAP bitmap{};
    int width = 0;
    int height = 0;
    if (icon.hbmColor && GetObjectW(icon.hbmColor, sizeof bitmap, &bitmap)) {
        width = bitmap.bmWidth;
        height = bitmap.bmHeight;
    } else if (icon.hbmMask && GetObjectW(icon.hbmMask, sizeof bitmap, &bitmap)) {
        // A monochrome cursor's mask holds the AND and XOR halves one above the other.
        width = bitmap.bmWidth;
        height = bitmap.bmHeight / 2;
    }
    if (icon.hbmColor)
        DeleteObject(icon.hbmColor);
    if (icon.hbmMask)
        DeleteObject(icon.hbmMask);
    if (width <= 0 || height <= 0)
        return false;

    const GdiCanvas onBlack(width, height);
    const GdiCanvas onWhite(width, height);
    if (!onBlack.valid() || !onWhite.valid())
        return false;
    PatBlt(onBlack.dc(), 0, 0, width, height, BLACKNESS);
    PatBlt(onWhite.dc(), 0, 0, width, height, WHITENESS);
    if (!DrawIconEx(onBlack.dc(), 0, 0, info.hCursor, width, height, 0, nullptr, DI_NORMAL) ||
        !DrawIconEx(onWhite.dc(), 0, 0, info.hCursor, width, height, 0, nullptr, DI_NORMAL))
        return false;
    GdiFlush();

    out.width = width;
    out.height = height;
    out.xhot = static_cast<int>(icon.xHotspot);
    out.yhot = static_cast<int>(icon.yHotspot);
    out.x = info.ptScreenPos.x;
    out.y = info.ptScreenPos.y;
    out.argb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const std::uint32_t* black = onBlack.pixels();
    const std::uint32_t* white = onWhite.pixels();
    for (std::size_t i = 0; i < out.argb.size(); ++i) {
        // On black a pixel gives colour × alpha; white minus black gives 255 × (1 − alpha).
        // Inverting pixels (white on black, black on white) come out as opaque white.
        std::uint32_t alpha = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            const int b = static_cast<int>((black[i] >> shift) & 0xFF);
            const int w = static_cast<int>((white[i] >> shift) & 0xFF);
            alpha = std::max(alpha, static_cast<std::uint32_t>(std::clamp(255 - (w - b), 0, 255)));
        }
        std::uint32_t pixel = alpha << 24;
        for (int shift = 0; shift < 24; shift += 8) {
            const std::uint32_t channel = std::min((black[i] >> shift) & 0xFF, alpha);
            pixel |= channel << shift;
        }
        out.argb[i] = pixel;
    }
    return true;
}

} // namespace platform
