#pragma once

#include "ActivitySources.h"
#include "Autostart.h"
#include "GlobalHotkeys.h"
#include "MemoryTrimmer.h"
#include "PortalParent.h"
#include "ScreenGrabber.h"

#include <memory>

namespace platform {

// The OS services the program uses, each backed by this OS's implementation or, when that
// cannot start (no display), by a Null one that does nothing and reports failure.
struct PlatformServices
{
    std::unique_ptr<ScreenGrabber> grabber;
    std::unique_ptr<CursorSource> cursor;
    std::unique_ptr<GlobalHotkeys> hotkeys;
    std::unique_ptr<Autostart> autostart;
    std::unique_ptr<MemoryTrimmer> trimmer;
    // What the capture rules ask; a desktop that tells nothing keeps the Null ones.
    std::unique_ptr<IdleSource> idle = std::make_unique<NullIdleSource>();
    std::unique_ptr<LockSource> lock = std::make_unique<NullLockSource>();
    std::unique_ptr<ForegroundSource> foreground = std::make_unique<NullForegroundSource>();
};

// `mainWindow` tells the program's main window once it is on screen (empty before), for the
// desktop dialogs a service may raise on the program's behalf.
PlatformServices createPlatformServices(NativeWindowSource mainWindow = {});

} // namespace platform
