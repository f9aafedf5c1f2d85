#pragma once

#include "platform/PortalParent.h"

class QWindow;

namespace platform {

// How the windowing system Qt runs on knows `window`: its X window on X11 (xcb), its
// connection and xdg_toplevel surface on Wayland. Empty for a window that is not shown (no
// native window, or on Wayland no surface) and on any other platform.
NativeWindow nativeWindowOf(QWindow* window);

} // namespace platform
