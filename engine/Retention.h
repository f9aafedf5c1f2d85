#pragma once

#include "DateTime.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The day a folder name stands for when it is exactly a day folder's name ("yyyy-MM-dd", a
// real date); nullopt for any other name.
std::optional<DateTime> dayFolderDate(std::string_view name);

// Whether the day folder of `date` is more than keepDays - 1 days before today: keeping 1 day
// keeps today's folder only, 30 keeps today's and the 29 before. keepDays 0 (or less) keeps
// everything. Today's folder and any later one never expire.
bool dayExpired(DateTime date, DateTime today, int keepDays);

// The day of the folder that an interrupted clearing of that day's folder leaves behind:
// ".yyyy-MM-dd.deleting-<digits>" gives "yyyy-MM-dd"; any other name gives "".
std::string clearingFolderDay(std::string_view name);

// Why the clock cannot be trusted to say which day folders have expired.
enum class RetentionClock
{
    Sane,
    // The newest folder holding pictures is dated after today: the clock runs behind.
    PicturesAfterToday,
    // Even the newest pictures are far older than the days to keep: more likely the clock ran
    // ahead than nobody took a picture for that long. A capture of today settles it.
    NewestPicturesExpired,
    // A folder written to within the last hour would expire: the clock jumped.
    RecentPicturesExpired,
};

struct RetentionClockCheck
{
    RetentionClock verdict = RetentionClock::Sane;
    // The day folder that tells so.
    DateTime day = 0;
};

// `newestWithPictures`: the date of the newest day folder holding pictures, if any;
// `recentlyWritten`: the dates of the day folders pictures went to within the last hour.
RetentionClockCheck checkRetentionClock(DateTime today,
                                        int keepDays,
                                        std::optional<DateTime> newestWithPictures,
                                        const std::vector<DateTime>& recentlyWritten);

} // namespace engine
