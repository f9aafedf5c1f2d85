#pragma once

#include "DateTime.h"

#include <array>
#include <optional>
#include <string_view>

namespace engine {

// "HH:mm" (one or two digits each, 00:00 … 23:59) as minutes after midnight.
std::optional<int> parseClockTime(std::string_view text);

// Seven "0"/"1" digits, Monday first.
using Weekdays = std::array<bool, 7>;
inline constexpr std::string_view AllWeekdays = "1111111";
std::optional<Weekdays> parseWeekdays(std::string_view text);
// 0 for Monday … 6 for Sunday.
int weekdayIndex(DateTime value);

// When pictures may be taken: on the given weekdays, between `from` (included) and `to`
// (excluded), in minutes after midnight. A range whose end comes before its start runs over
// midnight and belongs to the day it starts on: 22:00–06:00 on Friday takes Saturday 03:00.
// No range, or one that ends where it starts, is the whole day.
struct WorkingHours
{
    std::optional<int> from;
    std::optional<int> to;
    Weekdays days{ true, true, true, true, true, true, true };

    bool contains(DateTime value) const;
    // The share of the week's minutes that contains() takes, 0 … 1.
    double weekShare() const;
};

} // namespace engine
