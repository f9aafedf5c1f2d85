/*
 * Drives the browse view over the day folders under a root. It lists the days and their picture
 * counts, lists the chosen day, moves through its pictures and timeline, searches a words index,
 * deletes a time range and follows pictures written live. Disk and index work runs through
 * m_offThread on BackgroundQueues and the loaders. Each reply checks a weak copy of m_alive, and
 * day and search replies also check a request number, so late or superseded results are dropped.
 * showDay replaces m_day and m_current, and showIndex moves within them. m_shown, m_thumbs and
 * m_foundThumbs keep alive the pictures the view points at.
 */
#include "BrowseLogic.h"

#include "DayFolders.h"
#include "FolderTools.h"
#include "Texts.h"

#include "engine/DateTimeFormat.h"
#include "engine/PicturePath.h"
#include "engine/Retention.h"
#include "engine/Utf8Path.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace app {
namespace {

// Pictures decoded ahead in the direction of travel, at the view's size.
constexpr int DecodeAhead = 4;
// The newest moments a search lists, and how many of them get a thumbnail.
constexpr int FoundLimit = 200;
constexpr std::size_t FoundThumbnails = 40;
// Found moments' thumbnails are small: a few MiB hold all of them.
constexpr std::size_t FoundCacheBytes = std::size_t{ 8 } << 20;

// This is what the search lane hands back. indexed stays false when no index could be opened,
// problem holds the index's error when it is not ready, and hits holds only the results still on
// disk.
struct SearchAnswer
{
    bool indexed = false;
    std::string problem;
    std::vector<platform::SearchHit> hits;
};

// Strips spaces, tabs and line breaks at both ends, so "  red car\n" becomes "red car"; input made
// only of such characters gives an empty string.
std::string trimmedWords(const std::string& typed)
{
    const auto first = typed.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    return typed.substr(first, typed.find_last_not_of(" \t\r\n") - first + 1);
}

// The day folders under the root, newest first; a day folder is any real "yyyy-MM-dd" folder.
std::vector<std::string> listDayNames(const fs::path& root)
{
    std::vector<std::string> names;
    for (const fs::path& folder : dayFoldersUnder(root)) {
        names.push_back(engine::utf8Text(folder.filename()));
    }
    // A descending string order is a descending date order here because every name has the
    // fixed-width, zero-padded yyyy-MM-dd form.
    std::sort(names.begin(), names.end(), std::greater<>());
    return names;
}

// there is false only when the folder could not be opened. Callers test it to tell a day folder
// that is gone from one that is empty.
struct DayListing
{
    bool there = false;
    std::vector<std::string> names;
};

// The names in a day folder; nothing is opened or stat-ed, so a day of 86,400 pictures lists
// in a fraction of a second.
DayListing listNames(const fs::path& folder)
{
    DayListing listing;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) {
        return listing;
    }
    listing.there = true;
    // A failing step ends the walk with the names gathered so far, and the listing still reports
    // the folder as there.
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        listing.names.push_back(engine::utf8Text(it->path().filename()));
    }
    return listing;
}

} // namespace

// The index as the search lane keeps it open: reopened only when the root changes.
struct BrowseLogic::SearchLane
{
    // Every use of the lane runs on m_searcher's single thread, through search and forgetDeleted,
    // so these fields are never touched from two threads at once.
    fs::path root;
    bool opened = false;
    std::unique_ptr<platform::TextIndexStore> store;

    using Open = decltype(BrowseServices::openIndex);

    // The root's index, opened on the first use after a change of root; null where none.
    platform::TextIndexStore* reach(const Open& open, const fs::path& at)
    {
        // opened is set even when open returns null, so a root without an index is not tried again
        // until the root changes. The old store is released before the new one is opened.
        if (!opened || at != root) {
            store.reset();
            store = open(at);
            root = at;
            opened = true;
        }
        return store.get();
    }

    // Pictures of the day were deleted: their words go from the index at once.
    void forgetMissing(const Open& open, const fs::path& at, const std::string& day)
    {
        // Does nothing while there is no index or it is not ready.
        if (platform::TextIndexStore* index = reach(open, at); index && index->ready()) {
            index->forgetMissing({ day });
        }
    }

    SearchAnswer search(const Open& open, const fs::path& at, const std::string& words)
    {
        reach(open, at);
        SearchAnswer answer;
        if (!store) {
            return answer;
        }
        answer.indexed = true;
        // A store that exists but is not ready still counts as indexed, so the reply shows its
        // error rather than the search-off text.
        if (!store->ready()) {
            answer.problem = store->error();
            return answer;
        }
        // A picture deleted behind the program's back is not offered, and its rows go.
        std::vector<std::string> missing;
        for (platform::SearchHit& hit : store->search(words, FoundLimit)) {
            std::error_code ec;
            if (fs::is_regular_file(root / engine::utf8Path(hit.picture.relativePath), ec)) {
                answer.hits.push_back(std::move(hit));
            } else if (!ec || ec == std::errc::no_such_file_or_directory) {
                missing.push_back(hit.picture.relativePath);
            }
        }
        if (!missing.empty()) {
            store->remove(missing);
        }
        return answer;
    }
};

