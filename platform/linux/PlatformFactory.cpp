#include "platform/PlatformFactory.h"

// Qt before Xlib, whose macros (Bool, Status) break Qt's headers.
#if DRAVIN_LOGIND
#include "platform/logind/LogindLockSource.h"

#include <QCoreApplication>
#endif

#include "MallocTrimmer.h"
#include "platform/NullServices.h"
#if DRAVIN_WAYLAND
#include "platform/wayland/WaylandServices.h"
#include "platform/wayland/XdgForeignExport.h"
#endif
#include "platform/x11/X11ActivitySources.h"
#include "platform/x11/X11CursorSource.h"
#include "platform/x11/X11GlobalHotkeys.h"
#include "platform/x11/X11ScreenGrabber.h"
#include "platform/xdg/XdgAutostart.h"

#include <cstdlib>
#include <string_view>

namespace platform {

namespace {

// What logind says of the session; nothing without Qt's event loop, which its signals need.
std::unique_ptr<LockSource> sessionLock()
{
#if DRAVIN_LOGIND
    if (QCoreApplication::instance() != nullptr) {
        return std::make_unique<LogindLockSource>();
    }
#endif
    return nullptr;
}

} // namespace

PlatformServices createPlatformServices(NativeWindowSource mainWindow)
{
    PlatformServices services;
    services.autostart = std::make_unique<XdgAutostart>();
    services.trimmer = std::make_unique<MallocTrimmer>();

#if DRAVIN_WAYLAND
    // The rule is described in WaylandServices.h. DRAVIN_SCREEN=x11 keeps the screen (and
    // the pointer) on X11 in a Wayland session, through XWayland, with the hotkeys still from
    // the desktop: for a desktop that shares its screen with no program.
    const bool wayland =
        isWaylandSession(std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_SESSION_TYPE"));
    const char* screenChoice = std::getenv("DRAVIN_SCREEN");
    const bool x11Screen = screenChoice != nullptr && std::string_view(screenChoice) == "x11";
    // The portal's dialogs go above the main window, named as the portal wants it.
    const PortalParentSource parent = [mainWindow = std::move(mainWindow)] {
        return mainWindow ? portalParentOf(mainWindow()) : PortalParent{};
    };
    if (wayland) {
        // Whichever way the screen is read, the user and the windows are the compositor's.
        addWaylandActivity(services);
        if (auto lock = sessionLock()) {
            services.lock = std::move(lock);
        }
    }
    if (wayland && !x11Screen && addWaylandServices(services, parent)) {
        return services;
    }
#else
    (void)mainWindow;
#endif

    // The grabber and the pointer share one connection; the hotkeys need their own, whose
    // socket the event loop watches.
    std::shared_ptr<Display> screen(openDisplay());
    if (screen) {
        services.grabber = std::make_unique<X11ScreenGrabber>(screen);
        services.cursor = std::make_unique<X11CursorSource>(screen);
    } else {
        services.grabber = std::make_unique<NullScreenGrabber>();
        services.cursor = std::make_unique<NullCursorSource>();
    }
#if DRAVIN_WAYLAND
    if (wayland && x11Screen) {
        services.hotkeys = makeWaylandHotkeys(parent);
        return services;
    }
#endif
    if (screen) {
        services.idle = std::make_unique<X11IdleSource>(screen);
        services.lock = std::make_unique<X11LockSource>(screen, sessionLock());
        services.foreground = std::make_unique<X11ForegroundSource>(screen);
    } else if (auto lock = sessionLock()) {
        services.lock = std::move(lock);
    }
    // A Wayland session's too, through XWayland, in a build without the Wayland back end.
    if (DisplayPtr keys = openDisplay()) {
        services.hotkeys = std::make_unique<X11GlobalHotkeys>(std::move(keys));
    } else {
        services.hotkeys = std::make_unique<NullGlobalHotkeys>();
    }
    return services;
}

} // namespace platform
