/*
 * Tests how picture paths are built and read back. todayFolder appends a YYYY-MM-DD folder to a
 * root, and pictureFileName names a file by its time of day. parsePictureFileName and
 * isPictureFileName recognise those names, with an optional " (n)" counter, and parseTypedTime
 * reads a time a user types. Times are built with encodeDateTime from year, month, day, hour,
 * minute, second and millisecond parts.
 */
#include "engine/PicturePath.h"
#include "engine/DateTime.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using engine::encodeDateTime;

TEST(PicturePath, TodayFolderAppendsTheDateBetweenSingleSeparators)
{
    // The last millisecond of the day still gives that day's date.
    const engine::DateTime day = encodeDateTime({ 2015, 12, 21, 23, 59, 59, 999 });
    struct Case
    {
        const char* root;
        char separator;
        const char* expected;
    };
    const Case cases[] = {
        { "/home/u/Pictures", '/', "/home/u/Pictures/2015-12-21/" },
        // A root ending in the separator (as the folder chooser and the first start leave it)
        // gets no second one: the path appears in messages.
        { "/home/u/Pictures/", '/', "/home/u/Pictures/2015-12-21/" },
        { "E:\\shots", '\\', "E:\\shots\\2015-12-21\\" },
        { "D:\\", '\\', "D:\\2015-12-21\\" },
        { "/", '/', "/2015-12-21/" },
        // The other system's separator is a name's character here.
        { "/home/u/a\\", '/', "/home/u/a\\/2015-12-21/" },
        { "", '/', "/2015-12-21/" },
        { "/照片", '/', "/照片/2015-12-21/" },
    };
    // Exactly one separator ends up between root and date, and one follows the date; an empty root
    // gives the date right after a separator.
    for (const Case& c : cases)
        EXPECT_EQ(engine::todayFolder(c.root, day, c.separator), c.expected) << c.root;
    EXPECT_EQ(engine::todayFolder("/r", encodeDateTime({ 2016, 1, 2 }), '/'), "/r/2016-01-02/");
}

TEST(PicturePath, FileNameUsesFullWidthColonsAndTheExtension)
{
    struct Case
    {
        engine::DateTimeParts time;
        const char* extension;
        const char* expected;
    };
    // The colons are the full-width character U+FF1A rather than ASCII, and each field has two
    // digits.
    const Case cases[] = {
        { { 2015, 12, 21, 14, 5, 9, 0 }, ".jpg", "14：05：09.jpg" },
        { { 2015, 12, 21, 14, 5, 9, 999 }, ".png", "14：05：09.png" }, // seconds are not rounded up
        { { 2015, 12, 21, 0, 0, 0, 0 }, ".bmp", "00：00：00.bmp" },
        { { 2015, 12, 21, 23, 59, 59, 0 }, ".jpg", "23：59：59.jpg" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine::pictureFileName(encodeDateTime(c.time), c.extension), c.expected);
}

} // namespace

namespace {

TEST(PicturePath, NamesParseToTheirTimeNumberAndExtension)
{
    struct Case
    {
        const char* name;
        int second; // -1: no picture's name
        int number;
        const char* extension;
    };
    // A name without a counter is number 1 and " (n)" gives n; the extension comes back lower-case
    // and without its dot.
    const Case cases[] = {
        { "14：05：09.jpg", 14 * 3600 + 5 * 60 + 9, 1, "jpg" },
        { "00：00：00.PNG", 0, 1, "png" },
        { "23：59：59 (2).bmp", 86399, 2, "bmp" },
        { "08：30：00 (117).jpg", 8 * 3600 + 30 * 60, 117, "jpg" },
        { "14:05:09.jpg", -1, 0, "" },       // ASCII colons: not a name this program writes
        { "14：05：09 (1).jpg", -1, 0, "" }, // the first picture has no number
        { "14：05：09 (02).jpg", -1, 0, "" },
        { "14：05：09.jpeg", -1, 0, "" },
        { "14：05：09.jpg.part", -1, 0, "" },
        { "notes.txt", -1, 0, "" },
    };
    for (const Case& c : cases) {
        const auto parsed = engine::parsePictureFileName(c.name);
        // isPictureFileName must agree with whether parsing succeeds.
        EXPECT_EQ(engine::isPictureFileName(c.name), c.second >= 0) << c.name;
        if (c.second < 0) {
            EXPECT_FALSE(parsed) << c.name;
            continue;
        }
        ASSERT_TRUE(parsed) << c.name;
        EXPECT_EQ(parsed->secondOfDay(), c.second) << c.name;
        EXPECT_EQ(parsed->number, c.number) << c.name;
        EXPECT_EQ(parsed->extension, c.extension) << c.name;
        EXPECT_TRUE(parsed->validTime()) << c.name;
    }
    // Two digits each make a name, not a time of day.
    EXPECT_FALSE(engine::parsePictureFileName("25：70：99.jpg")->validTime());
}

TEST(PicturePath, TypedTimesReadAsTheUserMeansThem)
{
    struct Case
    {
        const char* typed;
        int second; // -1: no time
    };
    // Bare digits read as "905" to 9:05, "1405" to 14:05 and "140530" to 14:05:30, so two digits
    // or fewer are an hour. Full-width colons, surrounding spaces and one-digit fields after a
    // colon are accepted; hours above 23, minutes above 59, seven digits or letters give no time.
    const Case cases[] = {
        { "14:05", 14 * 3600 + 5 * 60 },
        { "1405", 14 * 3600 + 5 * 60 },
        { "905", 9 * 3600 + 5 * 60 },
        { "9", 9 * 3600 },
        { "14", 14 * 3600 },
        { "140530", 14 * 3600 + 5 * 60 + 30 },
        { "14:05:30", 14 * 3600 + 5 * 60 + 30 },
        { "14：05", 14 * 3600 + 5 * 60 },
        { " 9:5 ", 9 * 3600 + 5 * 60 },
        { "0:00", 0 },
        { "23:59:59", 86399 },
        { "24:00", -1 },
        { "12:60", -1 },
        { "1465", -1 },
        { "", -1 },
        { ":", -1 },
        { "14:", -1 },
        { "1:2:3:4", -1 },
        { "1234567", -1 },
        { "14h05", -1 },
        { "-1", -1 },
    };
    for (const Case& c : cases) {
        const auto second = engine::parseTypedTime(c.typed);
        if (c.second < 0) {
            // An empty result means the text is no time.
            EXPECT_FALSE(second) << '"' << c.typed << '"';
        } else {
            EXPECT_EQ(second, c.second) << '"' << c.typed << '"';
        }
    }
}

} // namespace