BrowseLogic::BrowseLogic(BrowseView& view, BrowseServices services)
    : m_view(view)
    , m_services(std::move(services))
    , m_offThread(m_services.dispatcher)
    , m_lister(std::make_unique<BackgroundQueue>())
    , m_counter(std::make_unique<BackgroundQueue>())
    , m_loader(m_offThread)
    , m_deleter(m_offThread)
    , m_searchLane(std::make_shared<SearchLane>())
    , m_searcher(std::make_unique<BackgroundQueue>())
    , m_foundLoader(m_offThread, FoundCacheBytes)
{}

BrowseLogic::~BrowseLogic()
{
    // m_deleter is stopped before the queues go. Each reset then runs that queue's remaining jobs
    // and joins its thread here in the body, while every member is still alive.
    m_deleter.stop();
    m_searcher.reset();
    m_lister.reset();
    m_counter.reset();
}

// ---- days ----------------------------------------------------------------------------------

void BrowseLogic::open()
{
    // The root is read once per open, and every later listing and path uses this copy; passing
    // m_dayName keeps the current day if it is still listed.
    m_root = m_services.root();
    listDays(m_dayName);
}

void BrowseLogic::closed()
{
    // The view lets go of what it was given before it goes.
    m_view.showPicture(nullptr, {});
    m_view.setOutlines({});
    m_view.setThumbnails({});
    m_shown.reset();
    m_thumbs.clear();
    m_loader.clear();
    m_foundThumbs.clear();
    showFound();
    m_foundLoader.clear();
}

void BrowseLogic::listDays(const std::string& keepDay)
{
    // Formatted in the same form as the folder names, so it can be matched against them.
    const std::string today =
        engine::formatDateTime("yyyy-MM-dd", m_services.clock.now(), engine::FormatSettings{});
    // Runs on m_lister, the same FIFO queue as showDay's listings, so the jobs run in the order
    // they were asked for.
    m_offThread.run(
        *m_lister,
        [root = m_root] { return listDayNames(root); },
        [this, alive = std::weak_ptr<int>(m_alive), keepDay, today](
            const std::vector<std::string>& names) {
            // The weak copy of m_alive has expired once this object is gone, and the reply is then
            // dropped.
            if (alive.expired()) {
                return;
            }
            m_days.clear();
            for (const std::string& name : names) {
                m_days.push_back({ name, std::nullopt });
            }
            // With no days, the day name is cleared so that showDays selects no row.
            if (m_days.empty()) {
                m_dayName.clear();
                showDays();
                showEmpty(noDaysText());
                return;
            }
            // The day shown before, else today's, else the newest.
            std::string pick = m_days.front().name;
            // keepDay is tried before today, and an empty name never matches. With keepDay empty
            // and today listed, today is picked; with neither listed, the first, newest name
            // stays.
            for (const std::string& wanted : { keepDay, today }) {
                if (std::any_of(m_days.begin(), m_days.end(), [&](const BrowseDay& day) {
                        return !wanted.empty() && day.name == wanted;
                    })) {
                    pick = wanted;
                    break;
                }
            }
            // When the same, already listed day is picked again, its current picture goes to
            // showDay, so the view stays on it or on the nearest time if it is gone.
            const bool sameDay = pick == m_dayName && !m_day.empty();
            m_dayName = pick;
            showDays();
            countDays(names);
            if (sameDay && m_current) {
                showDay(pick, m_day[*m_current]);
            } else {
                showDay(pick);
            }
        });
}

void BrowseLogic::countDays(std::vector<std::string> names)
{
    // Each day gets its own counting job on m_counter, so counts arrive one at a time and the day
    // list is redrawn after each.
    for (const std::string& name : names) {
        m_offThread.run(
            *m_counter,
            [folder = m_root / engine::utf8Path(name)] {
                // Only names accepted by isPictureFileName are counted, and a folder that cannot
                // be opened counts 0.
                std::size_t count = 0;
                for (const std::string& file : listNames(folder).names) {
                    if (engine::isPictureFileName(file)) {
                        ++count;
                    }
                }
                return count;
            },
            [this, alive = std::weak_ptr<int>(m_alive), name](std::size_t count) {
                if (alive.expired()) {
                    return;
                }
                for (BrowseDay& day : m_days) {
                    if (day.name == name) {
                        // The day on show knows its own count better: it grows live.
                        day.pictures = name == m_dayName ? m_day.size() : count;
                    }
                }
                showDays();
            });
    }
}

