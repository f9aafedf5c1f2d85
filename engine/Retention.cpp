/*
 * Decides which day folders count as expired and when the clock can be trusted to decide that.
 * dayFolderDate and clearingFolderDay recognise the names of day folders and of the leftovers from
 * interrupted clearing. dayExpired compares whole-day parts, and checkRetentionClock applies it to
 * recently written folders before checking the newest folder's date.
 */
#include "Retention.h"

#include <cmath>

namespace engine {

std::optional<DateTime> dayFolderDate(std::string_view name)
{
    // Fixed positions: four digits, dash, two digits, dash, two digits, with every digit checked
    // below.
    if (name.size() != 10 || name[4] != '-' || name[7] != '-') {
        return std::nullopt;
    }
    int fields[3] = {};
    const std::size_t starts[3] = { 0, 5, 8 };
    const std::size_t lengths[3] = { 4, 2, 2 };
    for (int i = 0; i < 3; ++i) {
        for (std::size_t k = 0; k < lengths[i]; ++k) {
            const char c = name[starts[i] + k];
            if (c < '0' || c > '9') {
                return std::nullopt;
            }
            fields[i] = fields[i] * 10 + (c - '0');
        }
    }
    const DateTimeParts parts{ fields[0], fields[1], fields[2], 0, 0, 0, 0 };
    // Days past the month's end are caught by the round trip below rather than here.
    if (parts.year < 1900 || parts.month < 1 || parts.month > 12 || parts.day < 1) {
        return std::nullopt;
    }
    const DateTime date = encodeDateTime(parts);
    // 2015-02-30 would come back as March: not a real date, not a day folder.
    const DateTimeParts back = decodeDateTime(date);
    if (back.year != parts.year || back.month != parts.month || back.day != parts.day) {
        return std::nullopt;
    }
    return date;
}

bool dayExpired(DateTime date, DateTime today, int keepDays)
{
    // Whole-day difference: with keepDays 30, a folder 30 days back gives 30 >= 30 and expires,
    // while one 29 days back is kept.
    return keepDays > 0 && std::floor(today) - std::floor(date) >= keepDays;
}

std::string clearingFolderDay(std::string_view name)
{
    constexpr std::string_view marker = ".deleting-";
    // At least one character must follow ".deleting-" (1 + 10 + 10 = 21 characters before it), and
    // the date inside must itself be a real day.
    if (name.size() <= 1 + 10 + marker.size() || name.front() != '.' ||
        name.substr(11, marker.size()) != marker || !dayFolderDate(name.substr(1, 10))) {
        return {};
    }
    for (const char c : name.substr(11 + marker.size())) {
        if (c < '0' || c > '9') {
            return {};
        }
    }
    return std::string(name.substr(1, 10));
}

RetentionClockCheck checkRetentionClock(DateTime today,
                                        int keepDays,
                                        std::optional<DateTime> newestWithPictures,
                                        const std::vector<DateTime>& recentlyWritten)
{
    const double todayDay = std::floor(today);
    // A recently written folder that would expire is checked first and wins over the other
    // verdicts.
    for (const DateTime day : recentlyWritten) {
        if (dayExpired(day, today, keepDays)) {
            return { RetentionClock::RecentPicturesExpired, std::floor(day) };
        }
    }
    if (newestWithPictures) {
        const double newest = std::floor(*newestWithPictures);
        if (newest > todayDay) {
            return { RetentionClock::PicturesAfterToday, newest };
        }
        // Allows two days beyond keepDays: with keepDays 30, newest pictures 33 days back are
        // flagged, while 32 days back is still sane.
        if (todayDay - newest > keepDays + 2) {
            return { RetentionClock::NewestPicturesExpired, newest };
        }
    }
    return {};
}

} // namespace engine
