#include "platform/PlatformFactory.h"

#include "MallocTrimmer.h"
#include "platform/NullServices.h"
#include "platform/wayland/WaylandServices.h"
#include "platform/x11/X11CursorSource.h"
#include "platform/x11/X11GlobalHotkeys.h"
#include "platform/x11/X11ScreenGrabber.h"
#include "platform/xdg/XdgAutostart.h"

#include <cstdlib>

namespace platform {

PlatformServices createPlatformServices()
{
    PlatformServices services;
    services.autostart = std::make_unique<XdgAutostart>();
    services.trimmer = std::make_unique<MallocTrimmer>();

    // The rule is described in WaylandServices.h.
    if (isWaylandSession(std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_SESSION_TYPE")) &&
        addWaylandServices(services)) {
        return services;
    }

    // The grabber and the pointer share one connection; the hotkeys need their own, whose
    // socket the event loop watches.
    std::shared_ptr<Display> screen(openDisplay());
    DisplayPtr keys = openDisplay();
    if (screen) {
        services.grabber = std::make_unique<X11ScreenGrabber>(screen);
        services.cursor = std::make_unique<X11CursorSource>(screen);
    } else {
        services.grabber = std::make_unique<NullScreenGrabber>();
        services.cursor = std::make_unique<NullCursorSource>();
    }
    if (keys) {
        services.hotkeys = std::make_unique<X11GlobalHotkeys>(std::move(keys));
    } else {
        services.hotkeys = std::make_unique<NullGlobalHotkeys>();
    }
    return services;
}

} // namespace platform