void BrowseLogic::showDays()
{
    // Stays -1, meaning no row is selected, when m_dayName is empty or not listed.
    int selected = -1;
    for (std::size_t i = 0; i < m_days.size(); ++i) {
        if (m_days[i].name == m_dayName) {
            selected = static_cast<int>(i);
        }
    }
    m_view.setDays(m_days, selected);
}

void BrowseLogic::dayChosen(int row)
{
    // Rows outside the list, including -1, are ignored.
    if (row < 0 || static_cast<std::size_t>(row) >= m_days.size()) {
        return;
    }
    m_dayName = m_days[static_cast<std::size_t>(row)].name;
    // The selection is in seconds of the old day, so it is dropped.
    m_selectionFrom = m_selectionTo = -1;
    showDays();
    showDay(m_dayName);
}

void BrowseLogic::showDay(const std::string& name, std::optional<engine::DayPicture> at)
{
    // Each call bumps m_dayRequest, and only the reply carrying the latest number is applied.
    // Choosing day A and then day B therefore ends on B.
    const unsigned request = ++m_dayRequest;
    m_offThread.run(
        *m_lister,
        [folder = m_root / engine::utf8Path(name)] {
            // Only names are read, and DayPictures is built from them inside the job.
            DayListing listing = listNames(folder);
            return std::make_shared<std::pair<bool, engine::DayPictures>>(
                listing.there, engine::DayPictures(listing.names));
        },
        [this, alive = std::weak_ptr<int>(m_alive), request, name, at](
            const std::shared_ptr<std::pair<bool, engine::DayPictures>>& listed) {
            // A newer choice of day wins.
            if (alive.expired() || request != m_dayRequest) {
                return;
            }
            // A folder that cannot be opened is treated as a day that is gone.
            if (!listed->first) {
                dayGone(name);
                return;
            }
            m_dayName = name;
            m_day = std::move(listed->second);
            // m_current is cleared first, so the next showIndex neither compares against an index
            // of the old day nor changes m_direction.
            m_current.reset();
            for (BrowseDay& day : m_days) {
                if (day.name == name) {
                    day.pictures = m_day.size();
                }
            }
            showDays();
            if (m_day.empty()) {
                showEmpty(emptyDayText());
                return;
            }
            // A message left in m_afterListing is shown once instead of the count, then emptied.
            m_view.setStatus(m_afterListing.empty() ? dayPicturesText(m_day.size())
                                                    : std::exchange(m_afterListing, {}));
            if (!at) {
                // Without a picture to return to, the day's last picture is shown.
                showIndex(m_day.size() - 1);
                return;
            }
            // The same picture when it is still there, else the nearest to its time.
            const auto& pictures = m_day.pictures();
            const auto same = std::find_if(pictures.begin(), pictures.end(), [&](const auto& p) {
                return p.name == at->name;
            });
            // When the picture was deleted in the meantime its name is not found, so
            // nearest(at->second) picks the closest time; if nearest gives nothing, index 0 is
            // used.
            showIndex(same != pictures.end() ? static_cast<std::size_t>(same - pictures.begin())
                                             : m_day.nearest(at->second).value_or(0));
        });
}

void BrowseLogic::showEmpty(const std::string& status)
{
    // Clears the day and every drawn part, so nothing from the previous day stays on screen, then
    // shows the given status.
    m_day = {};
    m_current.reset();
    m_shown.reset();
    m_thumbs.clear();
    m_view.setCaption({});
    m_view.showPicture(nullptr, {});
    refreshOutlines();
    m_view.setThumbnails({});
    m_view.setActions(false, false);
    refreshTimeline();
    m_view.setStatus(status);
}

void BrowseLogic::dayGone(const std::string& name)
{
    const auto gone = std::find_if(
        m_days.begin(), m_days.end(), [&](const BrowseDay& day) { return day.name == name; });
    // row stays 0 when the name was already off the list, and the first, newest day is then shown.
    std::size_t row = 0;
    if (gone != m_days.end()) {
        row = static_cast<std::size_t>(gone - m_days.begin());
        m_days.erase(gone);
    }
    const std::string said = dayGoneText(name);
    if (m_days.empty()) {
        m_dayName.clear();
        showDays();
        showEmpty(said);
        return;
    }
    // On to the next older day, or the newest when it was the oldest.
    m_dayName = m_days[std::min(row, m_days.size() - 1)].name;
    m_selectionFrom = m_selectionTo = -1;
    showDays();
    m_view.setStatus(said);
    // Kept so that showDay's reply shows this message instead of the picture count.
    m_afterListing = said;
    showDay(m_dayName);
}

void BrowseLogic::checkDayStillThere()
{
    m_offThread.run(
        *m_lister,
        [folder = dayFolder()] {
            std::error_code ec;
            // An error counts as not there, and the reply acts only if the same day is still
            // shown.
            return fs::is_directory(folder, ec);
        },
        [this, alive = std::weak_ptr<int>(m_alive), name = m_dayName](bool there) {
            if (!alive.expired() && !there && name == m_dayName) {
                dayGone(name);
            }
        });
}

