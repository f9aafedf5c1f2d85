#pragma once

#include "engine/Frame.h"
#include "engine/Watermark.h"

#include <string>

namespace platform {

struct TextExtent
{
    int width = 0;
    int height = 0;
};

// Measures and draws one line of watermark text; the extent is that of the text as drawn.
class TextPainter
{
public:
    virtual ~TextPainter() = default;
    virtual TextExtent measure(const std::string& text, const engine::MarkFont& font) = 0;
    // Draws with a transparent background, the text's top-left corner at (left, top); parts
    // outside the frame are clipped.
    virtual void draw(const engine::FrameView& frame,
                      const std::string& text,
                      const engine::MarkFont& font,
                      int left,
                      int top) = 0;
};

} // namespace platform
