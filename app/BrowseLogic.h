#pragma once

#include "BackgroundQueue.h"
#include "BrowseView.h"
#include "OffThread.h"
#include "PictureLoader.h"
#include "TextIndexer.h"

#include "engine/DateTime.h"
#include "engine/DayPictures.h"
#include "platform/DesktopOpener.h"
#include "platform/TextIndexStore.h"
#include "platform/UiDispatcher.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Clock;
}

namespace app {

struct BrowseServices
{
    platform::UiDispatcher& dispatcher;
    platform::DesktopOpener& opener;
    engine::Clock& clock;
    // The root folder the day folders are under, as the main window has it now.
    std::function<std::filesystem::path()> root;
    // Opens the text index of a root for searching, on a thread of the logic's; null where
    // that root's pictures were never indexed. Unset: the program keeps no index.
    std::function<std::unique_ptr<platform::TextIndexStore>(const std::filesystem::path& root)>
        openIndex = {};
};

// The browsing window's behaviour: the day folders under the root, one day's pictures by their
// names, the shown picture with a strip around it, the timeline, and the actions on a picture
// and on a range of the day. The disk is only read off the window's thread: listing days and a
// day's names on one lane, decoding on another, where the newest request wins.
class BrowseLogic
{
public:
    BrowseLogic(BrowseView& view, BrowseServices services);
    ~BrowseLogic();
    BrowseLogic(const BrowseLogic&) = delete;
    BrowseLogic& operator=(const BrowseLogic&) = delete;

    // The window was shown (again): the days are listed anew and today's, or the newest,
    // day is shown at its last picture. Shown again, it stays on the day and picture it had.
    void open();
    void dayChosen(int row);
    // The window was closed (hidden): the decoded pictures are let go; the day and the
    // picture shown stay for the next open.
    void closed();

    // Moving through the day.
    void step(int pictures);  // wheel, ← / → (held: plays)
    void stepHour(int hours); // PgUp / PgDn
    void first();             // Home
    void last();              // End
    // A typed time ("14:05", "1405"): the nearest picture. False when it is no time.
    bool jumpTo(const std::string& typed);
    // A click or drag on the timeline, at a second of the day. With `select`, the range from
    // where the press was to here is picked instead.
    void timelinePressed(int second, bool select);
    void timelineDragged(int second, bool select);
    void thumbnailClicked(int slot);
    // The picture's room changed size: pictures are decoded again for it.
    void resized();

    // Actions on the shown picture and on the picked range.
    void openInViewer();
    void showInFolder();
    void copyToClipboard();
    void deleteSelection();
    void clearSelection();

    // The words typed in the search box: the moments whose pictures show them, newest first.
    // Empty words clear the list.
    void search(const std::string& typed);
    // A found moment was clicked: its day and picture are shown, the words outlined on it.
    void foundChosen(int row);
    // What the indexer says (how far behind, or what failed): under the search's own words.
    void indexStateChanged(const TextIndexState& state);

    // A picture this program has just written (from any thread): today's timeline takes it.
    void pictureWritten(const std::filesystem::path& file);

    // Tests: waits for the work handed off so far; what it hands back is posted, not run.
    void waitForBackground();

    const engine::DayPictures& day() const { return m_day; }
    std::optional<std::size_t> current() const { return m_current; }
    const std::string& dayName() const { return m_dayName; }

private:
    void listDays(const std::string& keepDay);
    void countDays(std::vector<std::string> names);
    // Lists the day and shows `at` (or the nearest to its time), else its last picture.
    void showDay(const std::string& name, std::optional<engine::DayPicture> at = {});
    void showIndex(std::size_t index);
    void showEmpty(const std::string& status);
    void refreshTimeline();
    void refreshThumbnails();
    void requestPictures();
    void pictureDecoded(const PictureLoader::Request& request,
                        const PictureLoader::Picture& picture);
    void checkDayStillThere();
    void dayGone(const std::string& name);
    void updateSelectionStatus();
    void showDays();
    void showFound();
    void saySearch(const std::string& text);
    void refreshOutlines();
    // After a deletion from the day: the index forgets the pictures gone.
    void forgetDeleted(const std::string& day);
    std::filesystem::path dayFolder() const;
    std::filesystem::path fileAt(std::size_t index) const;
    std::string timeAt(int second) const;

    BrowseView& m_view;
    BrowseServices m_services;
    OffThread m_offThread;
    // Listing a day's names, and what else the window asks of the disk, in turn.
    std::unique_ptr<BackgroundQueue> m_lister;
    // Counting the pictures of every day, which may take long on a large root.
    std::unique_ptr<BackgroundQueue> m_counter;
    PictureLoader m_loader;
    StoppableJob m_deleter;
    // Searching, on a lane of its own where the newest search wins; the index stays open on it.
    struct SearchLane;
    std::shared_ptr<SearchLane> m_searchLane;
    std::unique_ptr<BackgroundQueue> m_searcher;
    PictureLoader m_foundLoader;
    // The words of the search shown, trimmed; empty when none.
    std::string m_searchWords;
    // What the search and the indexer last said.
    std::string m_searchSaid;
    std::string m_indexSaid;

    std::filesystem::path m_root;
    std::vector<BrowseDay> m_days;
    std::string m_dayName;
    engine::DayPictures m_day;
    std::optional<std::size_t> m_current;
    // What the view was last given to draw, held so the pointers it got stay valid.
    PictureLoader::Picture m_shown;
    std::vector<PictureLoader::Picture> m_thumbs;
    // +1 forward, -1 back: where pictures are decoded ahead.
    int m_direction = 1;
    // Day listings asked for; an answer to an older one is dropped.
    unsigned m_dayRequest = 0;
    int m_pressSecond = -1;
    int m_selectionFrom = -1;
    int m_selectionTo = -1;
    // Said once the day is listed again, instead of its count (what a deletion did).
    std::string m_afterListing;
    std::vector<platform::SearchHit> m_found;
    std::vector<PictureLoader::Picture> m_foundThumbs;
    int m_foundShown = -1;
    unsigned m_searchRequest = 0;
    // The picture whose found words are outlined, and where they are in its full size.
    std::filesystem::path m_outlined;
    std::vector<platform::RecognizedRect> m_outlineBoxes;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace app