// ---- moving through the day ----------------------------------------------------------------

void BrowseLogic::showIndex(std::size_t index)
{
    if (m_day.empty()) {
        return;
    }
    // An index past the end goes to the last picture.
    index = std::min(index, m_day.size() - 1);
    // m_direction changes only when the index actually moves. A first show or the same index keeps
    // the earlier direction, which sets the order of the strip and decode-ahead requests.
    if (m_current) {
        if (index > *m_current) {
            m_direction = 1;
        } else if (index < *m_current) {
            m_direction = -1;
        }
    }
    m_current = index;
    const engine::DayPicture& picture = m_day[index];
    m_view.setCaption(m_dayName + " " + engine::pictureTimeText(picture));
    m_view.setActions(true, m_selectionFrom >= 0);
    refreshTimeline();
    requestPictures();
}

void BrowseLogic::step(int pictures)
{
    if (!m_current || m_day.empty()) {
        return;
    }
    // Signed arithmetic keeps a backward step from wrapping: at index 2, step(-5) gives -3, which
    // is clamped to 0.
    const long long target = static_cast<long long>(*m_current) + pictures;
    const long long last = static_cast<long long>(m_day.size()) - 1;
    const auto index = static_cast<std::size_t>(std::clamp(target, 0LL, last));
    if (index != *m_current) {
        showIndex(index);
    }
}

void BrowseLogic::stepHour(int hours)
{
    if (!m_current) {
        return;
    }
    // Clamped to the day's seconds. At 84600, one hour on gives 88200, which is clamped to 86399,
    // and the picture nearest to that is shown.
    const int second = std::clamp(m_day[*m_current].second + hours * 3600, 0, 86399);
    if (const auto index = m_day.nearest(second)) {
        showIndex(*index);
    }
}

void BrowseLogic::first()
{
    if (!m_day.empty()) {
        showIndex(0);
    }
}

void BrowseLogic::last()
{
    if (!m_day.empty()) {
        showIndex(m_day.size() - 1);
    }
}

bool BrowseLogic::jumpTo(const std::string& typed)
{
    // Returns false only when the text is not a time; a valid time on an empty day is accepted
    // without moving.
    const auto second = engine::parseTypedTime(typed);
    if (!second) {
        m_view.setStatus(notATimeText(typed));
        return false;
    }
    if (const auto index = m_day.nearest(*second)) {
        showIndex(*index);
    }
    return true;
}

void BrowseLogic::timelinePressed(int second, bool select)
{
    // A press with select anchors a new selection at the pressed second. A plain press drops the
    // anchor and moves to the nearest picture unless that picture is already shown.
    second = std::clamp(second, 0, 86399);
    if (select) {
        m_pressSecond = second;
        m_selectionFrom = m_selectionTo = second;
        updateSelectionStatus();
        return;
    }
    m_pressSecond = -1;
    if (const auto index = m_day.nearest(second)) {
        if (!m_current || *index != *m_current) {
            showIndex(*index);
        }
    }
}

void BrowseLogic::timelineDragged(int second, bool select)
{
    second = std::clamp(second, 0, 86399);
    // With select and an anchor, the selection spans the anchor and the pointer in either order;
    // otherwise the drag acts as a plain press.
    if (select && m_pressSecond >= 0) {
        m_selectionFrom = std::min(m_pressSecond, second);
        m_selectionTo = std::max(m_pressSecond, second);
        updateSelectionStatus();
        return;
    }
    timelinePressed(second, false);
}

void BrowseLogic::thumbnailClicked(int slot)
{
    if (!m_current) {
        return;
    }
    // The middle slot is the current picture. With a strip of 7, slot 0 steps -3 and slot 6 steps
    // +3.
    step(slot - BrowseThumbnailCount / 2);
}

void BrowseLogic::resized()
{
    // The boxes the pictures are decoded for may have changed, so the pictures are asked for
    // again.
    if (m_current) {
        requestPictures();
    }
}

// ---- what is drawn -------------------------------------------------------------------------

void BrowseLogic::refreshTimeline()
{
    BrowseTimeline timeline;
    timeline.perMinute = m_day.perMinute();
    // -1 marks that there is no cursor.
    timeline.cursor = m_current ? m_day[*m_current].second : -1;
    timeline.selectionFrom = m_selectionFrom;
    timeline.selectionTo = m_selectionTo;
    m_view.setTimeline(timeline);
}

