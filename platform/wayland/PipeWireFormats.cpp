/*
 * Maps the eight packed 32-bit SPA video formats a screen cast can offer to byte positions, and
 * repacks pixels in them: whole frames into BGRX rows, pointer bitmaps into premultiplied ARGB
 * words. pixelLayoutOf yields the PixelLayout that both converters use to index each 4-byte pixel,
 * and offeredVideoFormats lists the same eight formats for negotiation.
 */
#include "PipeWireFormats.h"

#include <spa/param/video/raw.h>

#include <cstring>

namespace platform {

// Each number is a byte index inside one 4-byte pixel. RGBx stores R, G, B, pad, so red sits at 0
// and blue at 2, giving { 2, 1, 0, -1 }.
bool pixelLayoutOf(std::uint32_t spaVideoFormat, PixelLayout& out)
{
    switch (spaVideoFormat) {
        case SPA_VIDEO_FORMAT_BGRx:
            out = { 0, 1, 2, -1 };
            return true;
        case SPA_VIDEO_FORMAT_BGRA:
            out = { 0, 1, 2, 3 };
            return true;
        case SPA_VIDEO_FORMAT_RGBx:
            out = { 2, 1, 0, -1 };
            return true;
        case SPA_VIDEO_FORMAT_RGBA:
            out = { 2, 1, 0, 3 };
            return true;
        case SPA_VIDEO_FORMAT_xRGB:
            out = { 3, 2, 1, -1 };
            return true;
        case SPA_VIDEO_FORMAT_ARGB:
            out = { 3, 2, 1, 0 };
            return true;
        case SPA_VIDEO_FORMAT_xBGR:
            out = { 1, 2, 3, -1 };
            return true;
        case SPA_VIDEO_FORMAT_ABGR:
            out = { 1, 2, 3, 0 };
            return true;
        default:
            return false;
    }
}

const std::vector<std::uint32_t>& offeredVideoFormats()
{
    // Built once, on the first call; BGRx leads the list.
    static const std::vector<std::uint32_t> formats{
        SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA, SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA,
        SPA_VIDEO_FORMAT_xRGB, SPA_VIDEO_FORMAT_ARGB, SPA_VIDEO_FORMAT_xBGR, SPA_VIDEO_FORMAT_ABGR,
    };
    return formats;
}

void convertToBgrx(const std::uint8_t* src,
                   std::size_t srcStride,
                   const PixelLayout& layout,
                   const engine::FrameView& dst)
{
    const std::size_t rowBytes = static_cast<std::size_t>(dst.width) * 4;
    // Only BGRx and BGRA already have the frame's byte order; for them each row is a single
    // memcpy, and the fourth byte comes over unchanged.
    const bool sameOrder = layout.blue == 0 && layout.green == 1 && layout.red == 2;
    for (int y = 0; y < dst.height; ++y) {
        // Source rows advance by srcStride, which can exceed width × 4 when rows are padded.
        const std::uint8_t* in = src + static_cast<std::size_t>(y) * srcStride;
        std::uint8_t* out = dst.row(y);
        if (sameOrder) {
            std::memcpy(out, in, rowBytes);
            continue;
        }
        for (int x = 0; x < dst.width; ++x, in += 4, out += 4) {
            out[0] = in[layout.blue];
            out[1] = in[layout.green];
            out[2] = in[layout.red];
            // Whatever the source held in its fourth byte, the output is opaque.
            out[3] = 0xFF;
        }
    }
}

void cursorToPremultipliedArgb(const std::uint8_t* src,
                               std::size_t srcStride,
                               const PixelLayout& layout,
                               int width,
                               int height,
                               std::vector<std::uint32_t>& out)
{
    out.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // One scan decides the mode for the whole bitmap, not pixel by pixel, and it stops at the
    // first pixel that gives it away.
    bool straight = false;
    if (layout.alpha >= 0) {
        for (int y = 0; y < height && !straight; ++y) {
            const std::uint8_t* p = src + static_cast<std::size_t>(y) * srcStride;
            for (int x = 0; x < width; ++x, p += 4) {
                const std::uint8_t a = p[layout.alpha];
                // In premultiplied data no channel can exceed alpha, so one such pixel proves
                // straight alpha.
                if (p[layout.red] > a || p[layout.green] > a || p[layout.blue] > a) {
                    straight = true;
                    break;
                }
            }
        }
    }
    std::uint32_t* o = out.data();
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* p = src + static_cast<std::size_t>(y) * srcStride;
        for (int x = 0; x < width; ++x, p += 4) {
            std::uint32_t a = layout.alpha >= 0 ? p[layout.alpha] : 0xFFu;
            std::uint32_t r = p[layout.red];
            std::uint32_t g = p[layout.green];
            std::uint32_t b = p[layout.blue];
            if (straight) {
                // Rounds to nearest. For example, r = 200 with a = 128 gives (25600 + 127) / 255 =
                // 100.
                r = (r * a + 127) / 255;
                g = (g * a + 127) / 255;
                b = (b * a + 127) / 255;
            }
            *o++ = a << 24 | r << 16 | g << 8 | b;
        }
    }
}

} // namespace platform
