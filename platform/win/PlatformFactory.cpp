#include "platform/PlatformFactory.h"

#include "GdiCursorSource.h"
#include "GdiScreenGrabber.h"
#include "RegistryAutostart.h"
#include "WinActivitySources.h"
#include "WinGlobalHotkeys.h"
#include "WorkingSetTrimmer.h"

namespace platform {

// Windows raises no desktop dialog for a service: the main window is not needed.
PlatformServices createPlatformServices(NativeWindowSource)
{
    PlatformServices services;
    services.grabber = std::make_unique<GdiScreenGrabber>();
    services.cursor = std::make_unique<GdiCursorSource>();
    services.hotkeys = std::make_unique<WinGlobalHotkeys>();
    services.autostart = std::make_unique<RegistryAutostart>();
    services.trimmer = std::make_unique<WorkingSetTrimmer>();
    services.idle = std::make_unique<WinIdleSource>();
    services.lock = std::make_unique<WinLockSource>();
    services.foreground = std::make_unique<WinForegroundSource>();
    return services;
}

} // namespace platform