void BrowseLogic::requestPictures()
{
    if (!m_current) {
        return;
    }
    const PixelBox box = m_view.pictureBox();
    const PixelBox thumbBox = m_view.thumbnailBox();
    const PictureLoader::Request shown{ fileAt(*m_current), box };
    std::vector<PictureLoader::Request> requests;
    // A file the loader already failed on is not asked for again; the unreadable text is shown
    // instead.
    if (m_loader.unreadable(shown.file)) {
        m_shown.reset();
        m_view.showPicture(nullptr, unreadablePictureText());
        refreshOutlines();
    } else if (auto cached = m_loader.cached(shown)) {
        m_shown = std::move(cached);
        m_view.showPicture(m_shown.get(), {});
        refreshOutlines();
    } else {
        // Until it is decoded, the picture before stays on screen.
        requests.push_back(shown);
    }
    // The strip, nearest to the shown picture first.
    const auto count = static_cast<long long>(m_day.size());
    const auto at = static_cast<long long>(*m_current);
    // Walks outward from the current picture, on the travel side first. With m_direction 1 at
    // index 10, the order is 10, 11, 9, 12, 8, skipping indexes outside the day; distance 0 is
    // added once.
    for (int distance = 0; distance <= BrowseThumbnailCount / 2; ++distance) {
        for (const int sign : { m_direction, -m_direction }) {
            const long long index = at + sign * distance;
            if (index >= 0 && index < count && (distance > 0 || sign == m_direction)) {
                requests.push_back({ fileAt(static_cast<std::size_t>(index)), thumbBox });
            }
        }
    }
    // Ahead in the direction of travel, for a drag or a held key.
    for (int ahead = 1; ahead <= DecodeAhead; ++ahead) {
        // At index 10 going back, this asks for 9, 8, 7 and 6 at the view's full size.
        const long long index = at + m_direction * ahead;
        if (index >= 0 && index < count) {
            requests.push_back({ fileAt(static_cast<std::size_t>(index)), box });
        }
    }
    // The strip is drawn now from what is already cached; pictureDecoded redraws it as thumbnails
    // arrive.
    refreshThumbnails();
    m_loader.load(std::move(requests),
                  [this](const PictureLoader::Request& request, const PictureLoader::Picture& p) {
                      pictureDecoded(request, p);
                  });
}

void BrowseLogic::pictureDecoded(const PictureLoader::Request& request,
                                 const PictureLoader::Picture& picture)
{
    if (!m_current) {
        return;
    }
    const PixelBox box = m_view.pictureBox();
    // Only a decode of the current file at the view's present size replaces the shown picture. A
    // decode-ahead, or one made for an older size, is not shown.
    const bool shownOne = request.file == fileAt(*m_current) && request.box.width == box.width &&
                          request.box.height == box.height;
    if (shownOne) {
        m_shown = picture;
        m_view.showPicture(picture.get(), picture ? std::string() : unreadablePictureText());
        refreshOutlines();
        if (!picture) {
            // A picture that cannot be read may be one of a day folder that went away.
            checkDayStillThere();
        }
        return;
    }
    const PixelBox thumbBox = m_view.thumbnailBox();
    // Only a decode at thumbnail size redraws the strip.
    if (request.box.width == thumbBox.width && request.box.height == thumbBox.height) {
        refreshThumbnails();
    }
}

void BrowseLogic::refreshThumbnails()
{
    std::vector<BrowseThumbnail> thumbnails;
    std::vector<PictureLoader::Picture> held;
    if (m_current) {
        const PixelBox thumbBox = m_view.thumbnailBox();
        const long long at = static_cast<long long>(*m_current);
        for (int slot = 0; slot < BrowseThumbnailCount; ++slot) {
            // The middle slot maps to the current picture, so at index 0 the left half of the
            // strip stays empty.
            const long long index = at + slot - BrowseThumbnailCount / 2;
            BrowseThumbnail thumbnail;
            if (index >= 0 && index < static_cast<long long>(m_day.size())) {
                const auto i = static_cast<std::size_t>(index);
                thumbnail.time = engine::pictureTimeText(m_day[i]);
                thumbnail.current = i == *m_current;
                const fs::path file = fileAt(i);
                thumbnail.unreadable = m_loader.unreadable(file);
                if (auto picture = m_loader.cached({ file, thumbBox })) {
                    thumbnail.picture = picture.get();
                    held.push_back(std::move(picture));
                }
            }
            thumbnails.push_back(std::move(thumbnail));
        }
    }
    // m_thumbs owns the pictures whose raw pointers are handed to the view.
    m_thumbs = std::move(held);
    m_view.setThumbnails(thumbnails);
}

// ---- searching the pictures' words ---------------------------------------------------------

