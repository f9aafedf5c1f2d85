#pragma once

#include "engine/DayPictures.h"
#include "engine/PictureDecoder.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

// One day folder in the list, newest first.
struct BrowseDay
{
    std::string name;                    // "2026-12-14"
    std::optional<std::size_t> pictures; // nothing while still being counted
};

// What the timeline under the picture shows: where the day's pictures are, the shown one, and
// the range picked for deleting.
struct BrowseTimeline
{
    std::array<std::uint16_t, 1440> perMinute{};
    int cursor = -1;        // second of the day of the shown picture; -1 none
    int selectionFrom = -1; // seconds of the day, both included; -1 none
    int selectionTo = -1;
};

// One place in the strip of thumbnails around the shown picture.
struct BrowseThumbnail
{
    std::string time; // "14：05：09 (2)"
    // Null while it is being decoded, or when it cannot be read (then `unreadable`).
    const engine::DecodedPicture* picture = nullptr;
    bool unreadable = false;
    bool current = false;
};

struct PixelBox
{
    int width = 0;
    int height = 0;
};

// One moment the search found, in the list under the search box, newest first.
struct BrowseFound
{
    std::string when;    // "2026-12-14 14:05:09"
    std::string snippet; // the line the words were read in
    // Null while it is being decoded, or when it cannot be read.
    const engine::DecodedPicture* thumbnail = nullptr;
};

// Where found words are on the shown picture, in the pixels it is drawn with.
struct OutlineBox
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const OutlineBox&) const = default;
};

// What the browsing logic needs from the browsing window; each edition draws, the logic decides.
// Pictures arrive decoded and fitted to the box the view reported; the view draws them centred
// and unscaled.
class BrowseView
{
public:
    virtual ~BrowseView() = default;

    // The day list, newest first, and the row shown (-1: none).
    virtual void setDays(const std::vector<BrowseDay>& days, int selected) = 0;
    // Above the picture: "2026-12-14 14：05：09 (2)"; empty when no picture is shown.
    virtual void setCaption(const std::string& text) = 0;
    // The shown picture. Null with a `problem` draws a grey frame with the problem's text in
    // it ("无法读取图片"); null without one leaves the area empty (no picture on the day, or the
    // picture is still being decoded and the previous one should stay: then the logic does not
    // call this at all).
    virtual void showPicture(const engine::DecodedPicture* picture, const std::string& problem) = 0;
    virtual void setTimeline(const BrowseTimeline& timeline) = 0;
    virtual void setThumbnails(const std::vector<BrowseThumbnail>& thumbnails) = 0;
    // The window's status line: counts, what a deletion did, a day folder that went away.
    virtual void setStatus(const std::string& text) = 0;
    // Whether the actions on the shown picture (open, show in folder, copy) and on the
    // selection (delete) can be used now.
    virtual void setActions(bool picture, bool selection) = 0;

    // The moments the last search found, and the row of the one shown (-1: none).
    virtual void setFound(const std::vector<BrowseFound>& found, int selected) = 0;
    // Under the search box: what the search found, or why it cannot search.
    virtual void setSearchStatus(const std::string& text) = 0;
    // Boxes drawn around the found words on the shown picture; empty: none.
    virtual void setOutlines(const std::vector<OutlineBox>& boxes) = 0;

    // The room for the picture and for one thumbnail, in device pixels.
    virtual PixelBox pictureBox() const = 0;
    virtual PixelBox thumbnailBox() const = 0;

    virtual bool confirm(const std::string& text) = 0;
    virtual void showError(const std::string& text) = 0;
    // Puts the picture on the clipboard as an image.
    virtual void copyToClipboard(const engine::DecodedPicture& picture) = 0;
};

// How many thumbnails the strip shows: the shown picture in the middle.
inline constexpr int BrowseThumbnailCount = 9;

// The timeline's geometry, alike in every edition: the day's 24 hours across `width` pixels.
int timelineSecondAt(int x, int width);
int timelineX(int second, int width);
// The height of the density bar of each pixel column, 0 … 1: the busiest minute of the day
// fills the bar; a minute with any picture shows at least a sliver.
std::vector<float> timelineDensity(const BrowseTimeline& timeline, int width);

} // namespace app
