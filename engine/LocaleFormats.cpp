#include "LocaleFormats.h"

#include <cstddef>
#include <vector>

namespace engine {

namespace {

enum class PieceKind
{
    Field,
    Literal,
    Dropped,
};

struct Piece
{
    PieceKind kind;
    std::string text;
};

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The formatter reads these letters as fields wherever they stand, in either case.
bool readAsField(char c)
{
    switch (c) {
        case 'd':
        case 'D':
        case 'h':
        case 'H':
        case 'm':
        case 'M':
        case 's':
        case 'S':
        case 'y':
        case 'Y':
            return true;
        default:
            return false;
    }
}

// The formatter's field for a run of one format letter, or nothing when it has none.
std::string fieldFor(char letter, std::size_t run)
{
    const bool wide = run >= 2;
    switch (letter) {
        case 'd':
            return run <= 2 ? std::string(wide ? "dd" : "d") : std::string{};
        case 'M':
            return run <= 2 ? std::string(wide ? "MM" : "M") : std::string("MM");
        case 'y':
            return run <= 2 ? "yy" : "yyyy";
        case 'h':
        case 'H':
            return wide ? "HH" : "H";
        case 'm':
            return wide ? "mm" : "m";
        case 's':
            return wide ? "ss" : "s";
        default:
            return {};
    }
}

std::vector<Piece> split(std::string_view format)
{
    std::vector<Piece> pieces;
    auto addLiteral = [&](std::string_view text) {
        if (!pieces.empty() && pieces.back().kind == PieceKind::Literal)
            pieces.back().text += text;
        else
            pieces.push_back({ PieceKind::Literal, std::string(text) });
    };

    std::size_t i = 0;
    while (i < format.size()) {
        const char c = format[i];
        if (c == '\'') {
            if (i + 1 < format.size() && format[i + 1] == '\'') {
                addLiteral("'");
                i += 2;
                continue;
            }
            std::string quoted;
            bool fieldLetters = false;
            for (++i; i < format.size(); ++i) {
                if (format[i] == '\'') {
                    if (i + 1 < format.size() && format[i + 1] == '\'') {
                        quoted += '\'';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                fieldLetters = fieldLetters || readAsField(format[i]);
                quoted += format[i];
            }
            if (fieldLetters)
                pieces.push_back({ PieceKind::Dropped, {} });
            else
                addLiteral(quoted);
            continue;
        }
        if (isAsciiLetter(c)) {
            std::size_t run = 1;
            while (i + run < format.size() && format[i + run] == c)
                ++run;
            i += run;
            std::string field = fieldFor(c, run);
            pieces.push_back(
                { field.empty() ? PieceKind::Dropped : PieceKind::Field, std::move(field) });
            continue;
        }
        addLiteral(format.substr(i, 1)); // bytes of multi-byte characters are never letters
        ++i;
    }
    return pieces;
}

// Blanks, including the no-break spaces CLDR puts before AM/PM markers, as UTF-8.
constexpr std::string_view Blanks[] = { " ", "\t", "\u00A0", "\u202F" };

// Length of the blank at the start (or end) of text, 0 when there is none.
std::size_t blankAt(std::string_view text, bool atEnd)
{
    for (const std::string_view blank : Blanks) {
        if (atEnd ? text.ends_with(blank) : text.starts_with(blank))
            return blank.size();
    }
    return 0;
}

// Strips what joins text to a piece that went: blanks, commas and the bracket opening towards
// it (at the end of the text) or closing after it (at the start). Returns whether a blank went.
bool stripJoiners(std::string& text, bool atEnd)
{
    const std::string_view brackets = atEnd ? "([{" : ")]}";
    bool blank = false;
    while (!text.empty()) {
        if (const std::size_t n = blankAt(text, atEnd)) {
            text.erase(atEnd ? text.size() - n : 0, n);
            blank = true;
            continue;
        }
        const char c = atEnd ? text.back() : text.front();
        if (c != ',' && brackets.find(c) == std::string_view::npos)
            break;
        text.erase(atEnd ? text.size() - 1 : 0, 1);
    }
    return blank;
}

// The text between two fields (or before the first, or after the last). Where pieces went, only
// the literal before the first of them and the one after the last remain, without their joiners.
std::string joinGap(const std::vector<Piece>& gap, bool fieldBefore, bool fieldAfter)
{
    std::string before;
    std::string after;
    bool dropped = false;
    for (const Piece& piece : gap) {
        if (piece.kind == PieceKind::Dropped) {
            dropped = true;
            after.clear(); // literals between two pieces that went go with them
        } else {
            (dropped ? after : before) += piece.text;
        }
    }
    if (!dropped)
        return before;
    if (!fieldBefore)
        before.clear();
    if (!fieldAfter)
        after.clear();
    const bool blankBefore = fieldBefore && stripJoiners(before, true);
    const bool blankAfter = fieldAfter && stripJoiners(after, false);
    // Two fields keep something between them, so that numbers never run together.
    if (fieldBefore && fieldAfter && (blankBefore || blankAfter || (before + after).empty()))
        before += ' ';
    return before + after;
}

} // namespace

std::string textFromLocaleFormat(std::string_view piece)
{
    std::string text;
    for (std::size_t i = 0; i < piece.size(); ++i) {
        if (piece[i] != '\'')
            text += piece[i];
        else if (i + 1 < piece.size() && piece[i + 1] == '\'')
            text += piece[++i];
    }
    return text;
}

std::string patternFromLocaleFormat(std::string_view format)
{
    const std::vector<Piece> pieces = split(format);
    std::string pattern;
    std::vector<Piece> gap;
    bool fieldSeen = false;
    for (const Piece& piece : pieces) {
        if (piece.kind != PieceKind::Field) {
            gap.push_back(piece);
            continue;
        }
        pattern += joinGap(gap, fieldSeen, true);
        pattern += piece.text;
        gap.clear();
        fieldSeen = true;
    }
    if (!fieldSeen)
        return {};
    pattern += joinGap(gap, true, false);
    return pattern;
}

} // namespace engine