void BrowseLogic::search(const std::string& typed)
{
    const std::string words = trimmedWords(typed);
    m_searchWords = words;
    // A newer search number makes the replies to older searches be dropped.
    const unsigned request = ++m_searchRequest;
    // Old results and outlines are cleared before the new search is queued, so none of them stays
    // on screen while it runs.
    m_found.clear();
    m_foundThumbs.clear();
    m_foundShown = -1;
    m_outlined.clear();
    m_outlineBoxes.clear();
    refreshOutlines();
    showFound();
    if (words.empty()) {
        saySearch({});
        return;
    }
    if (!m_services.openIndex) {
        saySearch(searchOffText());
        return;
    }
    saySearch(searchingText());
    m_offThread.run(
        *m_searcher,
        [lane = m_searchLane, open = m_services.openIndex, root = m_root, words] {
            return std::make_shared<SearchAnswer>(lane->search(open, root, words));
        },
        [this, alive = std::weak_ptr<int>(m_alive), request, words](
            const std::shared_ptr<SearchAnswer>& answer) {
            // A newer search wins.
            if (alive.expired() || request != m_searchRequest) {
                return;
            }
            if (!answer->indexed) {
                saySearch(searchOffText());
                return;
            }
            if (!answer->problem.empty()) {
                saySearch(answer->problem);
                return;
            }
            m_found = std::move(answer->hits);
            // Reaching FoundLimit hits tells foundText that the list may have been cut short.
            saySearch(m_found.empty()
                          ? nothingFoundText(words)
                          : foundText(m_found.size(),
                                      m_found.size() >= static_cast<std::size_t>(FoundLimit)));
            showFound();
            std::vector<PictureLoader::Request> requests;
            const PixelBox thumbBox = m_view.thumbnailBox();
            // Thumbnails are asked for the first FoundThumbnails hits only, and each decoded one
            // rebuilds the whole found list.
            for (std::size_t i = 0; i < m_found.size() && i < FoundThumbnails; ++i) {
                requests.push_back(
                    { m_root / engine::utf8Path(m_found[i].picture.relativePath), thumbBox });
            }
            m_foundLoader.load(std::move(requests),
                               [this](const PictureLoader::Request&,
                                      const PictureLoader::Picture&) { showFound(); });
        });
}

void BrowseLogic::indexStateChanged(const TextIndexState& state)
{
    // An error takes the place of the index's normal text, and the last search text is shown again
    // next to it.
    m_indexSaid = state.error.empty() ? state.text : state.error;
    saySearch(m_searchSaid);
}

void BrowseLogic::saySearch(const std::string& text)
{
    m_searchSaid = text;
    // A search text and a different index line show as two lines. An empty text shows only the
    // index line, and identical texts show once.
    if (m_indexSaid.empty() || text == m_indexSaid) {
        m_view.setSearchStatus(text);
    } else {
        m_view.setSearchStatus(text.empty() ? m_indexSaid : text + "\n" + m_indexSaid);
    }
}

void BrowseLogic::showFound()
{
    std::vector<BrowseFound> found;
    std::vector<PictureLoader::Picture> held;
    const PixelBox thumbBox = m_view.thumbnailBox();
    for (const platform::SearchHit& hit : m_found) {
        BrowseFound moment;
        const std::string name =
            engine::utf8Text(engine::utf8Path(hit.picture.relativePath).filename());
        // A name that does not parse as a picture file gets number 1 for its time text.
        const auto parsed = engine::parsePictureFileName(name);
        moment.when =
            hit.picture.day + " " +
            engine::pictureTimeText({ hit.picture.secondOfDay, parsed ? parsed->number : 1, name });
        moment.snippet = hit.snippet;
        if (auto picture = m_foundLoader.cached(
                { m_root / engine::utf8Path(hit.picture.relativePath), thumbBox })) {
            moment.thumbnail = picture.get();
            held.push_back(std::move(picture));
        }
        found.push_back(std::move(moment));
    }
    m_foundThumbs = std::move(held);
    m_view.setFound(found, m_foundShown);
}

void BrowseLogic::foundChosen(int row)
{
    if (row < 0 || static_cast<std::size_t>(row) >= m_found.size()) {
        return;
    }
    const platform::SearchHit& hit = m_found[static_cast<std::size_t>(row)];
    m_foundShown = row;
    showFound();
    const fs::path file = m_root / engine::utf8Path(hit.picture.relativePath);
    // The file and its match boxes are remembered so that refreshOutlines outlines the words once
    // that file is shown.
    m_outlined = file;
    m_outlineBoxes = hit.matchBoxes;
    const std::string name = engine::utf8Text(file.filename());
    const engine::DayPicture at{ hit.picture.secondOfDay, 1, name };
    // A hit on the current day whose picture is already listed is shown in place. Otherwise its
    // day is listed, and showDay finds the picture by name or by nearest time.
    if (hit.picture.day == m_dayName) {
        const auto& pictures = m_day.pictures();
        const auto same = std::find_if(
            pictures.begin(), pictures.end(), [&](const auto& p) { return p.name == name; });
        if (same != pictures.end()) {
            showIndex(static_cast<std::size_t>(same - pictures.begin()));
            return;
        }
    }
    m_dayName = hit.picture.day;
    // The selection belongs to the old day and is dropped.
    m_selectionFrom = m_selectionTo = m_pressSecond = -1;
    showDays();
    showDay(m_dayName, at);
}

