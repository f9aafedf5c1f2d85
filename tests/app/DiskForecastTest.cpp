// What the settings will cost on disk, said on the root page.
#include "app/DiskForecast.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

constexpr double KB = 1024;
constexpr std::uintmax_t GB = 1024ull * 1024 * 1024;

TEST(DiskForecast, FollowsTheIntervalHoursSkipsAndRetention)
{
    struct Case
    {
        const char* what;
        app::ForecastInputs inputs;
        const char* said;
    };
    // 100 KB pictures every 15 s: 5,760 a day, 562.5 MB.
    const Case cases[] = {
        { "every picture, 10 GB free",
          { 100 * KB, 15, 1, 0, 0, 10 * GB },
          "按当前设置约 562.5 MB/天，剩余空间约可用 18 天" },
        { "free space not known",
          { 100 * KB, 15, 1, 0, 0, std::nullopt },
          "按当前设置约 562.5 MB/天" },
        { "09:00–18:00 on weekdays: 9/24 of 5/7 of the week",
          { 100 * KB, 15, 9.0 / 24 * 5 / 7, 0, 0, 10 * GB },
          "按当前设置约 150.7 MB/天，剩余空间约可用 67 天" },
        { "half the pictures skipped as unchanged",
          { 100 * KB, 15, 1, 0.5, 0, 10 * GB },
          "按当前设置约 281.2 MB/天，剩余空间约可用 36 天" },
        { "retention keeps 30 days",
          { 100 * KB, 15, 1, 0, 30, 10 * GB },
          "按当前设置约 562.5 MB/天，保留 30 天共约 16.5 GB" },
        { "less than a day left",
          { 100 * KB, 15, 1, 0, 0, 100 * 1024 * 1024 },
          "按当前设置约 562.5 MB/天，剩余空间不足 1 天" },
        { "no working day at all", { 100 * KB, 15, 0, 0, 0, 10 * GB }, "按当前设置约 0 B/天" },
        { "an interval of 0 counts as 1 s",
          { 1 * KB, 0, 1, 0, 0, std::nullopt },
          "按当前设置约 84.4 MB/天" },
        { "out-of-range shares are clamped",
          { 1 * KB, 1, 7, -3, 0, std::nullopt },
          "按当前设置约 84.4 MB/天" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(app::forecastText(app::forecastDisk(c.inputs), c.inputs.keepDays), c.said);
    }
}

} // namespace
