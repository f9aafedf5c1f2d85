#include "engine/Watermark.h"
#include "engine/DateTime.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

using engine::FontStyles;
using engine::MarkParts;

TEST(Watermark, ComposesPrefixDateTimeAndSuffix)
{
    const engine::DateTime now = engine::encodeDateTime({ 2015, 12, 21, 9, 5, 7, 400 });
    const engine::FormatSettings settings{ "-", ".", "yyyy/M/d", "H:mm:ss" };
    struct Case
    {
        MarkParts parts;
        const char* expected;
    };
    const Case cases[] = {
        { { "A", 4, "yyyy-MM-dd", 0, "HH:mm:ss", "B" }, "A 2015-12-21 B" },
        { { "", 0, "", 0, "", "" }, " " },
        { { "", 1, "yyyy-M-d", 0, "", "" }, " 2015-12-21 " },
        { { "公司", 8, "yyyy年MM月dd日", 2, "HH时mm分ss秒", "机密" },
          "公司 2015年12月21日 09时05分07秒 机密" },
        { { "p", 3, "yyyy/M/d", 1, "HH:mm:ss", "s" },
          "p 2015-12-21 09.05.07 s" }, // locale separators
        { { "p", -1, "ignored", -1, "", "s" }, "p 2015-12-21 9.05.07 2015-12-21 9.05.07 s" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine::composeMarkText(c.parts, now, settings), c.expected) << c.expected;
}

TEST(Watermark, PlacesTheTextByAnchorAndOffsets)
{
    constexpr int IntMax = std::numeric_limits<int>::max();
    constexpr int IntMin = std::numeric_limits<int>::min();
    struct Case
    {
        const char* position;
        int screenWidth, screenHeight, textWidth, textHeight, hor, ver;
        int left, top;
    };
    const Case cases[] = {
        { "上左", 1920, 1080, 200, 20, 0, 0, 0, 0 },
        { "上中", 1920, 1080, 201, 20, 0, 0, 859, 0 },
        { "上右", 1920, 1080, 200, 20, 0, 0, 1720, 0 },
        { "居中", 1920, 1080, 200, 21, 0, 0, 860, 529 },
        { "下左", 1920, 1080, 200, 20, 0, 0, 0, 1060 },
        { "下中", 1920, 1080, 200, 20, 5, -5, 865, 1055 },
        { "下右", 1920, 1080, 200, 20, -10, -10, 1710, 1050 },
        { "上中", 1920, 1080, 1925, 20, 0, 0, -2, 0 }, // truncates toward zero, not -3
        { "居中", 1920, 1080, 1925, 1085, 0, 0, -2, -2 },
        { "上左", 1920, 1080, 200, 20, 1000, -1000, 1000, -1000 }, // offsets are not clamped
        { "", 1920, 1080, 200, 20, 3, 4, 3, 4 },                   // no selection
        { "middle", 1920, 1080, 200, 20, 0, 0, 0, 0 },
        // Typed offsets and measured widths are not limited: the sum saturates to the int range.
        { "下右", 1920, 1080, 200, 20, IntMax, IntMax, IntMax, IntMax },
        { "上右", 1920, 1080, IntMax, 20, IntMin, 0, IntMin, 0 },
        { "上右", 1920, 1080, IntMin, 20, 0, 0, IntMax, 0 },
        { "居中", 1920, 1080, IntMin, IntMin, IntMax, IntMin, IntMax, -1073741284 },
        { "上右", 1920, 1080, IntMin, 20, -5000, 0, 2147480568, 0 }, // back inside: exact
    };
    for (const Case& c : cases) {
        const engine::MarkPoint p = engine::placeMark(
            c.position, c.screenWidth, c.screenHeight, c.textWidth, c.textHeight, c.hor, c.ver);
        EXPECT_EQ(p.left, c.left) << c.position << " w=" << c.textWidth;
        EXPECT_EQ(p.top, c.top) << c.position << " h=" << c.textHeight;
    }
}

TEST(Watermark, FontStylesRoundTripAsText)
{
    struct Case
    {
        FontStyles styles;
        const char* text;
    };
    const Case cases[] = {
        { {}, "" },
        { { true, false, false, false }, "fsBold" },
        { { true, true, false, false }, "fsBold,fsItalic" },
        { { false, true, false, true }, "fsItalic,fsStrikeOut" },
        { { true, true, true, true }, "fsBold,fsItalic,fsUnderline,fsStrikeOut" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engine::fontStylesToText(c.styles), c.text);
        EXPECT_EQ(engine::addFontStylesFromText({}, c.text), c.styles) << c.text;
    }
}

TEST(Watermark, StylesFromTextOnlyAdd)
{
    const FontStyles underline{ false, false, true, false };
    struct Case
    {
        const char* text;
        FontStyles expected;
    };
    const Case cases[] = {
        { "", underline },
        { "fsBold", { true, false, true, false } },
        { "fsItalic, fsBold", { true, true, true, false } },
        { "bold,fsStrike,FSBOLD", underline }, // unknown names add nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine::addFontStylesFromText(underline, c.text), c.expected) << c.text;
}

} // namespace
