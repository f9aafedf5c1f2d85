#include "BrowseView.h"

#include <algorithm>

namespace app {

namespace {
constexpr int SecondsPerDay = 86400;
}

int timelineSecondAt(int x, int width)
{
    if (width <= 0) {
        return 0;
    }
    const long long second =
        static_cast<long long>(std::clamp(x, 0, width)) * SecondsPerDay / width;
    return static_cast<int>(std::min<long long>(second, SecondsPerDay - 1));
}

int timelineX(int second, int width)
{
    if (width <= 0) {
        return 0;
    }
    const long long x =
        static_cast<long long>(std::clamp(second, 0, SecondsPerDay - 1)) * width / SecondsPerDay;
    return static_cast<int>(std::min<long long>(x, width - 1));
}

std::vector<float> timelineDensity(const BrowseTimeline& timeline, int width)
{
    std::vector<float> heights(static_cast<std::size_t>(std::max(width, 0)), 0.0f);
    if (width <= 0) {
        return heights;
    }
    // Each column sums the minutes it covers; a column narrower than a minute shows the
    // minute it falls in.
    std::vector<unsigned> sums(heights.size(), 0);
    for (int minute = 0; minute < 1440; ++minute) {
        const unsigned count = timeline.perMinute[static_cast<std::size_t>(minute)];
        if (count == 0) {
            continue;
        }
        const int from = timelineX(minute * 60, width);
        const int to = std::max(from, timelineX(minute * 60 + 59, width));
        for (int x = from; x <= to; ++x) {
            sums[static_cast<std::size_t>(x)] += count;
        }
    }
    const unsigned busiest = *std::max_element(sums.begin(), sums.end());
    if (busiest == 0) {
        return heights;
    }
    for (std::size_t x = 0; x < sums.size(); ++x) {
        if (sums[x] > 0) {
            heights[x] = std::max(0.15f, static_cast<float>(sums[x]) / static_cast<float>(busiest));
        }
    }
    return heights;
}

} // namespace app
