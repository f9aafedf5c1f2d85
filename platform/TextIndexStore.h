#pragma once

#include "TextRecognizer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// A picture as the index knows it: its path relative to the root ("2026-12-14/09：30：00.jpg"),
// the day and the time it is named after, and the fingerprint of the frame it was made from
// (pictures of equal frames share their words).
struct IndexedPicture
{
    std::string relativePath; // UTF-8, '/' separated
    std::string day;          // "2026-12-14"
    int secondOfDay = 0;      // from the name, 0..86399
    std::uint64_t fingerprint = 0;
};

struct SearchHit
{
    IndexedPicture picture;
    std::string snippet;                    // the matched line, UTF-8
    std::vector<RecognizedRect> matchBoxes; // the matched words' boxes, to outline
};

// The words of one root's pictures, kept in the user's data folder. Used from one thread at a
// time (the indexer's, or a search's); a second instance on the same file is allowed.
class TextIndexStore
{
public:
    virtual ~TextIndexStore() = default;
    // False, with error() in words, where the index could not be opened or made.
    virtual bool ready() const = 0;
    virtual std::string error() const = 0;
    // Something the user should read once, in words, though the index works (an unreadable
    // index was set aside and a new one begun); empty when there is none. Cleared by reading.
    virtual std::string takeNotice() { return {}; }

    virtual bool contains(const std::string& relativePath) = 0;
    // Replaces whatever the index held for the picture.
    virtual bool put(const IndexedPicture& picture, const std::vector<RecognizedWord>& words) = 0;
    // The words last stored for a picture made from a frame with this fingerprint, to reuse
    // without recognizing again; nothing when none is stored.
    virtual std::optional<std::vector<RecognizedWord>> wordsOf(std::uint64_t fingerprint) = 0;
    virtual std::optional<std::vector<RecognizedWord>> wordsOf(const std::string& relativePath) = 0;
    virtual void remove(const std::vector<std::string>& relativePaths) = 0;
    // Pictures were deleted from these day folders ("2026-12-14"): the rows of those no longer
    // on disk go, so their words cannot be found any more.
    virtual void forgetMissing(const std::vector<std::string>& days) = 0;
    virtual std::int64_t pictureCount() = 0;

    // Newest first, at most `limit`. A picture no longer on disk is no hit: the store looks.
    virtual std::vector<SearchHit> search(const std::string& typed, int limit) = 0;
};

} // namespace platform
