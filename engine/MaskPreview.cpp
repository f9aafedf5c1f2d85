/*
 * Maps between a scaled-down preview of a frame and the full picture's pixels, so masked
 * rectangles can be drawn, listed and removed on the preview. fitPreview picks the preview size
 * and scaleFrame fills it. dragToPicture turns a drag into a picture rectangle, and
 * pictureToPreview maps stored rectangles back for drawing and hit testing. Both map starts
 * rounded down and ends rounded up through scaled, so a mapped rectangle covers every pixel its
 * source touched. The rectangle list belongs to the caller, and its order matters: removal takes
 * the last one under the point.
 */
#include "MaskPreview.h"

#include <algorithm>
#include <cstring>

namespace engine {
namespace {

// a * b / c rounded down, or up, without overflow for screen sizes.
int scaled(int a, int b, int c, bool up)
{
    const long long product = static_cast<long long>(a) * b;
    // Rounding up adds c − 1 before dividing: 7 * 3 / 2 gives 10 down and 11 up.
    return static_cast<int>(up ? (product + c - 1) / c : product / c);
}

} // namespace

PreviewSize fitPreview(PreviewSize picture, PreviewSize box)
{
    // Every path returns at least 1 × 1.
    if (picture.width <= 0 || picture.height <= 0 || box.width <= 0 || box.height <= 0) {
        return { 1, 1 };
    }
    // Width-bound when the picture is wider than the box in proportion.
    if (static_cast<long long>(picture.width) * box.height >=
        static_cast<long long>(box.width) * picture.height) {
        // A 1920 × 1080 picture in a 320 × 240 box: 460800 ≥ 345600, so it is width-bound and
        // gives 320 × 180.
        return { box.width, std::max(1, scaled(box.width, picture.height, picture.width, false)) };
    }
    return { std::max(1, scaled(box.height, picture.width, picture.height, false)), box.height };
}

std::optional<PixelRect> dragToPicture(PreviewPoint from,
                                       PreviewPoint to,
                                       PreviewSize preview,
                                       PreviewSize picture)
{
    if (preview.width <= 0 || preview.height <= 0) {
        return std::nullopt;
    }
    const int left = std::clamp(std::min(from.x, to.x), 0, preview.width);
    const int top = std::clamp(std::min(from.y, to.y), 0, preview.height);
    // The pixel under the far corner is part of the drag.
    const int right = std::clamp(std::max(from.x, to.x) + 1, 0, preview.width);
    const int bottom = std::clamp(std::max(from.y, to.y) + 1, 0, preview.height);
    // A click covers one preview pixel each way, so a span of 1 is refused.
    if (right - left < 2 || bottom - top < 2) {
        return std::nullopt;
    }
    // With a preview 320 wide over 1920, left 10 and right 20 map to x 60 and width 60.
    const int x = scaled(left, picture.width, preview.width, false);
    const int y = scaled(top, picture.height, preview.height, false);
    return PixelRect{ x,
                      y,
                      scaled(right, picture.width, preview.width, true) - x,
                      scaled(bottom, picture.height, preview.height, true) - y };
}

PixelRect pictureToPreview(const PixelRect& rect, PreviewSize preview, PreviewSize picture)
{
    if (picture.width <= 0 || picture.height <= 0) {
        return {};
    }
    const int x = scaled(rect.x, preview.width, picture.width, false);
    const int y = scaled(rect.y, preview.height, picture.height, false);
    const int right = scaled(rect.x + rect.width, preview.width, picture.width, true);
    const int bottom = scaled(rect.y + rect.height, preview.height, picture.height, true);
    // Width and height are at least 1, so a rectangle smaller than a preview pixel stays visible
    // and can still be hit.
    return { x, y, std::max(1, right - x), std::max(1, bottom - y) };
}

bool addMaskRect(std::vector<PixelRect>& rects, const PixelRect& rect)
{
    if (rects.size() >= MaxMaskRects) {
        return false;
    }
    rects.push_back(rect);
    return true;
}

bool removeMaskRectAt(std::vector<PixelRect>& rects,
                      PreviewPoint at,
                      PreviewSize preview,
                      PreviewSize picture)
{
    // Rectangles are appended, so walking backwards finds the newest first.
    for (auto it = rects.rbegin(); it != rects.rend(); ++it) {
        const PixelRect shown = pictureToPreview(*it, preview, picture);
        if (at.x >= shown.x && at.x < shown.x + shown.width && at.y >= shown.y &&
            at.y < shown.y + shown.height) {
            // The base of the next reverse iterator is the forward iterator to this same element.
            rects.erase(std::next(it).base());
            return true;
        }
    }
    return false;
}

std::vector<std::uint8_t> scaleFrame(const FrameView& frame, PreviewSize size)
{
    // The vector starts zeroed, so an empty frame gives black, and a negative size gives no bytes.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(std::max(size.width, 0)) *
                                     static_cast<std::size_t>(std::max(size.height, 0)) * 4);
    if (frame.empty()) {
        return pixels;
    }
    std::uint8_t* out = pixels.data();
    for (int y = 0; y < size.height; ++y) {
        // Source rows round down: with 1080 rows into 180, row 179 reads row 1074, which stays
        // inside the frame.
        const std::uint8_t* row = frame.row(scaled(y, frame.height, size.height, false));
        for (int x = 0; x < size.width; ++x, out += 4) {
            std::memcpy(out,
                        row +
                            static_cast<std::size_t>(scaled(x, frame.width, size.width, false)) * 4,
                        4);
        }
    }
    return pixels;
}

} // namespace engine
