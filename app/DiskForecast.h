#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace app {

// What the current settings will cost on disk, from what the recent pictures cost.
struct ForecastInputs
{
    // The average size of the recent pictures (or of one encoded for the estimate).
    double averagePictureBytes = 0;
    // Seconds between scheduled pictures; below 1 counts as 1.
    int intervalSeconds = 1;
    // The share of the week's seconds in which pictures are taken (the working hours and
    // days); 1 without such a rule.
    double activeShare = 1;
    // The share of scheduled pictures recently not written because the screen had not
    // changed.
    double skipRate = 0;
    // Days of pictures retention keeps; 0 keeps every day.
    int keepDays = 0;
    // Free bytes on the root's disk, when known.
    std::optional<std::uintmax_t> freeBytes;
};

struct Forecast
{
    // Bytes a day, averaged over the week.
    double bytesPerDay = 0;
    // Whole days until the disk is full; none when the free space is not known, nothing is
    // written, or retention keeps the size bounded.
    std::optional<std::uintmax_t> daysLeft;
    // With retention: the size the kept days settle at.
    std::optional<double> keptBytes;
};

Forecast forecastDisk(const ForecastInputs& inputs);

// "按当前设置约 1.2 GB/天，剩余空间约可用 40 天", or with retention
// "按当前设置约 1.2 GB/天，保留 30 天共约 36.0 GB".
std::string forecastText(const Forecast& forecast, int keepDays);

} // namespace app
