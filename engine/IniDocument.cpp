/*
 * Keeps INI text as lines, each holding its content and its own line ending. Lookups scan those
 * lines, tracking whether the current section header matches. Writes rewrite or insert a single
 * line. Reading and writing share the same line classifiers and trimming, so a value that setValue
 * accepts reads back unchanged through value. text() joins the lines again behind the BOM, so
 * unchanged input comes back byte for byte.
 */
#include "IniDocument.h"

#include <cstddef>

namespace engine {

namespace {

// Recorded by parse only when it begins the text, and written back by text().
constexpr std::string_view Bom = "\xEF\xBB\xBF";

bool isBlank(char c)
{
    // '\n' is missing because parse has already split lines at it. '\r' counts as blank, so a
    // stray CR inside a line is trimmed away.
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Folds only A–Z, so any other byte, including the bytes of multi-byte UTF-8, must match exactly.
bool equalsIgnoreCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

bool isQuote(char c)
{
    return c == '"' || c == '\'';
}

bool hasQuotePair(std::string_view s)
{
    // A lone quote character, or mismatched quotes such as "a', is not treated as a pair.
    return s.size() >= 2 && isQuote(s.front()) && s.front() == s.back();
}

// The section name of a "[name]" line.
std::optional<std::string_view> sectionName(std::string_view line)
{
    const std::string_view t = trimmed(line);
    if (t.empty() || t.front() != '[')
        return std::nullopt;
    // The first ']' closes the name, so "[ a ] ; note" names section "a". A "[" line without ']'
    // is neither a section nor, because it starts with '[', a key.
    const std::size_t close = t.find(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    return trimmed(t.substr(1, close - 1));
}

struct KeyLine
{
    std::string_view key;
    std::string_view rawValue; // from just after "=" and its blanks to the line's end
    // Index into the untrimmed line where the value starts; setValue keeps everything before it.
    std::size_t valueOffset;
};

std::optional<KeyLine> keyLine(std::string_view line)
{
    const std::string_view t = trimmed(line);
    if (t.empty() || t.front() == ';' || t.front() == '[')
        return std::nullopt;
    // Searched in the untrimmed line so that the offsets fit line.content. The first '=' splits
    // the line, so a value may hold '=' but a key cannot.
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return std::nullopt;
    std::size_t valueStart = eq + 1;
    while (valueStart < line.size() && isBlank(line[valueStart]))
        ++valueStart;
    // The key is trimmed here; the value keeps its trailing blanks until value() trims it.
    return KeyLine{ trimmed(line.substr(0, eq)), line.substr(valueStart), valueStart };
}

std::string encodeValue(std::string_view value)
{
    // Reading trims blanks and strips one pair of quotes; quoting undoes both.
    const bool needsQuotes = hasQuotePair(value) ||
                             (!value.empty() && (isBlank(value.front()) || isBlank(value.back())));
    if (!needsQuotes)
        return std::string(value);
    return "\"" + std::string(value) + "\"";
}

bool storable(std::string_view text)
{
    // A line break would split the stored line, and parse would then read a different document.
    return text.find_first_of("\r\n") == std::string_view::npos;
}

} // namespace

IniDocument IniDocument::parse(std::string_view text)
{
    IniDocument doc;
    if (text.substr(0, Bom.size()) == Bom) {
        doc.m_bom = true;
        text.remove_prefix(Bom.size());
    }
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        Line line;
        if (nl == std::string_view::npos) {
            line.content = std::string(text);
            text = {};
        } else {
            std::size_t end = nl;
            // Only a CR directly before the LF goes into the ending. A last line without a newline
            // gets an empty ending.
            if (end > 0 && text[end - 1] == '\r')
                --end;
            line.content = std::string(text.substr(0, end));
            line.ending = std::string(text.substr(end, nl + 1 - end));
            text.remove_prefix(nl + 1);
        }
        doc.m_lines.push_back(std::move(line));
    }
    return doc;
}

std::optional<std::string> IniDocument::value(std::string_view section, std::string_view key) const
{
    bool inSection = false;
    for (const Line& line : m_lines) {
        if (const auto name = sectionName(line.content)) {
            // Every header resets the match, so keys in later sections of the same name are
            // searched too, and the first match in file order wins.
            inSection = equalsIgnoreCase(*name, trimmed(section));
            continue;
        }
        if (!inSection)
            continue;
        const auto kv = keyLine(line.content);
        if (!kv || !equalsIgnoreCase(kv->key, trimmed(key)))
            continue;
        std::string_view v = trimmed(kv->rawValue);
        if (hasQuotePair(v))
            v = v.substr(1, v.size() - 2);
        return std::string(v);
    }
    return std::nullopt;
}

bool IniDocument::setValue(std::string_view section, std::string_view key, std::string_view value)
{
    const std::string_view sectionText = trimmed(section);
    const std::string_view keyText = trimmed(key);
    // Rejects what would not parse back as this key in this section: ']' would end the header
    // early, '=' would split the key, and a leading ';' or '[' would make a comment or a header.
    // An empty value is allowed.
    if (!storable(value) || !storable(sectionText) || !storable(keyText) || keyText.empty() ||
        sectionText.find(']') != std::string_view::npos ||
        keyText.find('=') != std::string_view::npos || keyText.front() == ';' ||
        keyText.front() == '[')
        return false;

    const std::string encoded = encodeValue(value);
    const std::string newLine = std::string(keyText) + "=" + encoded;

    // Find the key's line; else remember where the first section of that name ends.
    std::optional<std::size_t> firstHeader;
    // The last key line of the first section with this name. A key found in a later duplicate
    // section is updated in place, but new keys always go into the first section.
    std::optional<std::size_t> lastKeyOfFirst;
    bool inSection = false;
    bool inFirst = false;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        Line& line = m_lines[i];
        if (const auto name = sectionName(line.content)) {
            inSection = equalsIgnoreCase(*name, sectionText);
            inFirst = inSection && !firstHeader;
            if (inFirst)
                firstHeader = i;
            continue;
        }
        if (!inSection)
            continue;
        const auto kv = keyLine(line.content);
        if (!kv)
            continue;
        if (equalsIgnoreCase(kv->key, keyText)) {
            // Keep the key as spelled in the file and the blanks around "=".
            line.content = line.content.substr(0, kv->valueOffset) + encoded;
            return true;
        }
        if (inFirst)
            lastKeyOfFirst = i;
    }

