#include "engine/DayPictures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string C = "\uFF1A";

std::string name(int h, int m, int s, int number = 1, const char* extension = "jpg")
{
    char text[64];
    std::snprintf(text, sizeof text, "%02d%s%02d%s%02d", h, C.c_str(), m, C.c_str(), s);
    std::string result = text;
    if (number > 1) {
        result += " (" + std::to_string(number) + ")";
    }
    return result + "." + extension;
}

int at(int h, int m, int s)
{
    return h * 3600 + m * 60 + s;
}

TEST(DayPictures, ListsPicturesInTimeOrderAndLeavesOtherNamesOut)
{
    const engine::DayPictures day({ name(10, 0, 5),
                                    "notes.txt",
                                    name(9, 0, 0, 1, "png"),
                                    name(10, 0, 5, 2),
                                    name(10, 0, 5, 10),
                                    name(10, 0, 5, 3),
                                    "25" + C + "00" + C + "00.jpg",
                                    name(23, 59, 59, 1, "bmp"),
                                    name(9, 0, 0, 1, "png") });
    std::vector<std::string> shown;
    for (const engine::DayPicture& picture : day.pictures()) {
        shown.push_back(engine::pictureTimeText(picture));
    }
    // Shown with plain colons, whatever the name has.
    const std::vector<std::string> expected = {
        "09:00:00", "10:00:05", "10:00:05 (2)", "10:00:05 (3)", "10:00:05 (10)", "23:59:59",
    };
    EXPECT_EQ(shown, expected);
}

TEST(DayPictures, FindsTheNearestPictureAndCountsARange)
{
    engine::DayPictures day(
        { name(8, 0, 0), name(8, 0, 10), name(8, 0, 10, 2), name(12, 0, 0), name(12, 0, 0, 2) });
    struct Case
    {
        int second;
        std::size_t nearest;
    };
    const Case cases[] = {
        { 0, 0 },
        { at(8, 0, 4), 0 },
        { at(8, 0, 5), 0 }, // as close to both: the earlier
        { at(8, 0, 6), 1 },
        { at(8, 0, 10), 1 }, // a second with two pictures: its first
        { at(9, 0, 0), 1 },  // the first of that second, not its (2)
        { at(11, 0, 0), 3 },
        { 86399, 3 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(day.nearest(c.second), c.nearest) << c.second;
    }
    EXPECT_EQ(day.countBetween(at(8, 0, 10), at(12, 0, 0)), 4u);
    EXPECT_EQ(day.countBetween(at(12, 0, 0), at(8, 0, 10)), 4u);
    EXPECT_EQ(day.countBetween(at(9, 0, 0), at(10, 0, 0)), 0u);
    EXPECT_EQ(day.perMinute()[8 * 60], 3);
    EXPECT_EQ(day.perMinute()[12 * 60], 2);
    EXPECT_FALSE(engine::DayPictures().nearest(100));

    // Live: a new picture goes in its place, once.
    std::size_t where = 0;
    EXPECT_TRUE(day.add(name(10, 0, 0), &where));
    EXPECT_EQ(where, 3u);
    EXPECT_FALSE(day.add(name(10, 0, 0)));
    EXPECT_FALSE(day.add("notes.txt"));
    EXPECT_EQ(day.nearest(at(10, 30, 0)), 3u);
    EXPECT_TRUE(day.remove(name(10, 0, 0)));
    EXPECT_FALSE(day.remove(name(10, 0, 0)));
    EXPECT_EQ(day.size(), 5u);
}

} // namespace
