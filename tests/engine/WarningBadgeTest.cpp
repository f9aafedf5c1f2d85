#include "engine/WarningBadge.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The badge covers the lower right corner and nothing else: amber on its disc, dark on its
// rim and exclamation mark, the rest of the icon as it was, at every drawn size.
TEST(WarningBadgeTest, AmberDiscWithAMarkInTheLowerRightOnly)
{
    for (const int size : { 16, 24, 64 }) {
        constexpr std::uint32_t Icon = 0xFF3060C0;
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size * size), Icon);
        engine::drawWarningBadge(pixels.data(), size, size);
        const auto at = [&](double fx, double fy) {
            const int x = static_cast<int>(fx * size);
            const int y = static_cast<int>(fy * size);
            return pixels[static_cast<std::size_t>(y * size + x)];
        };
        EXPECT_EQ(at(0.05, 0.05), Icon) << size;
        EXPECT_EQ(at(0.3, 0.6), Icon) << size;
        // Beside the mark inside the disc: amber; on the mark's bar and dot: dark.
        EXPECT_EQ(at(0.86, 0.70), 0xFFFFB000u) << size;
        EXPECT_EQ(at(0.72, 0.62) & 0xFF000000u, 0xFF000000u) << size;
        EXPECT_EQ(at(0.72, 0.62) & 0x00FFFFFFu, 0x00402800u) << size;
        EXPECT_EQ(at(0.72, 0.86) & 0x00FFFFFFu, 0x00402800u) << size;
    }
    // Over a transparent corner the badge is opaque where it lies.
    std::vector<std::uint32_t> clear(32 * 32, 0);
    engine::drawWarningBadge(clear.data(), 32, 32);
    EXPECT_EQ(clear[28 * 32 + 24] >> 24, 0xFFu);
    EXPECT_EQ(clear[2 * 32 + 2], 0u);
}

} // namespace
