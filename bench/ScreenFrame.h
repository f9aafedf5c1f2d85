#pragma once

// A desktop-like BGRX frame for the benchmarks: a gradient background, windows full of
// glyph-like strokes and a noisy photo area, so that a codec meets edges, smooth areas and
// texture as on a real screen. The same seed gives the same frame in every program.

#include "engine/Frame.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace bench {

struct Frame
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels; // BGRX, rows width * 4 bytes apart

    engine::FrameView view()
    {
        return { pixels.data(), width, height, static_cast<std::size_t>(width) * 4 };
    }
    std::uint8_t* at(int x, int y)
    {
        return pixels.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                static_cast<std::size_t>(x)) *
                                   4;
    }
};

inline void
fillRect(Frame& frame, int x0, int y0, int w, int h, std::uint8_t b, std::uint8_t g, std::uint8_t r)
{
    for (int y = std::max(y0, 0); y < std::min(y0 + h, frame.height); ++y)
        for (int x = std::max(x0, 0); x < std::min(x0 + w, frame.width); ++x) {
            std::uint8_t* p = frame.at(x, y);
            p[0] = b;
            p[1] = g;
            p[2] = r;
        }
}

// A desktop-like picture: a gradient background, windows full of glyph-like strokes, and a
// noisy photo area, so the encoder meets edges, smooth areas and texture as on a real screen.
inline Frame makeScreen(int width, int height)
{
    Frame frame{ width,
                 height,
                 std::vector<std::uint8_t>(static_cast<std::size_t>(width) * 4 *
                                           static_cast<std::size_t>(height)) };
    std::mt19937 random(20151221);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = frame.at(x, y);
            p[0] = static_cast<std::uint8_t>(120 + 100 * x / width);
            p[1] = static_cast<std::uint8_t>(60 + 80 * y / height);
            p[2] = static_cast<std::uint8_t>(40 + 60 * (x + y) / (width + height));
        }

    const int scale = width / 1920 > 0 ? width / 1920 : 1;
    // Two text windows.
    for (int window = 0; window < 2; ++window) {
        const int wx = width / 20 + window * width / 2;
        const int wy = height / 12 + window * height / 6;
        const int ww = width * 2 / 5;
        const int wh = height * 3 / 5;
        fillRect(frame, wx, wy, ww, 28 * scale, 90, 60, 40); // title bar
        fillRect(frame, wx, wy + 28 * scale, ww, wh, 250, 250, 250);
        std::uniform_int_distribution<int> glyphWidth(5 * scale, 9 * scale);
        std::uniform_int_distribution<int> stroke(0, 7);
        for (int line = wy + 40 * scale; line + 14 * scale < wy + wh; line += 18 * scale) {
            int x = wx + 8 * scale;
            while (x < wx + ww - 20 * scale) {
                const int gw = glyphWidth(random);
                if (stroke(random) == 0) { // a space between words
                    x += gw;
                    continue;
                }
                // A glyph: a few vertical and horizontal strokes inside its cell.
                for (int s = 0; s < 3; ++s) {
                    const int kind = stroke(random);
                    if (kind < 4)
                        fillRect(frame, x + kind * gw / 4, line, scale, 12 * scale, 30, 30, 30);
                    else
                        fillRect(
                            frame, x, line + (kind - 4) * 4 * scale, gw - scale, scale, 30, 30, 30);
                }
                x += gw + scale;
            }
        }
    }
    // A photo: smooth colour with noise.
    std::normal_distribution<double> noise(0.0, 12.0);
    const int px = width * 11 / 20;
    const int py = height * 3 / 5;
    for (int y = py; y < std::min(py + height / 3, height); ++y)
        for (int x = px; x < std::min(px + width * 2 / 5, width); ++x) {
            std::uint8_t* p = frame.at(x, y);
            for (int c = 0; c < 3; ++c) {
                const double base = 128 + 90 * std::sin((x * (c + 1)) / 97.0 + y / 61.0);
                p[c] = static_cast<std::uint8_t>(std::clamp(base + noise(random), 0.0, 255.0));
            }
        }
    return frame;
}

} // namespace bench
