/*
 * Holds a ring of the last five encode times and answers, from their median, the interval and the
 * worker's other work, whether one JPEG should be encoded in bands.
 */
#include "JpegBandsChoice.h"

#include <algorithm>

namespace engine {

RecentTimes::RecentTimes(std::initializer_list<std::chrono::microseconds> times)
{
    for (const std::chrono::microseconds time : times)
        add(time);
}

void RecentTimes::add(std::chrono::microseconds time)
{
    m_times[m_next] = time;
    // After five adds, the sixth overwrites the oldest time.
    m_next = (m_next + 1) % Kept;
    m_count = std::min(m_count + 1, Kept);
}

void RecentTimes::clear()
{
    // Old times stay in the array, but median reads only the first m_count entries.
    m_count = 0;
    m_next = 0;
}

std::chrono::microseconds RecentTimes::median() const
{
    if (m_count == 0)
        return std::chrono::microseconds(0);
    // Until the ring is full the times sit at its start.
    std::array<std::chrono::microseconds, Kept> sorted = m_times;
    const auto end = sorted.begin() + static_cast<std::ptrdiff_t>(m_count);
    const auto middle = sorted.begin() + static_cast<std::ptrdiff_t>(m_count / 2);
    // With four times, the middle index is 2, the later of the two middles.
    std::nth_element(sorted.begin(), middle, end);
    return *middle;
}

bool jpegBandsPay(const JpegBandsQuestion& question)
{
    if (question.threads < 2)
        return false;
    if (!question.interval)
        return true;
    if (question.oneThread.empty() || question.bandedSinceTimed >= JpegRetimeAfterBanded)
        return false;
    // For an interval of 100 ms the budget is 80 ms, so a 70 ms median plus 15 ms of other work
    // exceeds it and bands are chosen.
    const std::chrono::microseconds budget = *question.interval * 4 / 5;
    return question.oneThread.median() + question.otherWork > budget;
}

} // namespace engine
