#include "engine/CursorImage.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using engine::CursorImage;
using engine::FrameView;

constexpr int FrameWidth = 8;
constexpr int FrameHeight = 6;
constexpr std::size_t Stride = FrameWidth * 4 + 8; // 8 guard bytes after each row
constexpr std::uint8_t Grey = 100;
constexpr std::uint8_t Guard = 0xAB;

struct GuardedFrame
{
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(Stride * FrameHeight, Guard);

    GuardedFrame()
    {
        for (int y = 0; y < FrameHeight; ++y)
            for (int x = 0; x < FrameWidth * 4; ++x)
                bytes[static_cast<std::size_t>(y) * Stride + static_cast<std::size_t>(x)] = Grey;
    }
    FrameView view() { return { bytes.data(), FrameWidth, FrameHeight, Stride }; }
    const std::uint8_t* pixel(int x, int y) const
    {
        return bytes.data() + static_cast<std::size_t>(y) * Stride +
               static_cast<std::size_t>(x) * 4;
    }
};

TEST(CursorBlend, HotspotLandsOnThePointerAndEverySideClips)
{
    // A 3 x 3 opaque red cursor with its hotspot in the middle.
    CursorImage cursor{ 3, 3, 1, 1, 0, 0, std::vector<std::uint32_t>(9, 0xFFFF0000) };
    struct Case
    {
        int x, y;
        int left, top, right, bottom; // painted rectangle, inclusive; right < left for none
    };
    const Case cases[] = {
        { 4, 3, 3, 2, 5, 4 },    // inside
        { 0, 0, 0, 0, 1, 1 },    // clipped left and top
        { 7, 5, 6, 4, 7, 5 },    // clipped right and bottom
        { 8, 0, 7, 0, 7, 1 },    // only the left column reaches the frame
        { -5, 2, 0, 0, -1, -1 }, // entirely off
        { 3, 100000, 0, 0, -1, -1 }, { 2147483647, -2147483647 - 1, 0, 0, -1, -1 },
    };
    for (const Case& c : cases) {
        GuardedFrame frame;
        cursor.x = c.x;
        cursor.y = c.y;
        engine::blendCursor(frame.view(), cursor);
        for (int y = 0; y < FrameHeight; ++y)
            for (int x = 0; x < FrameWidth; ++x) {
                const bool painted = x >= c.left && x <= c.right && y >= c.top && y <= c.bottom;
                const std::array<std::uint8_t, 3> expected =
                    painted ? std::array<std::uint8_t, 3>{ 0, 0, 255 }
                            : std::array<std::uint8_t, 3>{ Grey, Grey, Grey };
                const std::uint8_t* p = frame.pixel(x, y);
                EXPECT_EQ((std::array<std::uint8_t, 3>{ p[0], p[1], p[2] }), expected)
                    << "pointer at " << c.x << "," << c.y << " pixel " << x << "," << y;
            }
        for (int y = 0; y < FrameHeight; ++y)
            for (std::size_t i = FrameWidth * 4; i < Stride; ++i)
                ASSERT_EQ(frame.bytes[static_cast<std::size_t>(y) * Stride + i], Guard)
                    << "wrote past row " << y << " for pointer at " << c.x << "," << c.y;
    }
}

TEST(CursorBlend, PremultipliedAlphaOverTheFrame)
{
    struct Case
    {
        std::uint32_t argb;
        std::array<std::uint8_t, 3> expected; // B, G, R over a Grey frame
    };
    const Case cases[] = {
        { 0x00000000, { Grey, Grey, Grey } }, // transparent
        { 0xFF112233, { 0x33, 0x22, 0x11 } }, // opaque
        { 0x80800000, { 50, 50, 178 } },      // half red: 128 + 100 * 127 / 255
        { 0x00202020, { 132, 132, 132 } },    // additive: colour without alpha
        { 0x40FFFFFF, { 255, 255, 255 } },    // malformed (colour above alpha) saturates
    };
    for (const Case& c : cases) {
        GuardedFrame frame;
        const CursorImage cursor{ 1, 1, 0, 0, 2, 3, { c.argb } };
        engine::blendCursor(frame.view(), cursor);
        const std::uint8_t* p = frame.pixel(2, 3);
        EXPECT_EQ((std::array<std::uint8_t, 3>{ p[0], p[1], p[2] }), c.expected)
            << std::hex << c.argb;
    }
}

TEST(CursorBlend, ShortPixelDataDrawsNothing)
{
    GuardedFrame frame;
    const GuardedFrame untouched;
    const CursorImage cursor{ 4, 4, 0, 0, 1, 1, std::vector<std::uint32_t>(15, 0xFFFFFFFF) };
    engine::blendCursor(frame.view(), cursor);
    EXPECT_EQ(frame.bytes, untouched.bytes);
}

} // namespace
