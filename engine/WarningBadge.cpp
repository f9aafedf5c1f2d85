#include "WarningBadge.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr std::uint32_t Amber = 0xFFB000;
constexpr std::uint32_t Dark = 0x402800;

// Puts `colour` over the pixel with the given coverage (0 … 1), straight alpha.
void blend(std::uint32_t& pixel, std::uint32_t colour, double coverage)
{
    if (coverage <= 0) {
        return;
    }
    const double a = std::min(coverage, 1.0);
    const double below = ((pixel >> 24) & 0xFF) / 255.0;
    const double alpha = a + below * (1 - a);
    std::uint32_t out = static_cast<std::uint32_t>(std::lround(alpha * 255)) << 24;
    for (const int shift : { 16, 8, 0 }) {
        const double top = (colour >> shift) & 0xFF;
        const double under = (pixel >> shift) & 0xFF;
        const double value = (top * a + under * below * (1 - a)) / alpha;
        out |= static_cast<std::uint32_t>(std::clamp(std::lround(value), 0L, 255L)) << shift;
    }
    pixel = out;
}

// How much of the pixel centred on (x, y) lies inside the box.
double boxCoverage(double x, double y, double left, double top, double right, double bottom)
{
    const double across = std::max(0.0, std::min(x + 0.5, right) - std::max(x - 0.5, left));
    const double down = std::max(0.0, std::min(y + 0.5, bottom) - std::max(y - 0.5, top));
    return across * down;
}

} // namespace

void drawWarningBadge(std::uint32_t* pixels, int width, int height)
{
    const int size = std::min(width, height);
    if (!pixels || size <= 0) {
        return;
    }
    const double badge = size * 0.56;
    const double radius = badge / 2;
    const double cx = width - radius;
    const double cy = height - radius;
    const double rim = std::max(1.0, size / 24.0);
    const double bar = badge * 0.16;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint32_t& pixel =
                pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                       static_cast<std::size_t>(x)];
            const double px = x + 0.5;
            const double py = y + 0.5;
            const double distance = std::hypot(px - cx, py - cy);
            blend(pixel, Dark, radius + 0.5 - distance);
            blend(pixel, Amber, radius - rim + 0.5 - distance);
            const double top = cy - radius + badge * 0.2;
            blend(pixel,
                  Dark,
                  boxCoverage(px, py, cx - bar / 2, top, cx + bar / 2, top + badge * 0.38));
            const double dotY = cy - radius + badge * 0.74;
            blend(pixel, Dark, bar * 0.6 + 0.5 - std::hypot(px - cx, py - dotY));
        }
    }
}

} // namespace engine
