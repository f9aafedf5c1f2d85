#include "CaptureSchedule.h"

#include "TextValues.h"

#include <cstdint>

namespace engine {

namespace {

// How far a name may be from the moment of the grab: names carry whole seconds.
constexpr std::int64_t NameTolerance = 1000;

} // namespace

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
    m_reanchor = false;
    m_countdown = intervalText;
}

void CaptureSchedule::intervalChanged(const std::string& intervalText)
{
    restartCountdown(intervalText);
    m_reanchor = true;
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
    std::int64_t a = strToInt(m_countdown);
    if (a == 1) {
        if (m_lastCapTime == NoTimeSentinel || m_reanchor) {
            restartChain(now);
        } else {
            const std::int64_t step = std::int64_t{ strToInt(intervalText) } * 1000;
            const DateTime nominal = addMilliseconds(m_lastCapTime, step);
            const std::int64_t off = toMilliseconds(now) - toMilliseconds(nominal);
            if (off >= NameTolerance || off <= -NameTolerance) {
                restartChain(now);
            } else {
                m_picTime = nominal;
                m_lastCapTime = nominal;
            }
        }
        capture(m_picTime);
        m_countdown = intervalText;
        a = std::int64_t{ strToInt(intervalText) } + 1;
    }
    m_countdown = std::to_string(a - 1);
}

void CaptureSchedule::restartCountdown(const std::string& intervalText)
{
    m_countdown = intervalText;
}

void CaptureSchedule::restartChain(DateTime now)
{
    m_lastCapTime = now;
    m_picTime = now;
    m_reanchor = false;
}

} // namespace engine
