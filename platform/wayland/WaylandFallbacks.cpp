// Stand-ins for the portal grabber and the Wayland hotkeys until their own definitions join
// the library; this file goes when they do. They are weak so that a real definition wins; the
// file name sorts after "Portal…" so that, in the static library, the real member is found
// first.
#include "WaylandServices.h"

#include "platform/NullServices.h"

namespace platform {

[[gnu::weak]] std::unique_ptr<ScreenGrabber> makePortalScreenGrabber(
    std::unique_ptr<CursorSource>& cursor)
{
    static_cast<void>(cursor);
    return nullptr;
}

[[gnu::weak]] std::unique_ptr<GlobalHotkeys> makeWaylandHotkeys()
{
    return std::make_unique<NullGlobalHotkeys>();
}

} // namespace platform