void BrowseLogic::refreshOutlines()
{
    std::vector<OutlineBox> boxes;
    // Outlines are drawn only when the shown picture is the outlined file and its source size is
    // known, which also keeps the scale below from dividing by zero.
    if (m_shown && m_current && !m_outlined.empty() && fileAt(*m_current) == m_outlined &&
        m_shown->sourceWidth > 0 && m_shown->sourceHeight > 0) {
        // The words' boxes are in the picture's own pixels; it is drawn fitted to the view.
        const double sx = static_cast<double>(m_shown->width) / m_shown->sourceWidth;
        const double sy = static_cast<double>(m_shown->height) / m_shown->sourceHeight;
        for (const platform::RecognizedRect& r : m_outlineBoxes) {
            const int left = static_cast<int>(std::floor(r.x * sx));
            const int top = static_cast<int>(std::floor(r.y * sy));
            const int right = static_cast<int>(std::ceil((r.x + r.width) * sx));
            const int bottom = static_cast<int>(std::ceil((r.y + r.height) * sy));
            boxes.push_back({ left, top, std::max(right - left, 1), std::max(bottom - top, 1) });
        }
    }
    m_view.setOutlines(boxes);
}

// ---- actions -------------------------------------------------------------------------------

void BrowseLogic::openInViewer()
{
    if (m_current) {
        m_services.opener.openFile(engine::utf8Text(fileAt(*m_current)));
    }
}

void BrowseLogic::showInFolder()
{
    if (m_current) {
        m_services.opener.showInFolder(engine::utf8Text(fileAt(*m_current)));
    }
}

void BrowseLogic::copyToClipboard()
{
    if (!m_current) {
        return;
    }
    // The full picture, decoded off the window's thread.
    m_offThread.run(
        *m_lister,
        [file = fileAt(*m_current)] {
            return std::make_shared<std::optional<engine::DecodedPicture>>(
                engine::decodePictureFile(file, 1 << 16, 1 << 16));
        },
        [this, alive = std::weak_ptr<int>(m_alive)](
            const std::shared_ptr<std::optional<engine::DecodedPicture>>& decoded) {
            if (alive.expired()) {
                return;
            }
            // An empty optional means the file could not be decoded.
            if (!*decoded) {
                m_view.setStatus(unreadablePictureText());
                return;
            }
            m_view.copyToClipboard(**decoded);
        });
}

void BrowseLogic::clearSelection()
{
    // The anchor is cleared too, so a later drag does not bring the selection back.
    m_selectionFrom = m_selectionTo = m_pressSecond = -1;
    m_view.setActions(m_current.has_value(), false);
    refreshTimeline();
    if (!m_day.empty()) {
        m_view.setStatus(dayPicturesText(m_day.size()));
    }
}

void BrowseLogic::updateSelectionStatus()
{
    m_view.setActions(m_current.has_value(), m_selectionFrom >= 0);
    refreshTimeline();
    // The status names the range and how many of the day's pictures fall inside it.
    m_view.setStatus(selectionText(timeAt(m_selectionFrom),
                                   timeAt(m_selectionTo),
                                   m_day.countBetween(m_selectionFrom, m_selectionTo)));
}

void BrowseLogic::deleteSelection()
{
    // Does nothing without a selection, or while an earlier deletion is still busy.
    if (m_selectionFrom < 0 || m_deleter.busy()) {
        return;
    }
    std::vector<std::string> names;
    // Collects names from the first picture at or after the start and stops at the first one past
    // the end. A range that holds none just clears the selection.
    if (const auto firstIndex = m_day.firstFrom(m_selectionFrom)) {
        for (std::size_t i = *firstIndex; i < m_day.size() && m_day[i].second <= m_selectionTo;
             ++i) {
            names.push_back(m_day[i].name);
        }
    }
    if (names.empty()) {
        clearSelection();
        return;
    }
    // Nothing is deleted unless the view's confirmation returns true.
    if (!m_view.confirm(deleteRangeQuestion(
            m_dayName, timeAt(m_selectionFrom), timeAt(m_selectionTo), names.size()))) {
        return;
    }
    m_view.setStatus(deletingRangeText());
    m_view.setActions(m_current.has_value(), false);
    // The folder, the names and the day are captured now, so choosing another day meanwhile does
    // not redirect the deletion.
    m_deleter.start([this, folder = dayFolder(), names = std::move(names), day = m_dayName](
                        const StoppableJob::Context& context) -> OffThread::Task {
        ProgressLine progress(deletingRangeText(), context.post, [this](const std::string& text) {
            m_view.setStatus(text);
        });
        // The callback reports progress after each removal and returns context.keepGoing(), so
        // stopping the job ends the sweep early.
        SweepResult result = removePictures(folder, names, [&](std::size_t removed) {
            progress(removed);
            return context.keepGoing();
        });
        // The returned task finishes the deletion. It drops the loader's entries for the deleted
        // names, clears the selection, has the index forget the day and shows the result.
        return [this, result = std::move(result), names, day, folder] {
            for (const std::string& name : names) {
                m_loader.forget(folder / engine::utf8Path(name));
            }
            m_selectionFrom = m_selectionTo = m_pressSecond = -1;
            forgetDeleted(day);
            const std::string said =
                deletedRangeText(result.removedFiles, result.failures.size(), result.othersKept);
            m_view.setStatus(said);
            // The day as the disk has it now, at the moment that was shown.
            if (day == m_dayName) {
                m_afterListing = said;
                showDay(day,
                        m_current ? std::optional<engine::DayPicture>(m_day[*m_current])
                                  : std::nullopt);
            }
        };
    });
}

