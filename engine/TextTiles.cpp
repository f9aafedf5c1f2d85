/*
 * Finds which parts of a new frame differ from the previous one and turns them into areas to read
 * again. changedTiles compares the two frames tile by tile into a row-major grid of flags.
 * changedAreas turns the flagged tiles into a bounded number of pixel rectangles. areasToRead
 * widens those rectangles by a margin and by the old word boxes they touch, then merges the
 * results. touches needs real overlap, while the merging here uses meets, which also joins
 * rectangles that share only an edge or a corner.
 */
#include "TextTiles.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace engine {

namespace {

bool tileDiffers(const FrameView& before,
                 const FrameView& after,
                 int x0,
                 int y0,
                 int width,
                 int height,
                 int tolerance)
{
    // Four bytes per pixel; offset and length are in bytes within a row.
    const std::size_t bytes = static_cast<std::size_t>(width) * 4;
    const std::size_t offset = static_cast<std::size_t>(x0) * 4;
    for (int y = y0; y < y0 + height; ++y) {
        const std::uint8_t* a = before.row(y) + offset;
        const std::uint8_t* b = after.row(y) + offset;
        // An equal row is skipped with one memcmp; only a row that differs is checked channel by
        // channel.
        if (std::memcmp(a, b, bytes) == 0)
            continue;
        if (tolerance == 0)
            return true;
        for (std::size_t i = 0; i < bytes; ++i) {
            // The fourth byte is unused.
            if (i % 4 != 3 && std::abs(int{ a[i] } - int{ b[i] }) > tolerance)
                return true;
        }
    }
    return false;
}

PixelRect unite(const PixelRect& a, const PixelRect& b)
{
    const int left = std::min(a.x, b.x);
    const int top = std::min(a.y, b.y);
    const int right = std::max(a.x + a.width, b.x + b.width);
    const int bottom = std::max(a.y + a.height, b.y + b.height);
    return { left, top, right - left, bottom - top };
}

long long area(const PixelRect& r)
{
    return static_cast<long long>(r.width) * r.height;
}

PixelRect clip(const PixelRect& r, int width, int height)
{
    // A rectangle wholly outside the frame comes back with zero width or height, which areasToRead
    // drops.
    const int left = std::clamp(r.x, 0, width);
    const int top = std::clamp(r.y, 0, height);
    const int right = std::clamp(r.x + r.width, 0, width);
    const int bottom = std::clamp(r.y + r.height, 0, height);
    return { left, top, right - left, bottom - top };
}

bool meets(const PixelRect& a, const PixelRect& b)
{
    // Uses <=, so rectangles that share only an edge or a corner count as meeting.
    return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height &&
           b.y <= a.y + a.height;
}

// Merges rectangles that overlap or share an edge until none do: a word on the seam of two
// would otherwise be read in two halves.
void mergeMeeting(std::vector<PixelRect>& rects)
{
    for (bool merged = true; merged;) {
        merged = false;
        // After each merge the scan starts over, since the grown rectangle may now meet one
        // already checked.
        for (std::size_t i = 0; i < rects.size() && !merged; ++i) {
            for (std::size_t j = i + 1; j < rects.size(); ++j) {
                if (meets(rects[i], rects[j])) {
                    rects[i] = unite(rects[i], rects[j]);
                    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                    break;
                }
            }
        }
    }
}

} // namespace

std::size_t TileChanges::changedCount() const
{
    return static_cast<std::size_t>(std::count(changed.begin(), changed.end(), true));
}

TileChanges changedTiles(const FrameView& before,
                         const FrameView& after,
                         int tileSize,
                         int tolerance)
{
    TileChanges tiles;
    // A tile size below 1 is raised to 1, so the divisions below can never be by zero.
    tiles.tileSize = std::max(tileSize, 1);
    if (after.empty())
        return tiles;
    // Rounded up: a width of 1000 with tiles of 128 gives 8 columns, the last one 104 pixels wide.
    tiles.columns = (after.width + tiles.tileSize - 1) / tiles.tileSize;
    tiles.rows = (after.height + tiles.tileSize - 1) / tiles.tileSize;
    const bool sameSize =
        !before.empty() && before.width == after.width && before.height == after.height;
    // index(0, rows) is rows × columns, the tile count. With no usable earlier frame, every tile
    // is marked changed.
    tiles.changed.assign(tiles.index(0, tiles.rows), !sameSize);
    if (!sameSize)
        return tiles;
    for (int row = 0; row < tiles.rows; ++row) {
        const int y0 = row * tiles.tileSize;
        // Cuts the last row's tiles at the frame's edge.
        const int height = std::min(tiles.tileSize, after.height - y0);
        for (int column = 0; column < tiles.columns; ++column) {
            const int x0 = column * tiles.tileSize;
            const int width = std::min(tiles.tileSize, after.width - x0);
            tiles.changed[tiles.index(column, row)] =
                tileDiffers(before, after, x0, y0, width, height, tolerance);
        }
    }
    return tiles;
}

