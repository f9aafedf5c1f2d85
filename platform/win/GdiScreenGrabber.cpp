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

GrabbedFrame GdiScreenGrabber::grab()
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
    return { { m_canvas->bits(), rect.width, rect.height, m_canvas->stride() }, rect };
}

} // namespace platform
