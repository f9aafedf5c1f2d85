#pragma once

#include "PortalCapture.h"
#include "platform/ScreenGrabber.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

// Grabs the newest frame of a portal screen cast: one copy (and, for formats other than BGRx,
// a byte shuffle) into a buffer kept from grab to grab. A grab before the stream's first frame,
// or after the stream ended, throws engine::Error; an ended or failed session is opened again
// at that grab, so a later grab can succeed.
//
// Once told when pictures are due, it pauses the stream between them (the compositor records
// nothing then) and wakes it shortly before each; a grab while it rests wakes it and waits for
// a frame recorded after the wake. A stream that will not wake is replaced by a new cast that
// is not paused again. DRAVIN_PORTAL_STAY_AWAKE=1 keeps every stream running (for measuring).
class PortalScreenGrabber : public ScreenGrabber
{
public:
    explicit PortalScreenGrabber(std::shared_ptr<PortalScreenCast> cast);

    ScreenRect primaryRect() override;
    bool embedPointer(bool wanted) override;
    GrabbedFrame grab() override;
    void nextPictureDue(std::optional<std::chrono::steady_clock::time_point> due) override;
    // The desktop blanks what it shares while the screen is locked, or stopped the sharing.
    BlackFrame blackFrameCause() const override { return BlackFrame::LockedOrStopped; }

    // How old the frame the last grab copied was at that grab.
    std::chrono::steady_clock::duration lastFrameAge() const { return m_lastAge; }

private:
    std::shared_ptr<PortalScreenCast> m_cast;
    std::vector<std::uint8_t> m_pixels;
    // The session the last successful grab read; a new one gets its first-frame wait.
    unsigned m_sessionSeen = 0;
    std::chrono::steady_clock::duration m_lastAge{};
    // Pausing between pictures starts with the first nextPictureDue().
    bool m_told = false;
    bool m_pauses = true;
    std::optional<std::chrono::steady_clock::time_point> m_due;
};

// The pointer as the screen cast's metadata reports it, in the grabber's coordinates.
class PortalCursorSource : public CursorSource
{
public:
    explicit PortalCursorSource(std::shared_ptr<PortalScreenCast> cast);
    bool current(engine::CursorImage& out) override;

private:
    std::shared_ptr<PortalScreenCast> m_cast;
};

} // namespace platform
