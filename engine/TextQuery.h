#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// How the text index finds what a user types. Each picture's text goes into two FTS5 tables
// that share the picture's row id:
//
// - the long table, tokenized in trigrams without case: a term of three or more characters is
//   found wherever it stands, inside a word ("invoi", "4711" in "INV-004711") or inside a line
//   of Chinese, which has no spaces to split words at;
// - the short table, for terms of one or two characters, which trigrams cannot find: there
//   every Chinese, Japanese or Korean character is a token of its own (so "发票" is the
//   phrase 发 票) and other text is cut into words (unicode61), where a short Latin or digit
//   term matches the words it begins ("ok", "A4").
//
// Not unicode61 alone: it keeps a whole line of Chinese as one token. Not LIKE on the trigram
// table for the short terms: without a trigram to narrow it, LIKE reads every row (a month
// holds some 170,000 pictures). Both tables give their matches by descending row id, which
// the store makes the picture's time, so the newest hits come without reading every match.
//
// Whatever is typed is text: quotes, '*', '-', "NEAR", "column:" are searched for as they
// stand, never read as query syntax.
struct TextQuery
{
    // The terms, case-folded (foldCase), each to be found in the picture's text.
    std::vector<std::string> terms;
    // FTS5 MATCH expressions for the long and the short table; empty when no term goes there.
    std::string longMatch;
    std::string shortMatch;

    bool empty() const { return longMatch.empty() && shortMatch.empty(); }
};

// Splits at white space (including the ideographic space); every term must be found. Terms of
// one or two characters without a letter or digit cannot be indexed and are left out.
TextQuery parseTextQuery(std::string_view typed);

// One line of recognized words as text, and where each word starts in it (bytes). Words are
// set apart by a space unless the characters meeting are both ideographs: the recognizer cuts
// a Chinese line into pieces at will, the screen showed it without spaces.
struct JoinedLine
{
    std::string text;
    std::vector<std::size_t> starts;
};
JoinedLine joinWords(const std::vector<std::string_view>& words);

// The short table's form of a text: each ideograph (or kana, or hangul) with spaces round it.
std::string spaceIdeographs(std::string_view text);

// Lower case for ASCII, Latin-1, Latin Extended-A, Greek, Cyrillic and full-width Latin: the
// letters on screens this program meets. Keeps the length in bytes, so offsets found in the
// folded text hold in the original.
std::string foldCase(std::string_view text);

// Byte ranges [first, second) of every occurrence of the folded terms in a folded text.
std::vector<std::pair<std::size_t, std::size_t>> findTerms(std::string_view foldedText,
                                                           const std::vector<std::string>& terms);

} // namespace engine
