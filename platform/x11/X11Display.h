#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>

#include <memory>

namespace platform {

struct DisplayCloser
{
    void operator()(Display* display) const;
};
// A connection of our own; Qt's connection is never borrowed, so nothing here depends on how the
// toolkit talks to the server.
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// Opens the display named by $DISPLAY; null when there is none.
DisplayPtr openDisplay();

struct XImageDeleter
{
    void operator()(XImage* image) const;
};
using XImagePtr = std::unique_ptr<XImage, XImageDeleter>;

// For everything Xlib hands out to be released with XFree (cursor images, key maps, lists).
struct XFreeDeleter
{
    void operator()(void* memory) const;
};
template<typename T>
using XFreePtr = std::unique_ptr<T, XFreeDeleter>;
using XFixesCursorImagePtr = XFreePtr<XFixesCursorImage>;

struct MonitorsDeleter
{
    void operator()(XRRMonitorInfo* monitors) const;
};
using MonitorsPtr = std::unique_ptr<XRRMonitorInfo, MonitorsDeleter>;

struct ModifierKeymapDeleter
{
    void operator()(XModifierKeymap* map) const;
};
using ModifierKeymapPtr = std::unique_ptr<XModifierKeymap, ModifierKeymapDeleter>;

// Records the X errors of one connection instead of letting them reach Xlib's default handler,
// which prints and ends the process. Traps nest; errors of other connections go to the handler
// that was installed before the outermost trap.
class XErrorTrap
{
public:
    explicit XErrorTrap(Display* display);
    ~XErrorTrap();
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;

    // Waits until the server has handled every request sent so far and returns the code of the
    // first error since the trap began (or since the last clear()), Success when none.
    int sync();
    void clear() { m_error = Success; }

private:
    static int handle(Display* display, XErrorEvent* event);

    Display* m_display;
    XErrorHandler m_previous;
    XErrorTrap* m_outer;
    int m_error = Success;
};

} // namespace platform
