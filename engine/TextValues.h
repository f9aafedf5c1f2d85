#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Surrounding white space (spaces, tabs, line breaks) removed.
std::string trim(std::string_view text);

// "0" false, any other number (decimals allowed) true, "true"/"false" in any case;
// anything else throws engine::Error.
bool strToBool(std::string_view text);

// Decimal with an optional sign, or hexadecimal after "$" or "0x"; leading blanks allowed.
// Anything else, or a value outside 32 bits, throws engine::Error.
int strToInt(std::string_view text);
std::optional<int> tryStrToInt(std::string_view text);

// 0x00BBGGRR as drawn. A stored colour may instead be a system colour (SystemColorFlag over a
// display element's index), ColorNone or ColorDefault; resolveColor turns those into one to draw.
using Color = std::uint32_t;

inline constexpr Color SystemColorFlag = 0xFF000000;
inline constexpr Color ColorNone = 0x1FFFFFFF;
inline constexpr Color ColorDefault = 0x20000000;

// The display elements whose colours the system keeps, by index (25 is unused).
enum class SystemColorIndex : int
{
    ScrollBar = 0,
    Background = 1,
    ActiveCaption = 2,
    InactiveCaption = 3,
    Menu = 4,
    Window = 5,
    WindowFrame = 6,
    MenuText = 7,
    WindowText = 8,
    CaptionText = 9,
    ActiveBorder = 10,
    InactiveBorder = 11,
    AppWorkSpace = 12,
    Highlight = 13,
    HighlightText = 14,
    BtnFace = 15,
    BtnShadow = 16,
    GrayText = 17,
    BtnText = 18,
    InactiveCaptionText = 19,
    BtnHighlight = 20,
    DkShadow3D = 21,
    Light3D = 22,
    InfoText = 23,
    InfoBk = 24,
    HotLight = 26,
    GradientActiveCaption = 27,
    GradientInactiveCaption = 28,
    MenuHighlight = 29,
    MenuBar = 30,
};

// A colour name ("clRed", "clWindowText", "clNone" …, any case), "$" with hexadecimal digits,
// or a decimal integer; anything else throws engine::Error. System colours stay unresolved.
Color stringToColor(std::string_view text);
// The colour's name when it has one, else "$" and eight hexadecimal digits.
std::string colorToString(Color color);

// Any colour with the top bit set is a system colour with the element's index in its low byte,
// so 0x80000008 means what 0xFF000008 does.
bool isSystemColor(Color color);
// The display element's index (0 … 255) of a system colour.
int systemColorIndex(Color color);
// The colour to draw a stored colour in. System colours come from systemColor(index), which is
// asked only for them and for ColorNone and ColorDefault: text has no "no colour", and a font's
// default colour is the window text colour, so both draw as WindowText. Any other high byte is
// dropped. The result is always 0x00BBGGRR.
Color resolveColor(Color stored, const std::function<Color(int sysIndex)>& systemColor);

} // namespace engine
