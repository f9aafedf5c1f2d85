#pragma once

#include "platform/ScreenGrabber.h"

namespace platform {

// The pointer drawn with DrawIconEx on black and on white; the two give its colours and
// coverage, so plain, alpha-blended and monochrome cursors all come out right.
class GdiCursorSource : public CursorSource
{
public:
    bool current(engine::CursorImage& out) override;
};

} // namespace platform
