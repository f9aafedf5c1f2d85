#include "WorkingHours.h"

#include "TextValues.h"

#include <cmath>

namespace engine {
namespace {

std::optional<int> twoDigits(std::string_view text)
{
    if (text.empty() || text.size() > 2) {
        return std::nullopt;
    }
    int value = 0;
    for (const char ch : text) {
        if (ch < '0' || ch > '9') {
            return std::nullopt;
        }
        value = value * 10 + (ch - '0');
    }
    return value;
}

} // namespace

std::optional<int> parseClockTime(std::string_view text)
{
    const std::string trimmed = trim(text);
    const std::size_t colon = trimmed.find(':');
    if (colon == std::string::npos) {
        return std::nullopt;
    }
    const auto hours = twoDigits(std::string_view(trimmed).substr(0, colon));
    const auto minutes = twoDigits(std::string_view(trimmed).substr(colon + 1));
    if (!hours || !minutes || *hours > 23 || *minutes > 59) {
        return std::nullopt;
    }
    return *hours * 60 + *minutes;
}

std::optional<Weekdays> parseWeekdays(std::string_view text)
{
    const std::string trimmed = trim(text);
    Weekdays days{};
    if (trimmed.size() != days.size()) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < days.size(); ++i) {
        if (trimmed[i] != '0' && trimmed[i] != '1') {
            return std::nullopt;
        }
        days[i] = trimmed[i] == '1';
    }
    return days;
}

int weekdayIndex(DateTime value)
{
    // Day 0, 1899-12-30, was a Saturday.
    const auto day = static_cast<long long>(std::floor(value));
    return static_cast<int>(((day + 5) % 7 + 7) % 7);
}

bool WorkingHours::contains(DateTime value) const
{
    const std::int64_t ms = toMilliseconds(value);
    const std::int64_t dayMs =
        ((ms % MillisecondsPerDay) + MillisecondsPerDay) % MillisecondsPerDay;
    const int minute = static_cast<int>(dayMs / 60'000);
    const int today = weekdayIndex(value);
    const auto on = [this](int weekday) {
        return days[static_cast<std::size_t>((weekday + 7) % 7)];
    };
    if (!from || !to || *from == *to) {
        return on(today);
    }
    if (*from < *to) {
        return on(today) && minute >= *from && minute < *to;
    }
    // Over midnight: the evening part belongs to today, the morning part to yesterday.
    if (minute >= *from) {
        return on(today);
    }
    return minute < *to && on(today - 1);
}

double WorkingHours::weekShare() const
{
    constexpr int MinutesPerDay = 24 * 60;
    int minutes = MinutesPerDay;
    if (from && to && *from != *to) {
        // A range over midnight belongs to the day it starts on, so each day holds it once.
        minutes = ((*to - *from) % MinutesPerDay + MinutesPerDay) % MinutesPerDay;
    }
    int dayCount = 0;
    for (const bool on : days) {
        dayCount += on ? 1 : 0;
    }
    return static_cast<double>(minutes) * dayCount / (7.0 * MinutesPerDay);
}

} // namespace engine
