/*
 * Converts lists of mask rectangles to and from text, and paints a rectangle black on a frame.
 * parseMaskRects splits the text on ';' and hands each entry to parseRect, which splits it on ','.
 * maskRectsText writes the same form back, and blackOut clips a rectangle to the frame before
 * clearing its pixels.
 */
#include "ScreenMasks.h"

#include "TextValues.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace engine {
namespace {

// Needs exactly four trimmed, non-negative integers, with nonzero width and height: "10, 20, 30,
// 40" is accepted, while "1,2,3" and "1,2,0,4" are not.
std::optional<PixelRect> parseRect(std::string_view entry)
{
    std::array<int, 4> numbers{};
    std::size_t taken = 0;
    while (true) {
        const std::size_t comma = entry.find(',');
        // Checked before a part is read, so a fifth number fails here.
        if (taken == numbers.size()) {
            return std::nullopt;
        }
        const auto number = tryStrToInt(trim(entry.substr(0, comma)));
        if (!number || *number < 0) {
            return std::nullopt;
        }
        numbers[taken++] = *number;
        if (comma == std::string_view::npos) {
            break;
        }
        entry.remove_prefix(comma + 1);
    }
    if (taken != numbers.size() || numbers[2] == 0 || numbers[3] == 0) {
        return std::nullopt;
    }
    return PixelRect{ numbers[0], numbers[1], numbers[2], numbers[3] };
}

} // namespace

MaskRectsText parseMaskRects(std::string_view text)
{
    MaskRectsText parsed;
    while (!text.empty()) {
        const std::size_t semicolon = text.find(';');
        const std::string_view entry = text.substr(0, semicolon);
        // Blank entries are skipped without marking the text malformed, so ";;" gives no
        // rectangles and no error.
        if (!trim(entry).empty()) {
            const std::optional<PixelRect> rect = parseRect(entry);
            // Entries past the eighth are dropped and mark the text malformed, while the first
            // eight are kept.
            if (!rect || parsed.rects.size() == MaxMaskRects) {
                parsed.malformed = true;
            } else {
                parsed.rects.push_back(*rect);
            }
        }
        if (semicolon == std::string_view::npos) {
            break;
        }
        text.remove_prefix(semicolon + 1);
    }
    return parsed;
}

std::string maskRectsText(const std::vector<PixelRect>& rects)
{
    std::string text;
    for (const PixelRect& rect : rects) {
        if (!text.empty()) {
            text += ';';
        }
        text += std::to_string(rect.x) + ',' + std::to_string(rect.y) + ',' +
                std::to_string(rect.width) + ',' + std::to_string(rect.height);
    }
    return text;
}

void blackOut(const FrameView& frame, const PixelRect& rect)
{
    if (frame.empty() || rect.width <= 0 || rect.height <= 0) {
        return;
    }
    // In 64 bits: x + width may pass the int range.
    const long long left = std::max<long long>(rect.x, 0);
    const long long top = std::max<long long>(rect.y, 0);
    // For example, x = -10 and width 30 on a frame 100 wide clip to left 0 and right 20.
    const long long right =
        std::min<long long>(static_cast<long long>(rect.x) + rect.width, frame.width);
    const long long bottom =
        std::min<long long>(static_cast<long long>(rect.y) + rect.height, frame.height);
    if (left >= right || top >= bottom) {
        return;
    }
    const std::size_t bytes = static_cast<std::size_t>(right - left) * 4;
    for (long long y = top; y < bottom; ++y) {
        // Rows are reached through frame.row, so the stride is honoured, and all four bytes of
        // each pixel become zero.
        std::memset(frame.row(static_cast<int>(y)) + left * 4, 0, bytes);
    }
}

} // namespace engine
