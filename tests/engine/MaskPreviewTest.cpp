// Masked areas dragged on a small picture of the screen, kept in the picture's pixels.
#include "engine/MaskPreview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

using engine::PixelRect;
using engine::PreviewPoint;
using engine::PreviewSize;

TEST(MaskPreview, FitsThePictureIntoTheBox)
{
    const struct
    {
        PreviewSize picture, box, fitted;
    } cases[] = {
        { { 1920, 1080 }, { 96, 76 }, { 96, 54 } }, { { 1080, 1920 }, { 96, 76 }, { 42, 76 } },
        { { 3840, 1080 }, { 96, 76 }, { 96, 27 } }, { { 0, 0 }, { 96, 76 }, { 1, 1 } },
        { { 100000, 1 }, { 96, 76 }, { 96, 1 } },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(engine::fitPreview(c.picture, c.box), c.fitted)
            << c.picture.width << "×" << c.picture.height;
    }
}

// At 96 × 54 over 1920 × 1080 each preview pixel is 20 picture pixels, and a drag includes both
// end pixels, so 10 to 19 spans ten preview pixels, x 200 and width 200. A drag needs its ends
// apart in both x and y and is clamped to the picture. Across a 100-wide preview of 1366, 0 to 49
// gives (49 + 1) × 1366 / 100 = 683.
TEST(MaskPreview, DragsBecomePicturePixelsAndBack)
{
    const PreviewSize fullHd{ 1920, 1080 };
    const PreviewSize small{ 96, 54 };
    const struct
    {
        const char* what;
        PreviewPoint from, to;
        PreviewSize preview, picture;
        std::optional<PixelRect> rect;
    } cases[] = {
        { "a drag", { 10, 5 }, { 19, 14 }, small, fullHd, PixelRect{ 200, 100, 200, 200 } },
        { "dragged back up",
          { 19, 14 },
          { 10, 5 },
          small,
          fullHd,
          PixelRect{ 200, 100, 200, 200 } },
        { "to the last pixel",
          { 90, 50 },
          { 95, 53 },
          small,
          fullHd,
          PixelRect{ 1800, 1000, 120, 80 } },
        { "beyond the preview",
          { -5, -9 },
          { 300, 200 },
          small,
          fullHd,
          PixelRect{ 0, 0, 1920, 1080 } },
        { "a click", { 10, 5 }, { 10, 5 }, small, fullHd, std::nullopt },
        { "one pixel high", { 10, 5 }, { 30, 5 }, small, fullHd, std::nullopt },
        { "wholly outside", { 100, 60 }, { 120, 80 }, small, fullHd, std::nullopt },
        { "no whole scale",
          { 0, 0 },
          { 49, 27 },
          { 100, 56 },
          { 1366, 768 },
          PixelRect{ 0, 0, 683, 384 } },
        { "no preview yet", { 0, 0 }, { 9, 9 }, { 0, 0 }, fullHd, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto rect = engine::dragToPicture(c.from, c.to, c.preview, c.picture);
        EXPECT_EQ(rect, c.rect);
        // Only the whole-scale preview is mapped back. There the shown rectangle must start at the
        // left dragged pixel and end just past the right one, both clamped to the preview.
        if (rect && c.preview == small) {
            // Drawn where it was dragged.
            const PixelRect shown = engine::pictureToPreview(*rect, c.preview, c.picture);
            EXPECT_EQ(shown.x, std::clamp(std::min(c.from.x, c.to.x), 0, small.width));
            EXPECT_EQ(shown.x + shown.width,
                      std::clamp(std::max(c.from.x, c.to.x) + 1, 0, small.width));
        }
    }
    // A typed area smaller than a preview pixel still shows.
    EXPECT_EQ(engine::pictureToPreview({ 5, 5, 3, 3 }, small, fullHd), (PixelRect{ 0, 0, 1, 1 }));
}

// Rect i spans x from i × 200 to i × 200 + 400. A ninth is refused while eight are held, and fits
// again once one is removed.
TEST(MaskPreview, AtMostEightAndTheNewestUnderThePointerGoes)
{
    const PreviewSize small{ 96, 54 };
    const PreviewSize fullHd{ 1920, 1080 };
    std::vector<PixelRect> rects;
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(engine::addMaskRect(rects, { i * 200, 0, 400, 400 }));
    }
    EXPECT_FALSE(engine::addMaskRect(rects, { 0, 600, 100, 100 }));
    EXPECT_EQ(rects.size(), 8u);

    // Preview x 15 lies under the second (200–600) and the first (0–400); the second goes.
    EXPECT_TRUE(engine::removeMaskRectAt(rects, { 15, 5 }, small, fullHd));
    ASSERT_EQ(rects.size(), 7u);
    EXPECT_EQ(rects[0].x, 0);
    EXPECT_EQ(rects[1].x, 400);
    // Preview y 40 is picture y 800, below every rect, so nothing is removed.
    EXPECT_FALSE(engine::removeMaskRectAt(rects, { 15, 40 }, small, fullHd));
    EXPECT_EQ(rects.size(), 7u);
    EXPECT_TRUE(engine::addMaskRect(rects, { 0, 600, 100, 100 }));
}

TEST(MaskPreview, ScalesTheFrameByTheNearestPixel)
{
    // A 4 × 2 frame, each pixel numbered in its first byte, halved to 2 × 1.
    std::vector<std::uint8_t> pixels(4 * 2 * 4, 0);
    for (std::uint8_t i = 0; i < 8; ++i) {
        pixels[i * 4u] = i;
    }
    // Rows are 16 bytes, four bytes to a pixel.
    const engine::FrameView frame{ pixels.data(), 4, 2, 16 };
    const auto scaled = engine::scaleFrame(frame, { 2, 1 });
    ASSERT_EQ(scaled.size(), 8u);
    // Nearest-pixel halving takes source pixels 0 and 2 of the top row, so the two output pixels
    // start with 0 and 2.
    EXPECT_EQ(scaled[0], 0);
    EXPECT_EQ(scaled[4], 2);
}

} // namespace
