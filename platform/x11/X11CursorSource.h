#pragma once

#include "X11Display.h"
#include "platform/ScreenGrabber.h"

#include <memory>

namespace platform {

// The pointer's picture from XFixes, position in root-window coordinates.
class X11CursorSource : public CursorSource
{
public:
    explicit X11CursorSource(std::shared_ptr<Display> display);
    bool current(engine::CursorImage& out) override;

private:
    std::shared_ptr<Display> m_display;
    bool m_xfixes = false;
};

} // namespace platform
