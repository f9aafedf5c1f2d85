#pragma once

#include "X11Display.h"
#include "platform/ActivitySources.h"

#include <memory>

namespace platform {

// Idle time from the MIT-SCREEN-SAVER extension's counter of the time since the last input.
class X11IdleSource : public IdleSource
{
public:
    explicit X11IdleSource(std::shared_ptr<Display> display);
    bool available() const override { return m_extension; }
    void watch(std::chrono::milliseconds threshold) override { m_threshold = threshold; }
    bool idle() override;

private:
    std::shared_ptr<Display> m_display;
    bool m_extension = false;
    std::chrono::milliseconds m_threshold{ 0 };
};

// Locked while the X screen saver is on (a locker such as xscreensaver or xsecurelock blanks
// through it). `session`, when given, adds what the session manager says (logind).
class X11LockSource : public LockSource
{
public:
    X11LockSource(std::shared_ptr<Display> display, std::unique_ptr<LockSource> session = {});
    bool available() const override;
    bool locked() override;

private:
    std::shared_ptr<Display> m_display;
    bool m_extension = false;
    std::unique_ptr<LockSource> m_session;
};

// The window the window manager calls active (EWMH _NET_ACTIVE_WINDOW): its title, its
// WM_CLASS and its frame, decorations included, in root-window coordinates.
class X11ForegroundSource : public ForegroundSource
{
public:
    explicit X11ForegroundSource(std::shared_ptr<Display> display);
    // Asked of the window manager each time: one may start, or be replaced, after us.
    bool available() const override;
    bool tellsGeometry() const override { return true; }
    std::optional<ForegroundWindow> foreground() override;

private:
    std::shared_ptr<Display> m_display;
};

} // namespace platform
