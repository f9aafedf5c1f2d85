/*
 * Turns typed search text into FTS5 match expressions and prepares the text forms the index
 * stores. Each code point is read by decodeAt and written by append. foldCase and spaceIdeographs
 * give the stored forms. parseTextQuery splits the typed text and routes each term by its length
 * in code points. joinWords builds a line of recognized words with byte starts, and findTerms
 * locates folded terms in such text by byte offset.
 */
#include "TextQuery.h"

#include <cstdint>

namespace engine {

namespace {

// A decoded value and the number of bytes it took. A replaced byte has length 1, so a caller
// stepping by length always moves forward.
struct CodePoint
{
    char32_t value = 0;
    std::size_t length = 1;
};

// One code point at `at`; a byte that starts no valid sequence stands for itself as U+FFFD.
CodePoint decodeAt(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[at + i]); };
    const std::uint8_t lead = byte(0);
    if (lead < 0x80)
        return { lead, 1 };
    std::size_t length = 0;
    char32_t value = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
    } else {
        return { 0xFFFD, 1 };
    }
    // A sequence cut off by the text's end yields U+FFFD for its lead byte alone, and decoding
    // resumes at the next byte.
    if (at + length > text.size())
        return { 0xFFFD, 1 };
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return { 0xFFFD, 1 };
        value = (value << 6) | (byte(i) & 0x3F);
    }
    return { value, length };
}

void append(std::string& out, char32_t value)
{
    if (value < 0x80) {
        out += static_cast<char>(value);
    } else if (value < 0x800) {
        out += static_cast<char>(0xC0 | (value >> 6));
        out += static_cast<char>(0x80 | (value & 0x3F));
    } else if (value < 0x10000) {
        out += static_cast<char>(0xE0 | (value >> 12));
        out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (value & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (value >> 18));
        out += static_cast<char>(0x80 | ((value >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (value & 0x3F));
    }
}

bool isIdeograph(char32_t c)
{
    return (c >= 0x3040 && c <= 0x30FF) || // kana
           (c >= 0x3400 && c <= 0x4DBF) || // CJK extension A
           (c >= 0x4E00 && c <= 0x9FFF) || // CJK unified ideographs
           (c >= 0xAC00 && c <= 0xD7AF) || // hangul syllables
           (c >= 0xF900 && c <= 0xFAFF) || // CJK compatibility ideographs
           (c >= 0x20000 && c <= 0x3FFFF); // CJK extensions B and on
}

bool isSpace(char32_t c)
{
    // Control characters, DEL, the no-break space, the ideographic space and U+2000 to U+200B all
    // split terms.
    return c <= 0x20 || c == 0x7F || c == 0xA0 || c == 0x3000 || (c >= 0x2000 && c <= 0x200B);
}

// Whether unicode61 keeps the character in a token: letters and digits. Outside ASCII the
// punctuation blocks are known; the rest is taken as letters.
bool isWordCharacter(char32_t c)
{
    if (c < 0x80)
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if ((c >= 0x80 && c <= 0xBF) || c == 0xD7 || c == 0xF7)
        return false;
    if ((c >= 0x2000 && c <= 0x2BFF) || (c >= 0x3000 && c <= 0x303F) || c == 0xFFFD)
        return false;
    if ((c >= 0xFF00 && c <= 0xFF0F) || (c >= 0xFF1A && c <= 0xFF20) ||
        (c >= 0xFF3B && c <= 0xFF40) || (c >= 0xFF5B && c <= 0xFF65))
        return false;
    return true;
}

char32_t foldOne(char32_t c)
{
    // Greek skips 0x3A2, and each capital here is 0x20 below its small letter in the same number
    // of UTF-8 bytes, e.g. U+0391 to U+03B1.
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) ||
        (c >= 0x391 && c <= 0x3AB && c != 0x3A2) || (c >= 0x410 && c <= 0x42F))
        return c + 0x20;
    // U+0400 to U+040F have their small letters 0x50 higher, at U+0450 to U+045F.
    if (c >= 0x400 && c <= 0x40F)
        return c + 0x50;
    if (c >= 0xFF21 && c <= 0xFF3A)
        return c + 0x20;
    // Latin Extended-A pairs capitals and small letters as even and odd, but for a stretch in
    // the middle where the capital is odd; the dotted and dotless i keep their forms.
    if ((c >= 0x100 && c <= 0x137 && c != 0x130) || (c >= 0x14A && c <= 0x177))
        return (c % 2 == 0) ? c + 1 : c;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return (c % 2 == 1) ? c + 1 : c;
    return c;
}

