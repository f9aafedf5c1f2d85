#include "engine/Retention.h"
#include "engine/FrameFingerprint.h"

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
        EXPECT_EQ(engine::expiredDayFolders(names, today, c.keepDays), c.expired) << c.keepDays;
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
