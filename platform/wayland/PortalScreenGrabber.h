#pragma once

#include "PortalCapture.h"
#include "platform/ScreenGrabber.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

// Grabs the newest frame of a portal screen cast: one copy (and, for formats other than BGRx,
// a byte shuffle) into a buffer kept from grab to grab. A grab before the stream's first frame,
// or after the stream ended, throws engine::Error; an ended or failed session is opened again
// at that grab, so a later grab can succeed.
class PortalScreenGrabber : public ScreenGrabber
{
public:
    explicit PortalScreenGrabber(std::shared_ptr<PortalScreenCast> cast);

    ScreenRect primaryRect() override;
    bool embedPointer(bool wanted) override;
    GrabbedFrame grab() override;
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