// A term as an FTS5 string: inside double quotes only a doubled quote means anything.
std::string quoted(std::string_view term)
{
    // The term a"b becomes "a""b", so FTS5 reads the quote as a character to search for.
    std::string out = "\"";
    for (const char c : term) {
        out += c;
        if (c == '"')
            out += '"';
    }
    out += '"';
    return out;
}

} // namespace

std::string foldCase(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const CodePoint c = decodeAt(text, at);
        const char32_t folded = foldOne(c.value);
        // Unchanged code points, and invalid bytes decoded as U+FFFD, are copied as their original
        // bytes, so the output keeps the input's length in bytes.
        if (folded == c.value)
            out.append(text.substr(at, c.length));
        else
            append(out, folded);
        at += c.length;
    }
    return out;
}

std::string spaceIdeographs(std::string_view text)
{
    std::string out;
    out.reserve(text.size() * 2);
    for (std::size_t at = 0; at < text.size();) {
        const CodePoint c = decodeAt(text, at);
        const bool apart = isIdeograph(c.value);
        // No space is added at the start or after an existing one, so "A发票B" becomes "A 发 票 B"
        // with a single space between the ideographs.
        if (apart && !out.empty() && out.back() != ' ')
            out += ' ';
        out.append(text.substr(at, c.length));
        if (apart)
            out += ' ';
        at += c.length;
    }
    // Removes the space left after a final ideograph.
    if (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

TextQuery parseTextQuery(std::string_view typed)
{
    TextQuery query;
    std::vector<std::string> longTerms;
    std::vector<std::string> shortTerms;
    std::string term;
    // Counts code points, not bytes, so "发票" is a short term of two characters although it takes
    // six bytes.
    std::size_t characters = 0;
    bool hasWordCharacter = false;
    char32_t last = 0;
    const auto finish = [&] {
        // A term of three or more characters goes to the trigram table even with no letter or
        // digit, such as "---".
        if (characters >= 3) {
            query.terms.push_back(foldCase(term));
            longTerms.push_back(quoted(query.terms.back()));
        } else if (characters > 0 && hasWordCharacter) {
            query.terms.push_back(foldCase(term));
            // A Latin or digit end is a word's beginning; an ideograph is a whole token.
            shortTerms.push_back(quoted(spaceIdeographs(query.terms.back())) +
                                 (isIdeograph(last) ? "" : " *"));
        }
        term.clear();
        characters = 0;
        hasWordCharacter = false;
    };
    for (std::size_t at = 0; at < typed.size();) {
        const CodePoint c = decodeAt(typed, at);
        // Invalid bytes split terms just as white space does.
        if (isSpace(c.value) || c.value == 0xFFFD) {
            finish();
        } else {
            append(term, c.value);
            ++characters;
            hasWordCharacter = hasWordCharacter || isWordCharacter(c.value);
            last = c.value;
        }
        at += c.length;
    }
    // The last term has no white space after it to finish it.
    finish();
    const auto joined = [](const std::vector<std::string>& parts) {
        std::string out;
        for (const std::string& part : parts)
            out += (out.empty() ? "" : " AND ") + part;
        return out;
    };
    query.longMatch = joined(longTerms);
    query.shortMatch = joined(shortTerms);
    return query;
}

JoinedLine joinWords(const std::vector<std::string_view>& words)
{
    JoinedLine line;
    char32_t previousEnd = 0;
    for (const std::string_view word : words) {
        // An empty word gets its start at the current end without a space and leaves previousEnd
        // unchanged, so ideographs on either side of it still join.
        if (word.empty()) {
            line.starts.push_back(line.text.size());
            continue;
        }
        const char32_t first = decodeAt(word, 0).value;
        if (!line.text.empty() && !(isIdeograph(previousEnd) && isIdeograph(first)))
            line.text += ' ';
        line.starts.push_back(line.text.size());
        line.text.append(word);
        // The last code point: step back over continuation bytes.
        std::size_t at = word.size() - 1;
        // Stops at the lead byte of the last sequence, or at 0 when the word holds only
        // continuation bytes.
        while (at > 0 && (static_cast<std::uint8_t>(word[at]) & 0xC0) == 0x80)
            --at;
        previousEnd = decodeAt(word, at).value;
    }
    return line;
}

std::vector<std::pair<std::size_t, std::size_t>> findTerms(std::string_view foldedText,
                                                           const std::vector<std::string>& terms)
{
    std::vector<std::pair<std::size_t, std::size_t>> found;
    for (const std::string& term : terms) {
        if (term.empty())
            continue;
        // Searching again from at + 1 finds overlapping hits: the term "aa" in "aaa" gives [0, 2)
        // and [1, 3). Hits are grouped by term, not sorted by position.
        for (std::size_t at = foldedText.find(term); at != std::string_view::npos;
             at = foldedText.find(term, at + 1))
            found.emplace_back(at, at + term.size());
    }
    return found;
}

} // namespace engine
