#pragma once

#include "engine/DateTime.h"
#include "engine/Watermark.h"

#include <cstdint>
#include <string>

namespace app {

// The fields the handlers share.
struct MainState
{
    std::string FRootPath;
    // Today's folder; after a capture, the picture's full path.
    std::string FPicPath;
    std::string FMarkText;
    std::int32_t FMarkLeft = 0;
    std::int32_t FMarkTop = 0;
    int FHotKeyAtom = 0;
    // Names the next picture.
    engine::DateTime FPicTime = engine::NoTimeSentinel;
    // The watermark's font, as loaded and as chosen.
    engine::MarkFont markFont;
};

} // namespace app
