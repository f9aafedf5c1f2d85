#include "engine/TextTiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using engine::PixelRect;

namespace {

struct Pixels
{
    int width;
    int height;
    std::vector<std::uint8_t> bytes;

    Pixels(int w, int h)
        : width(w)
        , height(h)
        , bytes(static_cast<std::size_t>(w * h * 4), 200)
    {}
    std::uint8_t* at(int x, int y)
    {
        return bytes.data() + static_cast<std::size_t>((y * width + x) * 4);
    }
    engine::FrameView view()
    {
        return { bytes.data(), width, height, static_cast<std::size_t>(width) * 4 };
    }
};

// The tiles as rows of '#' (changed) and '.'.
std::vector<std::string> picture(const engine::TileChanges& tiles)
{
    std::vector<std::string> rows;
    for (int r = 0; r < tiles.rows; ++r) {
        std::string row;
        for (int c = 0; c < tiles.columns; ++c)
            row += tiles.changed[tiles.index(c, r)] ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

engine::TileChanges tilesFrom(const std::vector<std::string>& rows, int tileSize)
{
    engine::TileChanges tiles;
    tiles.tileSize = tileSize;
    tiles.rows = static_cast<int>(rows.size());
    tiles.columns = static_cast<int>(rows.front().size());
    for (const std::string& row : rows)
        for (char c : row)
            tiles.changed.push_back(c == '#');
    return tiles;
}

struct Word
{
    std::string text;
    int x, y, width, height;
};

std::vector<std::string> texts(const std::vector<Word>& words)
{
    std::vector<std::string> out;
    for (const Word& w : words)
        out.push_back(w.text);
    return out;
}

} // namespace

TEST(TextTilesTest, FindsTheTilesInWhichAPixelChanged)
{
    // 10 × 6 pixels in tiles of 4: three columns (the last 2 wide), two rows (the last 2 high).
    struct Case
    {
        const char* what;
        std::vector<std::pair<int, int>> changedPixels;
        int channel;
        int by;
        int tolerance;
        std::vector<std::string> tiles;
    };
    const Case cases[] = {
        { "nothing", {}, 0, 0, 0, { "...", "..." } },
        { "first pixel", { { 0, 0 } }, 0, 1, 0, { "#..", "..." } },
        { "last pixel, in the cut tile", { { 9, 5 } }, 2, 1, 0, { "...", "..#" } },
        { "two tiles' edges", { { 3, 3 }, { 4, 4 } }, 1, 1, 0, { "#..", ".#." } },
        { "the unused byte", { { 5, 1 } }, 3, 90, 0, { ".#.", "..." } },
        { "within the tolerance", { { 5, 1 } }, 0, 20, 20, { "...", "..." } },
        { "beyond the tolerance", { { 5, 1 } }, 0, 21, 20, { ".#.", "..." } },
        { "the unused byte under a tolerance", { { 5, 1 } }, 3, 50, 20, { "...", "..." } },
    };
    for (const Case& c : cases) {
        Pixels before(10, 6);
        Pixels after(10, 6);
        for (auto [x, y] : c.changedPixels)
            after.at(x, y)[c.channel] = static_cast<std::uint8_t>(200 - c.by);
        const engine::TileChanges tiles =
            engine::changedTiles(before.view(), after.view(), 4, c.tolerance);
        EXPECT_EQ(picture(tiles), c.tiles) << c.what;
    }

    Pixels small(8, 6);
    Pixels large(10, 6);
    EXPECT_EQ(picture(engine::changedTiles(small.view(), large.view(), 4)),
              (std::vector<std::string>{ "###", "###" }))
        << "another size changes everything";
    EXPECT_EQ(picture(engine::changedTiles({}, large.view(), 4)),
              (std::vector<std::string>{ "###", "###" }))
        << "no picture before";
}

TEST(TextTilesTest, MergesChangedTilesIntoFewRectangles)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> tiles;
        std::size_t maxRects;
        std::vector<PixelRect> areas; // in pixels of a 100 × 70 frame, tiles of 10
    };
    const Case cases[] = {
        { "none", { "..........", ".........." }, 8, {} },
        { "a run of one row", { "..###.....", ".........." }, 8, { { 20, 0, 30, 10 } } },
        { "a window: stacked runs of equal span",
          {
              "..........",
              ".###......",
              ".###......",
              "..........",
          },
          8,
          { { 10, 10, 30, 20 } } },
        { "runs of different spans stay apart",
          { ".###......", "..##......" },
          8,
          { { 10, 0, 30, 10 }, { 20, 10, 20, 10 } } },
        { "two windows",
          { "##......##", "##......##" },
          8,
          { { 0, 0, 20, 20 }, { 80, 0, 20, 20 } } },
        // Three areas into two: the two near ones join, the far one stays alone.
        { "too many: the cheapest union first",
          { "#.#......#" },
          2,
          { { 0, 0, 30, 10 }, { 90, 0, 10, 10 } } },
        { "one at most", { "#........#", "....#....." }, 1, { { 0, 0, 100, 20 } } },
    };
    for (const Case& c : cases) {
        const auto tiles = tilesFrom(c.tiles, 10);
        EXPECT_EQ(engine::changedAreas(tiles, 100, 70, c.maxRects), c.areas) << c.what;
    }
    // The last column and row of tiles are cut by the frame's edge.
    EXPECT_EQ(engine::changedAreas(tilesFrom({ "..", ".#" }, 10), 15, 13, 8),
              (std::vector<PixelRect>{ { 10, 10, 5, 3 } }));
}

TEST(TextTilesTest, KeepsTheWordsAwayFromAChangeAndReadsTheOnesItTouchesWhole)
{
    const std::vector<Word> old = {
        { "left", 0, 0, 30, 10 },
        { "across", 35, 0, 40, 10 }, // from the unchanged tile into the changed one
        { "inside", 60, 20, 20, 10 },
        { "edge", 40, 40, 10, 10 }, // ends where the change begins: not touched
        { "below", 50, 62, 10, 8 },
    };
    const std::vector<PixelRect> changed = { { 50, 0, 50, 50 } };
    EXPECT_EQ(texts(engine::carriedOver(old, changed)),
              (std::vector<std::string>{ "left", "edge", "below" }));

    std::vector<PixelRect> boxes;
    for (const Word& w : old)
        boxes.push_back({ w.x, w.y, w.width, w.height });
    // Grown by the margin and by "across" to the left, cut by the 100 × 70 frame.
    EXPECT_EQ(engine::areasToRead(changed, boxes, 100, 70, 4),
              (std::vector<PixelRect>{ { 35, 0, 65, 54 } }));
    // Two areas that meet once grown are read as one.
    EXPECT_EQ(engine::areasToRead({ { 0, 0, 10, 10 }, { 0, 14, 10, 10 } }, {}, 100, 70, 2),
              (std::vector<PixelRect>{ { 0, 0, 12, 26 } }));

    const std::vector<Word> read = {
        { "new", 60, 5, 20, 10 },
        { "across", 35, 0, 40, 10 },
        { "margin", 36, 30, 12, 10 }, // read in the margin, wholly outside the change
    };
    EXPECT_EQ(texts(engine::inChangedAreas(read, changed)),
              (std::vector<std::string>{ "new", "across" }));
}
