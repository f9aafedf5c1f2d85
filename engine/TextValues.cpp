/*
 * Reads and writes the text forms of settings values: trimmed strings, booleans, 32-bit integers
 * in decimal or hexadecimal, and colours given by name or by number. The throwing parsers raise
 * Error with a Failure that names what the text was meant to be, while tryStrToInt reports failure
 * as an empty optional. colorToString writes back names that stringToColor reads, or a hexadecimal
 * number tryStrToInt accepts. resolveColor turns a stored colour into a 24-bit value, asking a
 * caller-supplied lookup for system colours.
 */
#include "TextValues.h"

#include "Error.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <system_error>

namespace engine {

namespace {

bool isBlank(char c)
{
    // Every control character counts as blank, not only space, tab and line breaks.
    return static_cast<unsigned char>(c) <= ' ';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexDigit(char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only ASCII letters are compared without case.
bool equalsIgnoreCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// A plain decimal number: optional sign, digits with an optional fraction, optional
// exponent; blanks around it allowed. No "inf", "nan" or hexadecimal.
std::optional<double> parseNumber(std::string_view text)
{
    std::string_view s = text;
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // The sign is removed by hand, and the rest must start with a digit or a point, which rules
    // out "inf", "nan", a second sign and blanks after the sign; "." alone then fails in
    // from_chars.
    if (s.empty() || !(isDigit(s.front()) || s.front() == '.'))
        return std::nullopt;
    double value = 0;
    const auto [end, ec] =
        std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
    // Trailing characters, as in "1.5x", reject the whole text.
    if (ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return negative ? -value : value;
}

struct NamedColor
{
    std::string_view name;
    Color value;
};

// A system colour is its index with SystemColorFlag set.
constexpr Color system(SystemColorIndex index)
{
    return SystemColorFlag | static_cast<Color>(index);
}

// The first entry of a value is the name written back; clLtGray and clDkGray are only read.
constexpr std::array<NamedColor, 54> ColorNames{ {
    { "clBlack", 0x000000 },
    { "clMaroon", 0x000080 },
    { "clGreen", 0x008000 },
    { "clOlive", 0x008080 },
    { "clNavy", 0x800000 },
    { "clPurple", 0x800080 },
    { "clTeal", 0x808000 },
    { "clGray", 0x808080 },
    { "clSilver", 0xC0C0C0 },
    { "clRed", 0x0000FF },
    { "clLime", 0x00FF00 },
    { "clYellow", 0x00FFFF },
    { "clBlue", 0xFF0000 },
    { "clFuchsia", 0xFF00FF },
    { "clAqua", 0xFFFF00 },
    { "clWhite", 0xFFFFFF },
    { "clMoneyGreen", 0xC0DCC0 },
    { "clSkyBlue", 0xF0CAA6 },
    { "clCream", 0xF0FBFF },
    { "clMedGray", 0xA4A0A0 },
    { "clLtGray", 0xC0C0C0 },
    { "clDkGray", 0x808080 },
    { "clNone", ColorNone },
    { "clDefault", ColorDefault },
    { "clScrollBar", system(SystemColorIndex::ScrollBar) },
    { "clBackground", system(SystemColorIndex::Background) },
    { "clActiveCaption", system(SystemColorIndex::ActiveCaption) },
    { "clInactiveCaption", system(SystemColorIndex::InactiveCaption) },
    { "clMenu", system(SystemColorIndex::Menu) },
    { "clWindow", system(SystemColorIndex::Window) },
    { "clWindowFrame", system(SystemColorIndex::WindowFrame) },
    { "clMenuText", system(SystemColorIndex::MenuText) },
    { "clWindowText", system(SystemColorIndex::WindowText) },
    { "clCaptionText", system(SystemColorIndex::CaptionText) },
    { "clActiveBorder", system(SystemColorIndex::ActiveBorder) },
    { "clInactiveBorder", system(SystemColorIndex::InactiveBorder) },
    { "clAppWorkSpace", system(SystemColorIndex::AppWorkSpace) },
    { "clHighlight", system(SystemColorIndex::Highlight) },
    { "clHighlightText", system(SystemColorIndex::HighlightText) },
    { "clBtnFace", system(SystemColorIndex::BtnFace) },
    { "clBtnShadow", system(SystemColorIndex::BtnShadow) },
    { "clGrayText", system(SystemColorIndex::GrayText) },
    { "clBtnText", system(SystemColorIndex::BtnText) },
    { "clInactiveCaptionText", system(SystemColorIndex::InactiveCaptionText) },
    { "clBtnHighlight", system(SystemColorIndex::BtnHighlight) },
    { "cl3DDkShadow", system(SystemColorIndex::DkShadow3D) },
    { "cl3DLight", system(SystemColorIndex::Light3D) },
    { "clInfoText", system(SystemColorIndex::InfoText) },
    { "clInfoBk", system(SystemColorIndex::InfoBk) },
    { "clHotLight", system(SystemColorIndex::HotLight) },
    { "clGradientActiveCaption", system(SystemColorIndex::GradientActiveCaption) },
    { "clGradientInactiveCaption", system(SystemColorIndex::GradientInactiveCaption) },
    { "clMenuHighlight", system(SystemColorIndex::MenuHighlight) },
    { "clMenuBar", system(SystemColorIndex::MenuBar) },
} };

} // namespace

std::string trim(std::string_view text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return std::string(text.substr(begin, end - begin));
}

bool strToBool(std::string_view text)
{
    // The words match only as they stand: " true" fails them, is no number either, and throws.
    if (equalsIgnoreCase(text, "true"))
        return true;
    if (equalsIgnoreCase(text, "false"))
        return false;
    // Any number other than zero is true: "2" and "-0.5" give true, while "0.0" gives false.
    if (const auto number = parseNumber(text))
        return *number != 0.0;
    throw Error(ErrorKind::Other, Failure::NotABoolean, std::string(text));
}

std::optional<int> tryStrToInt(std::string_view text)
{
    std::size_t i = 0;
    // Only leading blanks are skipped; a trailing blank fails the digit test, so "12 " is not an
    // integer.
    while (i < text.size() && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    bool hex = false;
    // "$", "0x" or "0X" after the sign selects hexadecimal, so "-$10" is -16.
    if (i < text.size() && text[i] == '$') {
        hex = true;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && lower(text[i + 1]) == 'x') {
        hex = true;
        i += 2;
    }
    // Empty text, a lone sign or a bare prefix has no digits.
    if (i == text.size())
        return std::nullopt;

    // Hexadecimal covers the full 32 bits ("$FFFFFFFF" is -1); decimal stops at the signed
    // range.
    const std::uint64_t limit = hex ? 0xFFFFFFFFu : (negative ? 0x80000000u : 0x7FFFFFFFu);
    std::uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const int digit = hex ? hexDigit(text[i]) : (isDigit(text[i]) ? text[i] - '0' : -1);
        if (digit < 0)
            return std::nullopt;
        magnitude = magnitude * (hex ? 16u : 10u) + static_cast<std::uint64_t>(digit);
        // Checked after each digit, so the magnitude never passes limit × 16 + 15 and cannot
        // overflow 64 bits.
        if (magnitude > limit)
            return std::nullopt;
    }
    // The negation is unsigned and then cut to 32 bits: "-2147483648" gives the smallest int, and
    // "-$1" gives 0xFFFFFFFF, which is -1.
    const auto bits = static_cast<std::uint32_t>(negative ? 0u - magnitude : magnitude);
    return static_cast<int>(bits);
}

int strToInt(std::string_view text)
{
    if (const auto value = tryStrToInt(text))
        return *value;
    throw Error(ErrorKind::Other, Failure::NotAnInteger, std::string(text));
}

Color stringToColor(std::string_view text)
{
    // Names are matched first and without case, so "CLRED" is found; only then is the text read as
    // a number.
    for (const auto& entry : ColorNames) {
        if (equalsIgnoreCase(text, entry.name))
            return entry.value;
    }
    if (const auto value = tryStrToInt(text))
        return static_cast<Color>(*value);
    throw Error(ErrorKind::Other, Failure::NotAColour, std::string(text));
}

std::string colorToString(Color color)
{
    for (const auto& entry : ColorNames) {
        if (entry.value == color)
            return std::string(entry.name);
    }
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string out = "$";
    // Any value without a name is written as "$" and eight upper-case hex digits, which
    // tryStrToInt reads back: 0x123456 becomes "$00123456".
    for (int shift = 28; shift >= 0; shift -= 4)
        out += Digits[(color >> shift) & 0xFu];
    return out;
}

bool isSystemColor(Color color)
{
    // The top bit marks a system colour, and its low byte is the index passed to the lookup.
    return (color & 0x80000000u) != 0;
}

int systemColorIndex(Color color)
{
    return static_cast<int>(color & 0xFFu);
}

Color resolveColor(Color stored, const std::function<Color(int sysIndex)>& systemColor)
{
    if (isSystemColor(stored))
        return systemColor(systemColorIndex(stored)) & 0x00FFFFFFu;
    // Tested after the system bit, so ColorNone and ColorDefault fall back to the window-text
    // colour only when that bit is clear in them.
    if (stored == ColorNone || stored == ColorDefault)
        return systemColor(static_cast<int>(SystemColorIndex::WindowText)) & 0x00FFFFFFu;
    return stored & 0x00FFFFFFu;
}

} // namespace engine
