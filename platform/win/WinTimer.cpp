#include "WinTimer.h"

#include <map>

namespace platform {

namespace {

// Thread timers carry no user data: the callback finds its object by the timer's id.
std::map<UINT_PTR, WinTimer*>& timersById()
{
    static std::map<UINT_PTR, WinTimer*> timers;
    return timers;
}

} // namespace

WinTimer::~WinTimer()
{
    stop();
}

void WinTimer::start(int periodMs)
{
    m_period = periodMs > 0 ? static_cast<std::uint64_t>(periodMs) : 1;
    m_start = GetTickCount64();
    m_tick = 1;
    arm();
}

void WinTimer::stop()
{
    if (m_id != 0) {
        KillTimer(nullptr, m_id);
        timersById().erase(m_id);
        m_id = 0;
    }
}

void WinTimer::arm()
{
    const std::uint64_t due = m_start + m_tick * m_period;
    const std::uint64_t now = GetTickCount64();
    const UINT left = due > now ? static_cast<UINT>(due - now) : USER_TIMER_MINIMUM;
    // Passing the current id replaces that timer rather than adding one.
    const UINT_PTR id = SetTimer(nullptr, m_id, left, &WinTimer::timerProc);
    if (id != m_id) {
        if (m_id != 0)
            timersById().erase(m_id);
        m_id = id;
        if (id != 0)
            timersById()[id] = this;
    }
}

void WinTimer::fire()
{
    const std::uint64_t elapsed = GetTickCount64() - m_start;
    if (elapsed < m_tick * m_period) {
        arm(); // woke early
        return;
    }
    m_tick = elapsed / m_period + 1;
    // Re-armed before the handler runs, so a handler that opens a modal box does not stall it.
    arm();
    if (onTimeout)
        onTimeout();
}

void CALLBACK WinTimer::timerProc(HWND, UINT, UINT_PTR id, DWORD)
{
    const auto found = timersById().find(id);
    if (found != timersById().end())
        found->second->fire();
}

} // namespace platform
