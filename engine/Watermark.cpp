#include "Watermark.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace engine {

namespace {

constexpr std::array<std::pair<std::string_view, bool FontStyles::*>, 4> StyleNames{ {
    { "fsBold", &FontStyles::bold },
    { "fsItalic", &FontStyles::italic },
    { "fsUnderline", &FontStyles::underline },
    { "fsStrikeOut", &FontStyles::strikeOut },
} };

void appendPart(std::string& text,
                int index,
                const std::string& pattern,
                DateTime now,
                const FormatSettings& settings)
{
    if (index == 0)
        return;
    // No selection (-1) still counts as present; the empty pattern gives the default form.
    text += ' ';
    text +=
        formatDateTime(index < 0 ? std::string_view{} : std::string_view{ pattern }, now, settings);
}

int saturateToInt(std::int64_t value)
{
    return static_cast<int>(std::clamp<std::int64_t>(
        value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

std::string composeMarkText(const MarkParts& parts, DateTime now, const FormatSettings& settings)
{
    std::string text = parts.prefix;
    appendPart(text, parts.dateIndex, parts.datePattern, now, settings);
    appendPart(text, parts.timeIndex, parts.timePattern, now, settings);
    text += ' ';
    text += parts.suffix;
    return text;
}

MarkPoint placeMark(std::string_view position,
                    int screenWidth,
                    int screenHeight,
                    int textWidth,
                    int textHeight,
                    int horOffset,
                    int verOffset)
{
    // Typed offsets and measured sizes are not limited; 64 bits hold every sum of two ints, so
    // only the result needs bringing back into range.
    const std::int64_t centreX = (std::int64_t{ screenWidth } - textWidth) / 2;
    const std::int64_t rightX = std::int64_t{ screenWidth } - textWidth;
    const std::int64_t centreY = (std::int64_t{ screenHeight } - textHeight) / 2;
    const std::int64_t bottomY = std::int64_t{ screenHeight } - textHeight;

    std::int64_t left = 0;
    std::int64_t top = 0;
    if (position == MarkPositionItems[1]) {
        left = centreX;
    } else if (position == MarkPositionItems[2]) {
        left = rightX;
    } else if (position == MarkPositionItems[3]) {
        left = centreX;
        top = centreY;
    } else if (position == MarkPositionItems[4]) {
        top = bottomY;
    } else if (position == MarkPositionItems[5]) {
        left = centreX;
        top = bottomY;
    } else if (position == MarkPositionItems[6]) {
        left = rightX;
        top = bottomY;
    }
    return { saturateToInt(left + horOffset), saturateToInt(top + verOffset) };
}

std::string fontStylesToText(const FontStyles& styles)
{
    std::string text;
    for (const auto& [name, member] : StyleNames) {
        if (!(styles.*member))
            continue;
        if (!text.empty())
            text += ',';
        text += name;
    }
    return text;
}

FontStyles addFontStylesFromText(FontStyles styles, std::string_view text)
{
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        std::string_view name = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
        while (!name.empty() && name.front() == ' ')
            name.remove_prefix(1);
        while (!name.empty() && name.back() == ' ')
            name.remove_suffix(1);
        for (const auto& [known, member] : StyleNames) {
            if (name == known)
                styles.*member = true;
        }
    }
    return styles;
}

} // namespace engine
