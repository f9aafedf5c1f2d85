#pragma once

#include "Frame.h"
#include "ScreenMasks.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace engine {

// The masked areas drawn and edited on a small picture of the screen: the arithmetic between
// the preview's pixels and the picture's.
struct PreviewPoint
{
    int x = 0;
    int y = 0;
};

struct PreviewSize
{
    int width = 0;
    int height = 0;
    bool operator==(const PreviewSize&) const = default;
};

// The largest size with the picture's proportions that fits the box, at least 1 × 1.
PreviewSize fitPreview(PreviewSize picture, PreviewSize box);

// The rectangle dragged from one preview point to the other, in picture pixels: corners in
// either order, clamped to the picture, the far edge rounded outwards so that a drag to the
// preview's last pixel reaches the picture's edge. None when it covers less than a preview
// pixel either way (a click).
std::optional<PixelRect> dragToPicture(PreviewPoint from,
                                       PreviewPoint to,
                                       PreviewSize preview,
                                       PreviewSize picture);
// A picture rectangle where the preview draws it, at least one preview pixel each way.
PixelRect pictureToPreview(const PixelRect& rect, PreviewSize preview, PreviewSize picture);

// Adds the rectangle unless MaxMaskRects are there already; false then.
bool addMaskRect(std::vector<PixelRect>& rects, const PixelRect& rect);
// Removes the newest rectangle under the preview point; false when none is there.
bool removeMaskRectAt(std::vector<PixelRect>& rects,
                      PreviewPoint at,
                      PreviewSize preview,
                      PreviewSize picture);

// The frame scaled down to the size by taking the nearest pixel, four bytes a pixel.
std::vector<std::uint8_t> scaleFrame(const FrameView& frame, PreviewSize size);

} // namespace engine
