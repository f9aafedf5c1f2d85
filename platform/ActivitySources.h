#pragma once

#include "ScreenGrabber.h"

#include <chrono>
#include <optional>
#include <string>

namespace platform {

// What the desktop tells about the user and the screen, asked on the window's thread just
// before a capture. None of them may block for long there: a source that needs a round trip
// to another process keeps what that process last said (its signals) and answers from that.
// A source whose desktop tells nothing says so with available() == false, and the window
// disables the control that needs it.

// How long since the user last touched the keyboard or the mouse.
class IdleSource
{
public:
    virtual ~IdleSource() = default;
    virtual bool available() const = 0;
    // What counts as idle from now on; zero: nothing is watched (a source that subscribes to
    // the desktop unsubscribes).
    virtual void watch(std::chrono::milliseconds threshold) = 0;
    // Whether no input came for at least the watched time; false while nothing is watched
    // or when it cannot be told just now.
    virtual bool idle() = 0;
};

// Whether the session is locked: a capture now would show only the lock screen.
class LockSource
{
public:
    virtual ~LockSource() = default;
    virtual bool available() const = 0;
    virtual bool locked() = 0;
};

// The window in front, as far as the desktop tells it.
struct ForegroundWindow
{
    std::string title;   // UTF-8, as its title bar shows it
    std::string program; // the program's name: WM_CLASS, a Wayland app id, an image name
    // Its frame on the screen, in the same coordinates as GrabbedFrame::rect; none where the
    // desktop does not tell (a window then cannot be masked, only skipped).
    std::optional<ScreenRect> frame;
};

class ForegroundSource
{
public:
    virtual ~ForegroundSource() = default;
    virtual bool available() const = 0;
    // Whether foreground() gives frames at all (masking a window needs them).
    virtual bool tellsGeometry() const = 0;
    // Nothing when no window is in front or it cannot be told just now.
    virtual std::optional<ForegroundWindow> foreground() = 0;
};

// Stand-ins where the desktop tells nothing.
class NullIdleSource : public IdleSource
{
public:
    bool available() const override { return false; }
    void watch(std::chrono::milliseconds) override {}
    bool idle() override { return false; }
};

class NullLockSource : public LockSource
{
public:
    bool available() const override { return false; }
    bool locked() override { return false; }
};

class NullForegroundSource : public ForegroundSource
{
public:
    bool available() const override { return false; }
    bool tellsGeometry() const override { return false; }
    std::optional<ForegroundWindow> foreground() override { return std::nullopt; }
};

} // namespace platform
