#include "X11Display.h"

#include <X11/Xutil.h>

namespace platform {

namespace {
// Xlib has one error handler per process, so the active traps form a stack here. Everything runs
// on the user-interface thread.
XErrorTrap* currentTrap = nullptr;
} // namespace

void DisplayCloser::operator()(Display* display) const
{
    if (display != nullptr) {
        XCloseDisplay(display);
    }
}

DisplayPtr openDisplay()
{
    return DisplayPtr(XOpenDisplay(nullptr));
}

void XImageDeleter::operator()(XImage* image) const
{
    if (image != nullptr) {
        XDestroyImage(image);
    }
}

void XFreeDeleter::operator()(void* memory) const
{
    if (memory != nullptr) {
        XFree(memory);
    }
}

void MonitorsDeleter::operator()(XRRMonitorInfo* monitors) const
{
    if (monitors != nullptr) {
        XRRFreeMonitors(monitors);
    }
}

void ModifierKeymapDeleter::operator()(XModifierKeymap* map) const
{
    if (map != nullptr) {
        XFreeModifiermap(map);
    }
}

XErrorTrap::XErrorTrap(Display* display)
    : m_display(display)
    , m_previous(XSetErrorHandler(&XErrorTrap::handle))
    , m_outer(currentTrap)
{
    currentTrap = this;
}

XErrorTrap::~XErrorTrap()
{
    // Errors of requests sent inside the trap must arrive while it is still installed.
    sync();
    currentTrap = m_outer;
    XSetErrorHandler(m_previous);
}

int XErrorTrap::sync()
{
    // A request that had a reply has had its error too; the round trip is only needed for
    // requests whose outcome the server has not told us yet.
    if (XNextRequest(m_display) - 1 > XLastKnownRequestProcessed(m_display)) {
        XSync(m_display, False);
    }
    return m_error;
}

int XErrorTrap::handle(Display* display, XErrorEvent* event)
{
    XErrorTrap* outermost = nullptr;
    for (XErrorTrap* trap = currentTrap; trap != nullptr; trap = trap->m_outer) {
        if (trap->m_display == display) {
            if (trap->m_error == Success) {
                trap->m_error = event->error_code;
            }
            return 0;
        }
        outermost = trap;
    }
    if (outermost != nullptr && outermost->m_previous != nullptr) {
        return outermost->m_previous(display, event);
    }
    return 0;
}

} // namespace platform
