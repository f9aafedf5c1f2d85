/*
 * Tests the parsers for clock times and weekday masks, and WorkingHours, a daily range of minutes
 * since midnight limited to chosen weekdays. The first test checks which strings parse and to how
 * many minutes. The second runs contains() over a table of ranges and moments, including ranges
 * that wrap past midnight. The third checks weekShare() against a count, minute by minute over one
 * week, of the moments contains() accepts.
 */
#include "engine/WorkingHours.h"

#include <gtest/gtest.h>

#include <optional>

TEST(WorkingHoursTest, ClockTimesAndWeekdaysAreReadStrictly)
{
    // Minutes are hours × 60 + minutes, so "9:05" gives 545; spaces around the text are accepted,
    // while 24:00, minute 60, a missing or extra colon, a sign and letters all give no value.
    const std::pair<const char*, std::optional<int>> times[] = {
        { "09:00", 540 }, { "9:05", 545 }, { " 23:59 ", 1439 }, { "00:00", 0 },
        { "24:00", {} },  { "12:60", {} }, { "12", {} },        { "", {} },
        { "1:2:3", {} },  { "-1:00", {} }, { "0900", {} },      { "ab:cd", {} },
    };
    for (const auto& [text, minutes] : times) {
        EXPECT_EQ(engine::parseClockTime(text), minutes) << text;
    }
    // Seven characters of '0' or '1', index 0 being Monday as weekdayIndex shows below; "1111100"
    // sets Monday to Friday.
    EXPECT_EQ(engine::parseWeekdays("1111100"),
              (engine::Weekdays{ true, true, true, true, true, false, false }));
    // Six or eight characters, a digit other than 0 or 1, and the empty string are all rejected.
    for (const char* bad : { "111110", "11111000", "1111120", "" }) {
        EXPECT_FALSE(engine::parseWeekdays(bad).has_value()) << bad;
    }
}

TEST(WorkingHoursTest, RangeOnItsDaysAndOverMidnight)
{
    // 2015-12-21 was a Monday; 2015-12-25 a Friday.
    const auto at = [](int day, int hour, int minute) {
        return engine::encodeDateTime({ 2015, 12, day, hour, minute, 0, 0 });
    };
    const engine::Weekdays everyDay{ true, true, true, true, true, true, true };
    const engine::Weekdays weekdays{ true, true, true, true, true, false, false };
    const engine::Weekdays fridayOnly{ false, false, false, false, true, false, false };
    struct Case
    {
        const char* what;
        std::optional<int> from;
        std::optional<int> to;
        engine::Weekdays days;
        engine::DateTime when;
        bool inside;
    };
    // Ranges run from the start included to the end excluded; no range, only a start, or equal
    // ends all mean the whole day, and 1320–360 means 22:00 to 06:00 the next morning.
    const Case cases[] = {
        { "no range", {}, {}, everyDay, at(21, 3, 0), true },
        { "only a start", 540, {}, everyDay, at(21, 3, 0), true },
        { "start included", 540, 1080, everyDay, at(21, 9, 0), true },
        { "end excluded", 540, 1080, everyDay, at(21, 18, 0), false },
        { "before", 540, 1080, everyDay, at(21, 8, 59), false },
        { "equal ends: the whole day", 540, 540, everyDay, at(21, 3, 0), true },
        { "Saturday off", 540, 1080, weekdays, at(26, 10, 0), false },
        { "Saturday off, whole day", {}, {}, weekdays, at(26, 10, 0), false },
        { "over midnight, evening", 1320, 360, everyDay, at(21, 23, 0), true },
        { "over midnight, morning", 1320, 360, everyDay, at(21, 5, 59), true },
        { "over midnight, day", 1320, 360, everyDay, at(21, 12, 0), false },
        // The night belongs to the day it starts on.
        { "Friday night, Saturday morning", 1320, 360, fridayOnly, at(26, 3, 0), true },
        { "Friday morning is Thursday's night", 1320, 360, fridayOnly, at(25, 3, 0), false },
        { "Friday evening", 1320, 360, fridayOnly, at(25, 22, 30), true },
    };
    for (const Case& c : cases) {
        // The night's morning part is checked against the weekday the range started on, so 03:00
        // on Saturday is inside a Friday-only night.
        EXPECT_EQ((engine::WorkingHours{ c.from, c.to, c.days }.contains(c.when)), c.inside)
            << c.what;
    }
    // Monday at midnight gives 0 and Sunday at 23:59 gives 6.
    EXPECT_EQ(engine::weekdayIndex(at(21, 0, 0)), 0);
    EXPECT_EQ(engine::weekdayIndex(at(27, 23, 59)), 6);
}

TEST(WorkingHoursTest, WeekShareIsTheShareOfMinutesTaken)
{
    // Counted minute by minute over a week from Monday 2015-12-21, for each kind of range.
    const engine::Weekdays weekdays{ true, true, true, true, true, false, false };
    const engine::Weekdays fridayOnly{ false, false, false, false, true, false, false };
    // The last case is a one-minute range on no day at all.
    const engine::WorkingHours cases[] = {
        {},
        { 540, 1080, weekdays },
        { 1320, 360, fridayOnly },
        { 1320, 360, weekdays },
        { 540, 540, fridayOnly },
        { 540, {}, weekdays },
        { 0, 1, {} },
    };
    const engine::DateTime monday = engine::encodeDateTime({ 2015, 12, 21, 0, 0, 0, 0 });
    for (const engine::WorkingHours& hours : cases) {
        int taken = 0;
        // Sunday night's part after midnight falls on the Monday morning of the same week.
        for (int minute = 0; minute < 7 * 24 * 60; ++minute) {
            // A DateTime counts days, so (minute + 0.5) / 1440 samples the middle of each minute;
            // minute 540 becomes Monday 09:00:30.
            taken += hours.contains(monday + (minute + 0.5) / (24.0 * 60)) ? 1 : 0;
        }
        // For 09:00–18:00 on weekdays, 9 × 60 × 5 = 2700 of 10080 minutes are taken, a share of
        // about 0.268.
        EXPECT_NEAR(hours.weekShare(), taken / (7.0 * 24 * 60), 1e-9)
            << hours.from.value_or(-1) << "–" << hours.to.value_or(-1);
    }
}
