// Stand-in for the Wayland hotkeys until their own definition joins the library; this file
// goes when it does. It is weak so that a real definition wins.
#include "WaylandServices.h"

#include "platform/NullServices.h"

namespace platform {

[[gnu::weak]] std::unique_ptr<GlobalHotkeys> makeWaylandHotkeys()
{
    return std::make_unique<NullGlobalHotkeys>();
}

} // namespace platform
