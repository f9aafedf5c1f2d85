#pragma once

#include "platform/PortalParent.h"

#include <chrono>

namespace platform {

// The portal's identifier of `window`: "x11:<XID in hex>" for an X window; for a Wayland
// surface, "wayland:<handle>" with the handle the compositor gives the surface exported
// through xdg-foreign (zxdg_exporter_v2, or v1 where that is all), the export held by the
// result's `keep`. Empty when the window is not on screen, the compositor offers no exporter,
// or it does not answer within `wait` (the caller's event loop waits meanwhile; events of
// other queues are left to theirs).
PortalParent portalParentOf(const NativeWindow& window,
                            std::chrono::milliseconds wait = std::chrono::milliseconds(500));

} // namespace platform
