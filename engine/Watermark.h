#pragma once

#include "DateTime.h"
#include "DateTimeFormat.h"
#include "TextValues.h"

#include <array>
#include <string>
#include <string_view>

namespace engine {

inline constexpr std::array<std::string_view, 9> MarkDateItems{
    "不加日期",   "yyyy-M-d",   "yyyy.M.d",     "yyyy/M/d",      "yyyy-MM-dd",
    "yyyy.MM.dd", "yyyy/MM/dd", "yyyy年M月d日", "yyyy年MM月dd日"
};
inline constexpr std::array<std::string_view, 3> MarkTimeItems{ "不加时间",
                                                                "HH:mm:ss",
                                                                "HH时mm分ss秒" };
inline constexpr std::array<std::string_view, 7> MarkPositionItems{ "上左", "上中", "上右", "居中",
                                                                    "下左", "下中", "下右" };

// The watermark's inputs as the controls hold them. An index of 0 means "leave it out";
// -1 (no selection) counts as present with an empty pattern.
struct MarkParts
{
    std::string prefix;
    int dateIndex = 0;
    std::string datePattern;
    int timeIndex = 0;
    std::string timePattern;
    std::string suffix;
};

// prefix [+ " " + date] [+ " " + time] + " " + suffix (the last space is always there).
std::string composeMarkText(const MarkParts& parts,
                            DateTime now,
                            const FormatSettings& settings = {});

struct MarkPoint
{
    int left = 0;
    int top = 0;
};

// The text's top-left corner for an anchor text of MarkPositionItems on a screen of
// screenWidth × screenHeight, shifted by the offsets. Unknown text anchors at (0, 0);
// divisions truncate toward zero. Nothing is kept on the screen, but a coordinate beyond the
// int range stops at its limit instead of wrapping.
MarkPoint placeMark(std::string_view position,
                    int screenWidth,
                    int screenHeight,
                    int textWidth,
                    int textHeight,
                    int horOffset,
                    int verOffset);

struct FontStyles
{
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;

    bool operator==(const FontStyles&) const = default;
};

// The watermark font as the preview label and the picture use it.
struct MarkFont
{
    std::string face = "Tahoma";
    int pointSize = 14;
    FontStyles styles;
    Color color = 0x00FFFFFF;

    bool operator==(const MarkFont&) const = default;
};

// The stored form of a style set: the names "fsBold", "fsItalic", "fsUnderline",
// "fsStrikeOut" that it holds, in that order, joined by ","; empty for none.
std::string fontStylesToText(const FontStyles& styles);
// Adds the styles named in the text (one name or a comma-separated list) to `styles`;
// unknown names and an empty text add nothing.
FontStyles addFontStylesFromText(FontStyles styles, std::string_view text);

} // namespace engine