    // Reuses the file's own ending, so a CRLF file stays CRLF.
    const std::string ending = lineEnding();
    if (firstHeader) {
        // After the section's last key, so that blank lines and comments before the next
        // section stay where they are.
        const std::size_t at = (lastKeyOfFirst ? *lastKeyOfFirst : *firstHeader) + 1;
        // The line in front may be the file's unterminated last line; without an ending it would
        // run into the new line.
        if (m_lines[at - 1].ending.empty())
            m_lines[at - 1].ending = ending;
        m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(at), Line{ newLine, ending });
        return true;
    }

    if (!m_lines.empty()) {
        if (m_lines.back().ending.empty())
            m_lines.back().ending = ending;
        // Puts a blank line between the file's last text and the new section header.
        if (!trimmed(m_lines.back().content).empty())
            m_lines.push_back(Line{ "", ending });
    }
    m_lines.push_back(Line{ "[" + std::string(sectionText) + "]", ending });
    m_lines.push_back(Line{ newLine, ending });
    return true;
}

std::string IniDocument::lineEnding() const
{
    for (const Line& line : m_lines) {
        if (!line.ending.empty())
            return line.ending;
    }
    // Reached for an empty document or for a single line with no ending.
    return "\n";
}

std::string IniDocument::text() const
{
    std::string out;
    if (m_bom)
        out += Bom;
    for (const Line& line : m_lines) {
        out += line.content;
        out += line.ending;
    }
    return out;
}

} // namespace engine
