#pragma once

#include "platform/Paths.h"
#include "platform/TextIndexStore.h"

#include <filesystem>
#include <functional>
#include <memory>

namespace platform {

// The text index of one root, an SQLite file with two FTS5 tables (see engine/TextQuery.h) in
// the user's data folder, never in the root: a root on a network share cannot be trusted with
// SQLite's locks. Written ahead (WAL): a process killed mid-write loses at most the picture it
// was writing. An index that cannot be read, or one a newer version wrote, is renamed aside
// ("….corrupt-<time>", "….newer-<time>") and begun anew, with a notice (takeNotice()).
class SqliteTextIndex final : public TextIndexStore
{
public:
    // Whether the picture at a relative path is still there. By default its file under the root.
    using Presence = std::function<bool(const std::string& relativePath)>;

    explicit SqliteTextIndex(std::filesystem::path root,
                             std::filesystem::path dataFolder = userDataDir(),
                             Presence present = {});
    ~SqliteTextIndex() override;
    SqliteTextIndex(const SqliteTextIndex&) = delete;
    SqliteTextIndex& operator=(const SqliteTextIndex&) = delete;

    // The index file for a root: a readable tail of the root's name and a hash of its whole
    // absolute path, so two roots named alike keep apart.
    static std::filesystem::path fileFor(const std::filesystem::path& root,
                                         const std::filesystem::path& dataFolder);
    const std::filesystem::path& file() const;

    bool ready() const override;
    std::string error() const override;
    std::string takeNotice() override;

    bool contains(const std::string& relativePath) override;
    bool put(const IndexedPicture& picture, const std::vector<RecognizedWord>& words) override;
    std::optional<std::vector<RecognizedWord>> wordsOf(std::uint64_t fingerprint) override;
    std::optional<std::vector<RecognizedWord>> wordsOf(const std::string& relativePath) override;
    void remove(const std::vector<std::string>& relativePaths) override;
    void forgetMissing(const std::vector<std::string>& days) override;
    std::int64_t pictureCount() override;

    // Newest first. A hit whose picture is no longer there (Presence) is left out and its rows
    // dropped, so a picture deleted outside the program stops being found.
    std::vector<SearchHit> search(const std::string& typed, int limit) override;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

} // namespace platform