std::vector<PixelRect> changedAreas(const TileChanges& tiles,
                                    int width,
                                    int height,
                                    std::size_t maxRects)
{
    // In tile units first: runs of each row, each stacked onto the run above when both span
    // the same columns.
    std::vector<PixelRect> rects;
    std::vector<std::size_t> previousRow;
    for (int row = 0; row < tiles.rows; ++row) {
        std::vector<std::size_t> thisRow;
        for (int column = 0; column < tiles.columns;) {
            if (!tiles.changed[tiles.index(column, row)]) {
                ++column;
                continue;
            }
            int end = column;
            while (end < tiles.columns && tiles.changed[tiles.index(end, row)])
                ++end;
            bool stacked = false;
            // Only a run extended or started in the row just above can grow, and only when its
            // columns match exactly. Columns 2–4 changed in rows 0 and 1 give one rectangle {2, 0,
            // 3, 2}, while a run of 2–5 under 2–4 starts a new one.
            for (std::size_t above : previousRow) {
                PixelRect& r = rects[above];
                if (r.x == column && r.width == end - column) {
                    ++r.height;
                    thisRow.push_back(above);
                    stacked = true;
                    break;
                }
            }
            if (!stacked) {
                rects.push_back({ column, row, end - column, 1 });
                thisRow.push_back(rects.size() - 1);
            }
            column = end;
        }
        previousRow = std::move(thisRow);
    }

    // A limit of 0 is taken as 1.
    maxRects = std::max<std::size_t>(maxRects, 1);
    while (rects.size() > maxRects) {
        std::size_t bestI = 0;
        std::size_t bestJ = 1;
        long long bestWaste = std::numeric_limits<long long>::max();
        for (std::size_t i = 0; i < rects.size(); ++i) {
            for (std::size_t j = i + 1; j < rects.size(); ++j) {
                // The unchanged area the union would add; on a tie, the first pair found is
                // merged.
                const long long waste =
                    area(unite(rects[i], rects[j])) - area(rects[i]) - area(rects[j]);
                if (waste < bestWaste) {
                    bestWaste = waste;
                    bestI = i;
                    bestJ = j;
                }
            }
        }
        rects[bestI] = unite(rects[bestI], rects[bestJ]);
        rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(bestJ));
        // A union may now cover another rectangle in part.
        mergeMeeting(rects);
    }

    for (PixelRect& r : rects) {
        // Tile units become pixels, and a rectangle on the last column or row is cut back. Column
        // 7 of a 1000-wide frame with 128-pixel tiles covers 896 to 1024 and is cut to 896 to
        // 1000.
        r = clip({ r.x * tiles.tileSize,
                   r.y * tiles.tileSize,
                   r.width * tiles.tileSize,
                   r.height * tiles.tileSize },
                 width,
                 height);
    }
    return rects;
}

bool touches(const PixelRect& a, const PixelRect& b)
{
    // Uses <, so boxes that only share an edge do not touch: a word ending exactly where an area
    // begins is carried over rather than read again.
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

std::vector<PixelRect> areasToRead(const std::vector<PixelRect>& changed,
                                   const std::vector<PixelRect>& oldWordBoxes,
                                   int width,
                                   int height,
                                   int margin)
{
    std::vector<PixelRect> areas;
    for (const PixelRect& c : changed) {
        // A margin of 8 around {100, 100, 128, 128} gives {92, 92, 144, 144}.
        PixelRect grown{ c.x - margin, c.y - margin, c.width + 2 * margin, c.height + 2 * margin };
        for (const PixelRect& word : oldWordBoxes) {
            // Old words are tested against the area before it grows, so a word lying only in the
            // margin does not widen it.
            if (touches(word, c))
                grown = unite(grown, word);
        }
        grown = clip(grown, width, height);
        // Areas wholly outside the frame are dropped.
        if (grown.width > 0 && grown.height > 0)
            areas.push_back(grown);
    }
    mergeMeeting(areas);
    return areas;
}

} // namespace engine
