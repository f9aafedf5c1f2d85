#pragma once

#include "platform/PlatformFactory.h"
#include "platform/PortalParent.h"

#include <memory>

namespace platform {

// How the screen and the hotkeys are served in a Wayland session.
//
// The session is a Wayland one when WAYLAND_DISPLAY is set (not empty) or XDG_SESSION_TYPE is
// "wayland"; otherwise the X11 back end serves it. In a Wayland session:
//   - screen: the wlroots screen copy when the compositor offers zwlr_screencopy_manager_v1
//     (sway, Hyprland, river …; the compositor draws the pointer, so the CursorSource is a Null
//     one); otherwise the desktop portal's screen cast (makePortalRoute()); when that is not
//     there either, a grabber whose every grab fails saying so.
//   - hotkeys: makeWaylandHotkeys().
// When no compositor answers at all (a stale WAYLAND_DISPLAY), the X11 back end takes over.
// `parent` names the window the portal's dialogs (the share dialog, a binding's) go above.
bool isWaylandSession(const char* waylandDisplay, const char* sessionType);

// Fills the grabber, the pointer and the hotkeys of `services` for a Wayland session. False,
// leaving them empty, when no compositor answers.
bool addWaylandServices(PlatformServices& services, const PortalParentSource& parent = {});

// Fills the idle and foreground sources of `services` for a Wayland session:
//   - idle: ext-idle-notify-v1 where the compositor offers it (KWin 5.27), else KDE's older
//     idle timeouts (sway 1.7); else GNOME's idle monitor on the session bus; else none.
//   - foreground: wlroots' foreign-toplevel list (sway): title and app id, no geometry. GNOME
//     and KDE tell programs nothing of other windows: none.
// Sources the compositor does not offer keep their Null ones. Needs a QCoreApplication on the
// calling thread (the idle monitor's signals).
void addWaylandActivity(PlatformServices& services);

// The portal route: a grabber reading monitor frames of the desktop portal's ScreenCast
// session, started here, and the CursorSource of the pointer the stream reports. Null when the
// session bus has no desktop portal. Needs a QCoreApplication on the calling thread.
std::unique_ptr<ScreenGrabber> makePortalRoute(std::unique_ptr<CursorSource>& cursor,
                                               const PortalParentSource& parent = {});

// The hotkeys in a Wayland session; never null.
std::unique_ptr<GlobalHotkeys> makeWaylandHotkeys(const PortalParentSource& parent = {});

// The grab of a Wayland desktop that offers no way to read the screen.
class UnreadableScreenGrabber : public ScreenGrabber
{
public:
    ScreenRect primaryRect() override { return {}; }
    // Always throws engine::Error naming the missing services.
    GrabbedFrame grab() override;
};

} // namespace platform
