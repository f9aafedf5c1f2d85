#pragma once

#include "platform/ActivitySources.h"

#include <windows.h>

namespace platform {

// Idle time from GetLastInputInfo: the tick of the last keyboard or mouse input of the session.
class WinIdleSource : public IdleSource
{
public:
    bool available() const override { return true; }
    void watch(std::chrono::milliseconds threshold) override { m_threshold = threshold; }
    bool idle() override;

private:
    std::chrono::milliseconds m_threshold{ 0 };
};

// Locked between the session's lock and unlock notifications (WTSRegisterSessionNotification),
// delivered to a message-only window of its own through the thread's message loop. Made on
// the window's thread.
class WinLockSource : public LockSource
{
public:
    WinLockSource();
    ~WinLockSource() override;
    WinLockSource(const WinLockSource&) = delete;
    WinLockSource& operator=(const WinLockSource&) = delete;

    bool available() const override { return m_registered; }
    bool locked() override { return m_locked; }
    // The window the notifications go to.
    HWND window() const { return m_window; }

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_window = nullptr;
    bool m_registered = false;
    bool m_locked = false;
};

// The foreground window: its title, its program's image name (without the folder) and its
// frame as the desktop window manager draws it, in the screen coordinates the GDI grab uses.
class WinForegroundSource : public ForegroundSource
{
public:
    bool available() const override { return true; }
    bool tellsGeometry() const override { return true; }
    std::optional<ForegroundWindow> foreground() override;
};

} // namespace platform
