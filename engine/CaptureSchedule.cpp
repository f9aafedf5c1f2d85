#include "CaptureSchedule.h"

#include "TextValues.h"

#include <cstdint>

namespace engine {

void CaptureSchedule::start(const std::string& intervalText)
{
    m_running = true;
    m_countdown = intervalText;
}

void CaptureSchedule::stop(const std::string& intervalText)
{
    m_running = false;
    m_lastCapTime = NoTimeSentinel;
    m_picTime = NoTimeSentinel;
    m_countdown = intervalText;
}

void CaptureSchedule::intervalChanged(const std::string& intervalText)
{
    m_countdown = intervalText;
}

void CaptureSchedule::tick(DateTime now,
                           const std::string& intervalText,
                           const std::function<void(DateTime)>& capture)
{
    if (!m_running)
        return;
    int a = strToInt(m_countdown);
    if (a < 1) {
        // A typed interval of 0 (or less) would otherwise count below zero forever.
        const auto typed = tryStrToInt(intervalText);
        if (typed && *typed < 1)
            a = 1;
    }
    if (a == 1) {
        if (m_lastCapTime == NoTimeSentinel) {
            m_lastCapTime = now;
            m_picTime = now;
        } else {
            const std::int64_t step = std::int64_t{ effectiveInterval(intervalText) } * 1000;
            const DateTime nominal = addMilliseconds(m_lastCapTime, step);
            const std::int64_t drift = toMilliseconds(now) - toMilliseconds(nominal);
            // A clock jump or a sleep: follow the actual time rather than keep names that
            // are off, or catch up with a burst.
            m_picTime = drift > step || drift < -step ? now : nominal;
            m_lastCapTime = m_picTime;
        }
        capture(m_picTime);
        m_countdown = intervalText;
        a = effectiveInterval(intervalText) + 1;
    }
    m_countdown = std::to_string(a - 1);
}

int CaptureSchedule::effectiveInterval(const std::string& intervalText)
{
    const int interval = strToInt(intervalText);
    return interval < 1 ? 1 : interval;
}

} // namespace engine
