#include "engine/DateTime.h"
#include "engine/DateTimeFormat.h"

#include <gtest/gtest.h>

#include <string>

using namespace engine;

namespace {

DateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return encodeDateTime({ y, mo, d, h, mi, s, ms });
}

} // namespace

TEST(DateTime, KnownSerialNumbers)
{
    EXPECT_EQ(at(1899, 12, 30), 0.0);
    EXPECT_EQ(at(1990, 1, 1), NoTimeSentinel);
    EXPECT_EQ(at(2000, 2, 29, 12), 36585.5);
    EXPECT_EQ(at(1899, 12, 29), -1.0);
}

TEST(DateTime, DecodeRoundTripsEveryField)
{
    const DateTimeParts cases[] = {
        { 2015, 12, 21, 23, 59, 59, 999 }, { 2000, 2, 29, 0, 0, 0, 0 },
        { 2024, 3, 1, 12, 30, 5, 1 },      { 1900, 2, 28, 6, 7, 8, 9 },
        { 2100, 12, 31, 23, 0, 0, 500 },
    };
    for (const auto& p : cases) {
        const DateTimeParts back = decodeDateTime(encodeDateTime(p));
        SCOPED_TRACE(std::to_string(p.year) + "-" + std::to_string(p.month));
        EXPECT_EQ(back.year, p.year);
        EXPECT_EQ(back.month, p.month);
        EXPECT_EQ(back.day, p.day);
        EXPECT_EQ(back.hour, p.hour);
        EXPECT_EQ(back.minute, p.minute);
        EXPECT_EQ(back.second, p.second);
        EXPECT_EQ(back.millisecond, p.millisecond);
    }
}

TEST(DateTime, RepeatedAdditionsDoNotDrift)
{
    const DateTime start = at(2015, 12, 21, 8, 0, 0);
    DateTime t = start;
    for (int i = 0; i < 100'000; ++i)
        t = addMilliseconds(t, 10'000);
    // 1,000,000 s later: 11 days 13:46:40.
    EXPECT_EQ(t, at(2016, 1, 1, 21, 46, 40));
    EXPECT_EQ(toMilliseconds(t) - toMilliseconds(start), 1'000'000'000);
    const DateTimeParts p = decodeDateTime(t);
    EXPECT_EQ(p.second, 40);
    EXPECT_EQ(p.millisecond, 0);
}

TEST(DateTimeFormat, Patterns)
{
    const DateTime t = at(2015, 3, 7, 9, 5, 4);
    const FormatSettings settings;
    const struct
    {
        const char* pattern;
        const char* expected;
    } cases[] = {
        { "yyyy-M-d", "2015-3-7" },
        { "yyyy.MM.dd", "2015.03.07" },
        { "yyyy/MM/dd", "2015/03/07" },
        { "yyyy年M月d日", "2015年3月7日" },
        { "yyyy年MM月dd日", "2015年03月07日" },
        { "HH:mm:ss", "09:05:04" },
        { "HH时mm分ss秒", "09时05分04秒" },
        { "HH：mm：ss", "09：05：04" },
        { "hh:mm", "09:05" },
        { "H:m:s", "9:5:4" },
        { "YYYY-MM-DD", "2015-03-07" },
        { "yy", "15" },
        { "mm", "03" },             // no hour before: month
        { "HH dd mm", "09 07 03" }, // the last letter token was a day
        { "HH mm mm", "09 05 03" }, // minutes only right after the hour
        { "yyyy-MM-dd HH:mm", "2015-03-07 09:05" },
        { "a-b.c", "a-b.c" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatDateTime(c.pattern, t, settings), c.expected) << c.pattern;
}

TEST(DateTimeFormat, SeparatorsAndEmptyPatternFollowSettings)
{
    const DateTime t = at(2015, 12, 21, 18, 30, 0);
    FormatSettings settings;
    settings.dateSeparator = "-";
    settings.timeSeparator = ".";
    EXPECT_EQ(formatDateTime("yyyy/M/d", t, settings), "2015-12-21");
    EXPECT_EQ(formatDateTime("HH:mm:ss", t, settings), "18.30.00");
    EXPECT_EQ(formatDateTime("", t, settings), "2015-12-21 18.30.00");
    EXPECT_EQ(formatDateTime("", t), "2015/12/21 18:30:00");
}
