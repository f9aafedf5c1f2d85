#include "X11CursorSource.h"

namespace platform {

X11CursorSource::X11CursorSource(std::shared_ptr<Display> display)
    : m_display(std::move(display))
{
    int eventBase = 0;
    int errorBase = 0;
    int major = 2;
    int minor = 0;
    // The server answers XFixes requests only after the client announced its version.
    m_xfixes = XFixesQueryExtension(m_display.get(), &eventBase, &errorBase) != False &&
               XFixesQueryVersion(m_display.get(), &major, &minor) != 0 && major >= 1;
}

bool X11CursorSource::current(engine::CursorImage& out)
{
    if (!m_xfixes) {
        return false;
    }
    XErrorTrap trap(m_display.get());
    XFixesCursorImagePtr image(XFixesGetCursorImage(m_display.get()));
    if (!image || image->width == 0 || image->height == 0) {
        return false;
    }
    out.width = image->width;
    out.height = image->height;
    out.xhot = image->xhot;
    out.yhot = image->yhot;
    out.x = image->x;
    out.y = image->y;
    // The pixels come as unsigned long, 64 bits wide on 64-bit systems, each holding one
    // premultiplied ARGB value in its low 32 bits.
    const std::size_t count =
        static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height);
    out.argb.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        out.argb[i] = static_cast<std::uint32_t>(image->pixels[i]);
    }
    return true;
}

} // namespace platform
