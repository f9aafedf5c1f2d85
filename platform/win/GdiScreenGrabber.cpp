#include "GdiScreenGrabber.h"

#include "engine/Error.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform {

namespace {

// The desktop's DC, released on every path.
class ScreenDc
{
public:
    ScreenDc()
        : m_window(GetDesktopWindow())
        , m_dc(GetDC(m_window))
    {}
    ~ScreenDc()
    {
        if (m_dc)
            ReleaseDC(m_window, m_dc);
    }
    ScreenDc(const ScreenDc&) = delete;
    ScreenDc& operator=(const ScreenDc&) = delete;
    HDC get() const { return m_dc; }

private:
    HWND m_window;
    HDC m_dc;
};

} // namespace

ScreenRect GdiScreenGrabber::primaryRect()
{
    RECT rect{};
    if (!GetWindowRect(GetDesktopWindow(), &rect))
        return {};
    return { rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top };
}

engine::FrameView GdiScreenGrabber::grab()
{
    const ScreenRect rect = primaryRect();
    if (rect.width <= 0 || rect.height <= 0)
        throw engine::Error("无法读取屏幕");
    if (!m_canvas || m_canvas->width() != rect.width || m_canvas->height() != rect.height) {
        m_canvas.reset();
        m_canvas = std::make_unique<GdiCanvas>(rect.width, rect.height);
    }
    const ScreenDc screen;
    if (!m_canvas->valid() || !screen.get() ||
        !BitBlt(
            m_canvas->dc(), 0, 0, rect.width, rect.height, screen.get(), rect.x, rect.y, SRCCOPY))
        throw engine::Error("无法读取屏幕");
    GdiFlush();
    return { m_canvas->bits(), rect.width, rect.height, m_canvas->stride() };
}

bool GdiCursorSource::current(engine::CursorImage& out)
{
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
