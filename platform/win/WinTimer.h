#pragma once

#include "platform/Timer.h"

#include <cstdint>

#include <windows.h>

namespace platform {

// A thread timer (SetTimer) re-armed on each tick for the time left to start + k × period on
// the monotonic tick count, so lateness never accumulates; missed deadlines are skipped.
// Ticks arrive through the thread's message loop, modal boxes' loops included.
class WinTimer final : public Timer
{
public:
    WinTimer() = default;
    ~WinTimer() override;
    WinTimer(const WinTimer&) = delete;
    WinTimer& operator=(const WinTimer&) = delete;

    void start(int periodMs) override;
    void stop() override;
    bool active() const override { return m_id != 0; }

private:
    static void CALLBACK timerProc(HWND, UINT, UINT_PTR id, DWORD);
    void arm();
    void fire();

    UINT_PTR m_id = 0;
    std::uint64_t m_start = 0;
    std::uint64_t m_period = 1000;
    std::uint64_t m_tick = 0;
};

} // namespace platform
