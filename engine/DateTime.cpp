#include "DateTime.h"

#include <cmath>

namespace engine {

namespace {

// Day 0 of the DateTime scale, 1899-12-30, counted from 1970-01-01.
constexpr std::int64_t EpochOffsetDays = -25569;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t daysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d)
{
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(std::int64_t z, int& year, int& month, int& day)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
    year = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
    month = static_cast<int>(m);
    day = static_cast<int>(d);
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

} // namespace

DateTime encodeDateTime(const DateTimeParts& parts)
{
    const std::int64_t days = daysFromCivil(parts.year, parts.month, parts.day) - EpochOffsetDays;
    const std::int64_t ms =
        ((std::int64_t{ parts.hour } * 60 + parts.minute) * 60 + parts.second) * 1000 +
        parts.millisecond;
    return fromMilliseconds(days * MillisecondsPerDay + ms);
}

DateTimeParts decodeDateTime(DateTime value)
{
    const std::int64_t total = toMilliseconds(value);
    const std::int64_t days = floorDiv(total, MillisecondsPerDay);
    std::int64_t ms = total - days * MillisecondsPerDay;

    DateTimeParts parts;
    civilFromDays(days + EpochOffsetDays, parts.year, parts.month, parts.day);
    parts.millisecond = static_cast<int>(ms % 1000);
    ms /= 1000;
    parts.second = static_cast<int>(ms % 60);
    ms /= 60;
    parts.minute = static_cast<int>(ms % 60);
    parts.hour = static_cast<int>(ms / 60);
    return parts;
}

std::int64_t toMilliseconds(DateTime value)
{
    return std::llround(value * static_cast<double>(MillisecondsPerDay));
}

DateTime fromMilliseconds(std::int64_t milliseconds)
{
    return static_cast<double>(milliseconds) / static_cast<double>(MillisecondsPerDay);
}

DateTime addMilliseconds(DateTime value, std::int64_t milliseconds)
{
    return fromMilliseconds(toMilliseconds(value) + milliseconds);
}

} // namespace engine
