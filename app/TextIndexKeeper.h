#pragma once

#include "BackgroundQueue.h"
#include "OffThread.h"
#include "TextIndexer.h"

#include "platform/TextIndexStore.h"
#include "platform/TextRecognizer.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace app {

// What the program gives the text index: how to open a root's index and how to make a
// recognizer. Either empty: the program keeps no index.
struct TextIndexServices
{
    std::function<std::unique_ptr<platform::TextIndexStore>(const std::filesystem::path& root)>
        makeStore;
    std::function<std::unique_ptr<platform::TextRecognizer>()> makeRecognizer;
    // For a search: null where the root was never indexed, so that none is made for it.
    std::function<std::unique_ptr<platform::TextIndexStore>(const std::filesystem::path& root)>
        openForSearch;
    // Run first on the indexer's thread; unset: the lowest priority (tests keep theirs).
    std::function<void()> lowerPriority = {};

    bool available() const { return makeStore && makeRecognizer; }
};

// Keeps an indexer running on the root the pictures go to while the text index is on, for the
// window logic: the pictures written are handed to it, a change of root starts one for the new
// root with the next picture, and one that is let go ends off the window's thread (reading a
// whole screen may take a moment to stop).
class TextIndexKeeper
{
public:
    TextIndexKeeper(const OffThread& offThread,
                    TextIndexServices services,
                    TextIndexer::Report report);
    ~TextIndexKeeper();
    TextIndexKeeper(const TextIndexKeeper&) = delete;
    TextIndexKeeper& operator=(const TextIndexKeeper&) = delete;

    bool available() const { return m_services.available(); }
    bool on() const { return m_on; }
    // The box and the root, as they stand; turned on, the indexer starts at once.
    void set(bool on, const std::filesystem::path& root);
    // A picture this program wrote; left alone while off or outside the root's day folders.
    void pictureWritten(const std::filesystem::path& file);
    // The pictures already on disk, newest first, after the new ones.
    void indexExisting();
    // Pictures were deleted from these day folders: the index of their root, where one was ever
    // made, forgets those no longer there — whether the box is on or not, so that the words of
    // a deleted picture are not kept behind.
    void picturesDeleted(const std::vector<std::filesystem::path>& dayFolders);
    // The window closes: the indexer is asked to stop, not waited for.
    void requestStop();

private:
    TextIndexer& running();
    void retire();

    const OffThread& m_offThread;
    TextIndexServices m_services;
    TextIndexer::Report m_report;
    bool m_on = false;
    std::filesystem::path m_root;
    std::unique_ptr<TextIndexer> m_indexer;
    std::filesystem::path m_indexerRoot;
    // Where indexers that were let go end, and deleted pictures are forgotten.
    std::unique_ptr<BackgroundQueue> m_retired;
};

// What the index calls a picture file: its path under the root and the time of its name;
// nothing for a file that is no picture in a day folder of the root.
std::optional<platform::IndexedPicture> indexedPictureOf(const std::filesystem::path& root,
                                                         const std::filesystem::path& file);

} // namespace app