void BrowseLogic::forgetDeleted(const std::string& day)
{
    if (!m_services.openIndex) {
        return;
    }
    // This job goes on m_searcher, the same FIFO queue the repeated search uses, so it runs before
    // that search.
    m_searcher->submit([lane = m_searchLane, open = m_services.openIndex, root = m_root, day] {
        lane->forgetMissing(open, root, day);
    });
    // The moments found are looked for again, after the forgetting: none of a deleted picture.
    if (!m_searchWords.empty()) {
        search(m_searchWords);
    }
}

// ---- live ----------------------------------------------------------------------------------

void BrowseLogic::pictureWritten(const fs::path& file)
{
    // Goes through m_offThread.post() with the same alive check as the other replies; nothing is
    // done until a root is set.
    m_offThread.post()([this, alive = std::weak_ptr<int>(m_alive), file] {
        if (alive.expired() || m_root.empty()) {
            return;
        }
        const fs::path folder = file.parent_path();
        const std::string day = engine::utf8Text(folder.filename());
        // Only a file whose folder sits directly under the root and is named as a day date counts.
        // The paths are compared after normalizing them and trimming trailing separators.
        if (withoutTrailingSeparators(folder.parent_path().lexically_normal()) !=
                withoutTrailingSeparators(m_root.lexically_normal()) ||
            !engine::dayFolderDate(day)) {
            return;
        }
        if (std::none_of(m_days.begin(), m_days.end(), [&](const BrowseDay& known) {
                return known.name == day;
            })) {
            // A new day (past midnight): at the top of the list.
            m_days.push_back({ day, 0 });
            // Kept newest first, the same order listDayNames gives.
            std::sort(m_days.begin(), m_days.end(), [](const BrowseDay& a, const BrowseDay& b) {
                return a.name > b.name;
            });
            // When no day is shown, the new day becomes the shown one.
            if (m_dayName.empty()) {
                m_dayName = day;
                showDays();
                showDay(day);
                return;
            }
        }
        if (day != m_dayName) {
            for (BrowseDay& known : m_days) {
                // Another day's count is bumped only once it is known; an unknown count is left
                // for its counting job.
                if (known.name == day && known.pictures) {
                    ++*known.pictures;
                }
            }
            showDays();
            return;
        }
        // Taken before add, because add grows the day.
        const bool atLast = m_current && *m_current + 1 == m_day.size();
        std::size_t at = 0;
        // add reports where the name went in; when add returns false, nothing changes.
        if (!m_day.add(engine::utf8Text(file.filename()), &at)) {
            return;
        }
        for (BrowseDay& known : m_days) {
            if (known.name == day) {
                known.pictures = m_day.size();
            }
        }
        showDays();
        // The count does not overwrite the selection's status.
        if (m_selectionFrom < 0) {
            m_view.setStatus(dayPicturesText(m_day.size()));
        }
        if (!m_current || atLast) {
            // Following the newest picture, as a live view does.
            showIndex(m_day.size() - 1);
            return;
        }
        // A picture inserted at or before the current index pushes the current picture one place
        // on, and the +1 keeps it shown.
        if (at <= *m_current) {
            ++*m_current;
        }
        refreshTimeline();
        refreshThumbnails();
    });
}

void BrowseLogic::waitForBackground()
{
    // Waits on each queue and loader in turn, then on the deleter.
    m_lister->waitIdle();
    m_counter->waitIdle();
    m_searcher->waitIdle();
    m_loader.waitIdle();
    m_foundLoader.waitIdle();
    m_deleter.wait();
}

// ---- paths ---------------------------------------------------------------------------------

fs::path BrowseLogic::dayFolder() const
{
    return m_root / engine::utf8Path(m_dayName);
}

fs::path BrowseLogic::fileAt(std::size_t index) const
{
    // index must be below m_day.size(), because m_day is indexed without a check.
    return dayFolder() / engine::utf8Path(m_day[index].name);
}

std::string BrowseLogic::timeAt(int second) const
{
    // Formats a second of the day as a picture time, with number 1 and no name.
    return engine::pictureTimeText({ second, 1, {} });
}

} // namespace app
