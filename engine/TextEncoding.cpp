/*
 * Decides how a settings file's bytes become UTF-8 text. A UTF-16LE byte-order mark sends the
 * bytes through utf16LeToUtf8, which pairs surrogates and encodes each code point with appendUtf8.
 * Otherwise isValidUtf8 decides whether the bytes pass unchanged or go to the caller's legacy
 * code-page decoder.
 */
#include "TextEncoding.h"

#include <cstdint>

namespace engine {

namespace {

// The lead byte's high bits give the sequence length, and each continuation byte carries six bits:
// U+20AC becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

bool isValidUtf8(std::string_view bytes)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<std::uint8_t>(bytes[i]);
        int extra = 0;
        char32_t c = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
            c = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            c = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            c = lead & 0x07u;
        } else {
            return false;
        }
        // Fewer than extra + 1 bytes left means the sequence is cut off by the end of the text.
        if (bytes.size() - i <= static_cast<std::size_t>(extra))
            return false;
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<std::uint8_t>(bytes[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (next & 0x3Fu);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        constexpr char32_t smallest[] = { 0, 0x80, 0x800, 0x10000 };
        // E0 80 80 decodes to 0, which is below 0x800, and ED A0 80 decodes to U+D800; both are
        // rejected.
        if (c < smallest[extra] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
            return false;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

std::string utf16LeToUtf8(std::string_view bytes)
{
    std::string out;
    // Each two-byte unit becomes at most three bytes of UTF-8; the reservation is only a size
    // hint.
    out.reserve(bytes.size() * 3 / 2);
    const auto unit = [&](std::size_t at) {
        return static_cast<char32_t>(static_cast<std::uint8_t>(bytes[at]) |
                                     (static_cast<std::uint8_t>(bytes[at + 1]) << 8));
    };
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        const char32_t c = unit(i);
        // A high surrogate pairs only when a whole second unit follows it: D83D DE00 gives 0x10000
        // + (0x3D << 10) + 0x200 = U+1F600.
        if (c >= 0xD800 && c <= 0xDBFF && i + 3 < bytes.size()) {
            const char32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                appendUtf8(out, 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
                // Together with the loop's own step, this moves past both units.
                i += 2;
                continue;
            }
        }
        // A low surrogate on its own, or a high one without its partner, is replaced.
        appendUtf8(out, c >= 0xD800 && c <= 0xDFFF ? U'\uFFFD' : c);
    }
    if (i < bytes.size())
        appendUtf8(out, U'\uFFFD');
    return out;
}

std::string settingsTextToUtf8(std::string_view bytes, const AnsiDecoder& fromAnsi)
{
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE')
        return utf16LeToUtf8(bytes.substr(2));
    // Without a decoder, bytes that are not valid UTF-8 are still returned as they are.
    if (isValidUtf8(bytes) || !fromAnsi)
        return std::string(bytes);
    return fromAnsi(bytes);
}

} // namespace engine
