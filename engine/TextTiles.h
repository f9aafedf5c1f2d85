#pragma once

#include "Frame.h"
#include "ScreenMasks.h"

#include <cstddef>
#include <vector>

namespace engine {

// What changed between two screens, in tiles, so that only the changed part of a picture is
// read again and the words of the rest are carried over from the picture before.

inline constexpr int DefaultTextTileSize = 128;

// The tiles (tileSize × tileSize, the last column and row cut by the frame's edge) in which
// any channel of any pixel differs by more than `tolerance` (0: any difference), row-major,
// columns = ceil(width / tileSize). Frames of different sizes differ everywhere.
struct TileChanges
{
    int tileSize = DefaultTextTileSize;
    int columns = 0;
    int rows = 0;
    std::vector<bool> changed;

    std::size_t changedCount() const;
    std::size_t index(int column, int row) const
    {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) +
               static_cast<std::size_t>(column);
    }
};
TileChanges changedTiles(const FrameView& before,
                         const FrameView& after,
                         int tileSize = DefaultTextTileSize,
                         int tolerance = 0);

// The changed tiles as at most `maxRects` rectangles in pixels that cover each of them: runs of
// a tile row, stacked where the runs below span the same columns, then the pair whose union adds
// the least unchanged area merged until few enough remain. Cut to the frame of `width` ×
// `height`.
std::vector<PixelRect> changedAreas(const TileChanges& tiles,
                                    int width,
                                    int height,
                                    std::size_t maxRects = 8);

bool touches(const PixelRect& a, const PixelRect& b);

// What to read again around the changed areas: each grown by `margin` pixels (a word that ends
// just past a tile's edge is read whole) and by the boxes of the old words it touches, cut to
// the frame; results that overlap or meet are merged, so no word is read twice or in halves.
std::vector<PixelRect> areasToRead(const std::vector<PixelRect>& changed,
                                   const std::vector<PixelRect>& oldWordBoxes,
                                   int width,
                                   int height,
                                   int margin);

// The old words that still hold: those whose box touches no changed area. `Word` has x, y,
// width and height.
template<typename Word>
std::vector<Word> carriedOver(const std::vector<Word>& words, const std::vector<PixelRect>& changed)
{
    std::vector<Word> kept;
    for (const Word& word : words) {
        const PixelRect box{ word.x, word.y, word.width, word.height };
        bool hit = false;
        for (const PixelRect& area : changed)
            hit = hit || touches(box, area);
        if (!hit)
            kept.push_back(word);
    }
    return kept;
}

// The newly read words that belong to the changed areas: those whose box touches one. A word
// read in the margin around an area, wholly outside it, is already among the carried ones.
template<typename Word>
std::vector<Word> inChangedAreas(const std::vector<Word>& words,
                                 const std::vector<PixelRect>& changed)
{
    std::vector<Word> kept;
    for (const Word& word : words) {
        const PixelRect box{ word.x, word.y, word.width, word.height };
        for (const PixelRect& area : changed) {
            if (touches(box, area)) {
                kept.push_back(word);
                break;
            }
        }
    }
    return kept;
}

} // namespace engine
