#include "engine/Retention.h"
#include "engine/FrameFingerprint.h"
#include "engine/PicturePath.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(RetentionTest, OnlyRealDayFoldersOlderThanTheKeptDaysGo)
{
    const engine::DateTime today = engine::encodeDateTime({ 2015, 12, 21, 14, 5, 9, 0 });
    const std::vector<std::string> names = {
        "2015-12-21",
        "2015-12-20",
        "2015-11-22",
        "2015-11-21",
        "2014-12-21",
        "2015-12-22",
        "2015-02-30",
        "2015-1-5",
        "2015-12-21x",
        "shots",
        ".2015-12-01.deleting-1",
        "2015_12_01",
        "",
    };
    const struct
    {
        int keepDays;
        std::vector<std::string> expired;
    } cases[] = {
        { 0, {} },
        { -3, {} },
        { 1, { "2015-12-20", "2015-11-22", "2015-11-21", "2014-12-21" } },
        { 2, { "2015-11-22", "2015-11-21", "2014-12-21" } },
        { 30, { "2015-11-21", "2014-12-21" } },
    };
    for (const auto& c : cases) {
        std::vector<std::string> expired;
        for (const std::string& name : names) {
            const auto date = engine::dayFolderDate(name);
            if (date && engine::dayExpired(*date, today, c.keepDays)) {
                expired.push_back(name);
            }
        }
        EXPECT_EQ(expired, c.expired) << c.keepDays;
    }
}

TEST(FingerprintTest, EqualFramesMatchAndOneChangedByteDoesNot)
{
    std::vector<std::uint8_t> a(152 * 5, 0x55); // rows of 148 bytes, stride 152
    const engine::FrameView frame{ a.data(), 37, 5, 152 };
    const std::uint64_t base = engine::frameFingerprint(frame);
    std::vector<std::uint8_t> b = a;
    EXPECT_EQ(engine::frameFingerprint({ b.data(), 37, 5, 152 }), base);
    // Bytes past the row's pixels (padding) do not count.
    b[148] ^= 1;
    EXPECT_EQ(engine::frameFingerprint({ b.data(), 37, 5, 152 }), base);
    for (const std::size_t at : { std::size_t{ 0 },
                                  std::size_t{ 147 },
                                  std::size_t{ 152 + 64 },
                                  std::size_t{ 4 * 152 + 147 } }) {
        std::vector<std::uint8_t> c = a;
        c[at] ^= 0x80;
        EXPECT_NE(engine::frameFingerprint({ c.data(), 37, 5, 152 }), base) << at;
    }
    // The same bytes as another size are another picture.
    EXPECT_NE(engine::frameFingerprint({ a.data(), 38, 4, 152 }), base);
}

} // namespace

namespace {

TEST(RetentionTest, PictureNamesAreOnlyThoseTheWriterGives)
{
    const struct
    {
        const char* name;
        bool picture;
    } cases[] = {
        { "14：05：09.jpg", true },
        { "14：05：09.PNG", true },
        { "00：00：00.Bmp", true },
        { "14：05：09 (2).jpg", true },
        { "14：05：09 (17).png", true },
        { "14：05：09 (1).jpg", false },
        { "14：05：09 (02).jpg", false },
        { "14：05：09 ().jpg", false },
        { "14：05：09 (2.jpg", false },
        { "14：05：09.jpeg", false },
        { "14:05:09.jpg", false },
        { "14：05：9.jpg", false },
        { "IMG_0001.JPG", false },
        { "holiday.jpg", false },
        { ".14：05：09.jpg.a1B2c3", false },
        { "14：05：09.jpg.txt", false },
        { "", false },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(engine::isPictureFileName(c.name), c.picture) << c.name;
    }
}

TEST(RetentionTest, AnInterruptedClearingNamesItsDay)
{
    EXPECT_EQ(engine::clearingFolderDay(".2015-12-21.deleting-123456"), "2015-12-21");
    for (const char* other : { ".2015-12-21.deleting-",
                               ".2015-12-21.deleting-12a",
                               ".2015-02-30.deleting-1",
                               "2015-12-21.deleting-1",
                               ".2015-12-21",
                               ".notes.deleting-1" }) {
        EXPECT_EQ(engine::clearingFolderDay(other), "") << other;
    }
}

TEST(RetentionTest, ClockThatLooksWrongStopsRetention)
{
    using engine::RetentionClock;
    const auto day = [](int month, int dayOfMonth) {
        return engine::encodeDateTime({ 2015, month, dayOfMonth, 0, 0, 0, 0 });
    };
    const engine::DateTime today = engine::encodeDateTime({ 2015, 12, 21, 14, 5, 9, 0 });
    const struct
    {
        const char* what;
        std::optional<engine::DateTime> newest;
        std::vector<engine::DateTime> recent;
        RetentionClock verdict;
    } cases[] = {
        { "pictures of today", day(12, 21), {}, RetentionClock::Sane },
        { "no pictures at all", std::nullopt, {}, RetentionClock::Sane },
        { "newest 32 days back: two days of grace", day(11, 19), {}, RetentionClock::Sane },
        { "newest 33 days back", day(11, 18), {}, RetentionClock::NewestPicturesExpired },
        { "pictures tomorrow", day(12, 22), {}, RetentionClock::PicturesAfterToday },
        { "written this hour into a folder that expires",
          day(12, 21),
          { day(12, 21), day(11, 1) },
          RetentionClock::RecentPicturesExpired },
        { "written this hour into folders still kept",
          day(12, 21),
          { day(11, 22), day(12, 21) },
          RetentionClock::Sane },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(engine::checkRetentionClock(today, 30, c.newest, c.recent).verdict, c.verdict)
            << c.what;
    }
}

} // namespace
