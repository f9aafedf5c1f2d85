#pragma once

#include <functional>
#include <memory>
#include <string>

struct wl_display;
struct wl_surface;

namespace platform {

// The program's main window as its windowing system knows it, for the dialogs the desktop's
// portal shows on the program's behalf. All empty while the window is not on screen.
struct NativeWindow
{
    // The X window, on an X server.
    unsigned long x11Window = 0;
    // The window's connection and surface, on a Wayland compositor; the surface is only given
    // when it is an xdg_toplevel, the only kind a compositor lets us export.
    wl_display* waylandDisplay = nullptr;
    wl_surface* waylandSurface = nullptr;
};
using NativeWindowSource = std::function<NativeWindow()>;

// A window identifier in the portal's notation, the parent_window its dialogs are put above:
// "x11:<XID in hex>" or "wayland:<exported handle>"; "" for none, which the portal takes as
// no parent. A Wayland handle is valid only while `keep` lives: hold it until the portal has
// answered the request that carries the identifier.
struct PortalParent
{
    std::string id;
    std::shared_ptr<void> keep;
};
// Asked each time a request that may show a dialog is sent; never blocks for long, never
// fails (an empty identifier instead).
using PortalParentSource = std::function<PortalParent()>;

} // namespace platform
