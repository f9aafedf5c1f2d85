#include "engine/PicturePath.h"
#include "engine/DateTime.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using engine::encodeDateTime;

TEST(PicturePath, TodayFolderAppendsTheDateBetweenSingleSeparators)
{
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
