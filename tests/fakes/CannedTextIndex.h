/*
 * A TextIndexStore double whose whole state lives in a Shared block that the test holds through a
 * shared_ptr. The test fills in hits or error beforehand, and afterwards reads what the code under
 * test searched for, stored, removed and forgot. Searches return the canned hits whatever was
 * typed. put() only records the path, contains() looks through those paths, both wordsOf()
 * overloads return no words, and pictureCount() returns 0.
 */
#pragma once

#include "platform/TextIndexStore.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace fakes {

// An index that answers every search with the hits it was given, and keeps what was removed.
class CannedTextIndex : public platform::TextIndexStore
{
public:
    // Outlives the fake, so the test can still read the logs after the code under test has
    // destroyed its index.
    struct Shared
    {
        std::vector<platform::SearchHit> hits;
        std::vector<std::string> searched;
        std::vector<std::string> removed;
        std::vector<std::string> forgotten; // the days asked to forget their missing pictures
        std::vector<std::string> stored;    // the pictures put, in order
        // Any non-empty text makes ready() false and is returned by error().
        std::string error;
        int opened = 0;
    };
    explicit CannedTextIndex(std::shared_ptr<Shared> shared)
        : m_shared(std::move(shared))
    {}
    bool ready() const override { return m_shared->error.empty(); }
    std::string error() const override { return m_shared->error; }
    // A linear look through the put paths, so a path put twice is still found.
    bool contains(const std::string& path) override
    {
        return std::find(m_shared->stored.begin(), m_shared->stored.end(), path) !=
               m_shared->stored.end();
    }
    // The recognized words are dropped, and a put never fails.
    bool put(const platform::IndexedPicture& picture,
             const std::vector<platform::RecognizedWord>&) override
    {
        m_shared->stored.push_back(picture.relativePath);
        return true;
    }
    std::optional<std::vector<platform::RecognizedWord>> wordsOf(std::uint64_t) override
    {
        return std::nullopt;
    }
    std::optional<std::vector<platform::RecognizedWord>> wordsOf(const std::string&) override
    {
        return std::nullopt;
    }
    void remove(const std::vector<std::string>& paths) override
    {
        m_shared->removed.insert(m_shared->removed.end(), paths.begin(), paths.end());
    }
    void forgetMissing(const std::vector<std::string>& days) override
    {
        m_shared->forgotten.insert(m_shared->forgotten.end(), days.begin(), days.end());
    }
    std::int64_t pictureCount() override { return 0; }
    // The limit is ignored: every call gets the full list of canned hits, and the typed text is
    // logged first.
    std::vector<platform::SearchHit> search(const std::string& typed, int) override
    {
        m_shared->searched.push_back(typed);
        return m_shared->hits;
    }

private:
    std::shared_ptr<Shared> m_shared;
};

} // namespace fakes
