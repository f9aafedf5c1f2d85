#include "CaptureSchedule.h"

#include "TextValues.h"

#include <cstdint>

namespace engine {

void CaptureSchedule::start(const std::string& intervalText)
{
    m_running = true;
    restartCountdown(intervalText);
}

void CaptureSchedule::stop(const std::string& intervalText)
{
    m_running = false;
    m_lastCapTime = NoTimeSentinel;
    m_picTime = NoTimeSentinel;
    m_ticksSinceRestart = 0;
    m_expectedLag = 0;
    m_countdown = intervalText;
}

void CaptureSchedule::intervalChanged(const std::string& intervalText)
{
    restartCountdown(intervalText);
}

void CaptureSchedule::retryNextTick()
{
    if (m_running)
        m_countdown.assign(1, '1'); // assign(), not = "1": GCC 12 misfires -Wrestrict there
}

void CaptureSchedule::tick(DateTime now,
                           const std::string& intervalText,
                           const std::function<void(DateTime)>& capture)
{
    if (!m_running)
        return;
    ++m_ticksSinceRestart;
    int a = strToInt(m_countdown);
    if (a < 1) {
        // A typed interval of 0 (or less) would otherwise count below zero forever.
        const auto typed = tryStrToInt(intervalText);
        if (typed && *typed < 1)
            a = 1;
    }
    if (a == 1) {
        if (m_lastCapTime == NoTimeSentinel) {
            restartChain(now);
        } else {
            const std::int64_t step = std::int64_t{ effectiveInterval(intervalText) } * 1000;
            const DateTime nominal = addMilliseconds(m_lastCapTime, step);
            const std::int64_t drift =
                toMilliseconds(now) - toMilliseconds(nominal) - m_expectedLag;
            // A clock jump, a sleep or a run of failures: follow the actual time rather than
            // keep names that are off, or catch up with a burst.
            if (drift > step || drift < -step) {
                restartChain(now);
            } else {
                m_picTime = nominal;
                m_lastCapTime = nominal;
            }
        }
        m_ticksSinceRestart = 0;
        capture(m_picTime);
        m_countdown = intervalText;
        a = effectiveInterval(intervalText) + 1;
    }
    m_countdown = std::to_string(a - 1);
}

void CaptureSchedule::restartCountdown(const std::string& intervalText)
{
    // The seconds already counted are spent, so the next picture is taken that much later than
    // its name says; that gap is the user's doing, not a clock fault.
    m_expectedLag += std::int64_t{ m_ticksSinceRestart } * 1000;
    m_ticksSinceRestart = 0;
    m_countdown = intervalText;
}

void CaptureSchedule::restartChain(DateTime now)
{
    m_lastCapTime = now;
    m_picTime = now;
    m_expectedLag = 0;
}

int CaptureSchedule::effectiveInterval(const std::string& intervalText)
{
    const int interval = strToInt(intervalText);
    return interval < 1 ? 1 : interval;
}

} // namespace engine
