#pragma once

#include <cstdint>

namespace engine {

// Local time as a count of days since 1899-12-30 00:00; the fraction is the time of day.
using DateTime = double;

// 1990-01-01 00:00:00: "no scheduled picture yet". Compared for exact equality.
inline constexpr DateTime NoTimeSentinel = 32874.0;

inline constexpr std::int64_t MillisecondsPerDay = 86'400'000;

struct DateTimeParts
{
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

DateTime encodeDateTime(const DateTimeParts& parts);
DateTimeParts decodeDateTime(DateTime value);

// Whole milliseconds since 1899-12-30, rounded to the nearest millisecond.
std::int64_t toMilliseconds(DateTime value);
DateTime fromMilliseconds(std::int64_t milliseconds);

// Exact over any number of additions: the sum is formed in integer milliseconds.
DateTime addMilliseconds(DateTime value, std::int64_t milliseconds);

// Source of the current local date-time; tests pass a fake.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual DateTime now() const = 0;
};

} // namespace engine
