#include "engine/BlackFrame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using engine::FrameView;

// A frame of the given size in one colour, with bright padding after each row and a bright
// fourth byte in every pixel: neither may count.
struct PaddedFrame
{
    int width;
    int height;
    std::size_t stride;
    std::vector<std::uint8_t> bytes;

    PaddedFrame(int w, int h, std::uint8_t level)
        : width(w)
        , height(h)
        , stride(static_cast<std::size_t>(w) * 4 + 12)
        , bytes(stride * static_cast<std::size_t>(h), 0xFF)
    {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                std::uint8_t* p = pixel(x, y);
                p[0] = p[1] = p[2] = level;
            }
        }
    }
    std::uint8_t* pixel(int x, int y)
    {
        return bytes.data() + static_cast<std::size_t>(y) * stride +
               static_cast<std::size_t>(x) * 4;
    }
    FrameView view() { return { bytes.data(), width, height, stride }; }
};

TEST(BlackFrame, DarkLevelsUpToTheLimitAreBlackAndAnyBrighterChannelIsNot)
{
    struct Case
    {
        int width, height;
        std::uint8_t level;
        bool black;
    };
    const Case cases[] = {
        { 1920, 1080, 0, true },
        { 1920, 1080, engine::BlackLimit, true },
        { 1920, 1080, engine::BlackLimit + 1, false },
        { 1920, 1080, 0x80, false },
        { 1, 1, 0, true },
        { 1, 1, 0x40, false },
        { 7, 3, 0, true }, // fewer pixels than grid points: every one is looked at
    };
    for (const Case& c : cases) {
        PaddedFrame frame(c.width, c.height, c.level);
        EXPECT_EQ(engine::looksBlack(frame.view()), c.black)
            << c.width << "x" << c.height << " level " << int(c.level);
    }
}

TEST(BlackFrame, OneLitChannelOnTheGridOrAtAnyCornerIsEnough)
{
    // The four corners (the grid reaches every edge) and an inner point of the 64 x 64 grid
    // (its 33rd column and 32nd row), each of the three channels at least once.
    struct Spot
    {
        int x, y, channel;
    };
    const Spot spots[] = { { 0, 0, 0 },
                           { 1919, 0, 1 },
                           { 0, 1079, 2 },
                           { 1919, 1079, 0 },
                           { 1919 * 32 / 63, 1079 * 31 / 63, 1 } };
    for (const Spot& s : spots) {
        PaddedFrame frame(1920, 1080, 0);
        frame.pixel(s.x, s.y)[s.channel] = 0xFF;
        EXPECT_FALSE(engine::looksBlack(frame.view())) << s.x << "," << s.y << " ch " << s.channel;
    }
}

TEST(BlackFrame, AnEmptyFrameIsNotReportedAsBlack)
{
    EXPECT_FALSE(engine::looksBlack(FrameView{}));
    std::uint8_t byte = 0;
    EXPECT_FALSE(engine::looksBlack(FrameView{ &byte, 0, 0, 0 }));
}

} // namespace
