/*
 * Adapts a shared PortalScreenCast to the ScreenGrabber and CursorSource interfaces. grab() drives
 * the cast: an idle or failed cast is started and the grab throws, a starting cast throws
 * not-ready, and an ended stream restarts the cast and throws why. nextPictureDue stores the due
 * time and, while pausing is on, hands it to the stream's planPictures. A stream whose wake stalls
 * turns pausing off for this grabber and restarts the cast.
 */
#include "PortalScreenGrabber.h"

#include "PipeWireStream.h"
#include "PortalScreenCast.h"
#include "engine/Error.h"

#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

engine::Error notReady()
{
    return grabFailure(engine::Failure::ScreenCastNotReady);
}

} // namespace

PortalScreenGrabber::PortalScreenGrabber(std::shared_ptr<PortalScreenCast> cast)
    : m_cast(std::move(cast))
{
    const char* stayAwake = std::getenv("DRAVIN_PORTAL_STAY_AWAKE");
    // Pausing stays on unless the variable is exactly "1"; "true" or "2" leave it on.
    m_pauses = !(stayAwake && std::strcmp(stayAwake, "1") == 0);
}

void PortalScreenGrabber::nextPictureDue(std::optional<std::chrono::steady_clock::time_point> due)
{
    // Recorded even when not streaming, so a later grab plans pictures with this due time.
    m_told = true;
    m_due = due;
    PortalScreenCast& cast = *m_cast;
    if (!m_pauses || cast.state() != PortalScreenCast::State::Streaming)
        return;
    // A cast that ended while paused is opened again now, not at the picture.
    if (cast.ended()) {
        cast.restart();
        return;
    }
    // In Streaming the cast always holds a stream: its state becomes Streaming only after the
    // stream is built, and each reset of the stream is followed by a state change.
    PipeWireStream& stream = *cast.stream();
    if (stream.wakeStalled()) {
        m_pauses = false;
        cast.restart();
        return;
    }
    stream.planPictures(due);
}

ScreenRect PortalScreenGrabber::primaryRect()
{
    return m_cast->rect();
}

bool PortalScreenGrabber::embedPointer(bool wanted)
{
    m_cast->wantPointer(wanted);
    // False for Metadata or Hidden; after a restart triggered by wantPointer this is the mode of
    // the coming session.
    return m_cast->pointer() == PortalScreenCast::Pointer::Embedded;
}

GrabbedFrame PortalScreenGrabber::grab()
{
    PortalScreenCast& cast = *m_cast;
    switch (cast.state()) {
        case PortalScreenCast::State::Idle:
        case PortalScreenCast::State::Failed: {
            // Asks again; a start that fails at once (no session bus) says why right away.
            std::optional<engine::Error> why = cast.failure();
            cast.start();
            if (!why)
                why = cast.failure();
            throw why ? *why : notReady();
        }
        case PortalScreenCast::State::Starting:
            throw notReady();
        case PortalScreenCast::State::Streaming:
            break;
    }
    if (cast.ended()) {
        // Read before restart(), which drops the stream and session it is built from.
        const engine::Error interrupted = cast.interruption();
        cast.restart();
        throw interrupted;
    }

    PipeWireStream& stream = *cast.stream();
    // A resting stream is woken; its frames from before are of a past screen.
    if (!stream.active())
        stream.setActive(true);
    // Only the first grab of a stream or of a wake waits, and only for PipeWire's thread: the
    // window's event loop is not re-entered.
    const bool fresh = m_sessionSeen != cast.generation() || stream.awaitingWake();
    engine::FrameView view;
    const PipeWireStream::Copy copied = stream.copyNewest(
        m_pixels, view, fresh ? cast.firstFrameWait() : std::chrono::milliseconds(0));
    // An ended stream is not planned; it is restarted below.
    if (m_told && m_pauses && copied != PipeWireStream::Copy::Ended) {
        if (copied == PipeWireStream::Copy::NoFrameYet && stream.wakeStalled()) {
            // Lost is this picture only: the next cast is not paused.
            m_pauses = false;
            cast.restart();
            throw notReady();
        }
        stream.planPictures(m_due);
    }
    switch (copied) {
        case PipeWireStream::Copy::Copied:
            break;
        case PipeWireStream::Copy::NoFrameYet:
            throw notReady();
        case PipeWireStream::Copy::Ended: {
            const engine::Error interrupted = grabFailure(engine::Failure::ScreenCastInterrupted,
                                                          {},
                                                          engine::Cause::InDetail,
                                                          stream.endReason());
            cast.restart();
            throw interrupted;
        }
    }
    // Updated only after a copy succeeded, so grabs that threw keep the first-frame wait.
    m_sessionSeen = cast.generation();
    m_lastAge = std::chrono::steady_clock::now() - stream.copiedFrameTime();
    ScreenRect rect = cast.rect();
    // Size comes from the copied frame, position from the cast.
    rect.width = view.width;
    rect.height = view.height;
    return { view, rect };
}

PortalCursorSource::PortalCursorSource(std::shared_ptr<PortalScreenCast> cast)
    : m_cast(std::move(cast))
{}

bool PortalCursorSource::current(engine::CursorImage& out)
{
    const PortalScreenCast& cast = *m_cast;
    if (cast.state() != PortalScreenCast::State::Streaming ||
        cast.pointer() != PortalScreenCast::Pointer::Metadata || !cast.stream() ||
        !cast.stream()->cursor(out))
        return false;
    const ScreenRect rect = cast.rect();
    // Shifts stream coordinates by the monitor's position: cursor (10,20) on a monitor at (1920,0)
    // becomes (1930,20).
    out.x += rect.x;
    out.y += rect.y;
    return true;
}

std::shared_ptr<PortalScreenCast> startPortalScreenCast(PortalOptions options)
{
    auto cast = std::make_shared<PortalScreenCast>(std::move(options));
    // Started at creation, so the portal's dialog can appear before the first grab.
    cast->start();
    return cast;
}

std::unique_ptr<ScreenGrabber> makePortalScreenGrabber(std::shared_ptr<PortalScreenCast> cast)
{
    return std::make_unique<PortalScreenGrabber>(std::move(cast));
}

std::unique_ptr<CursorSource> makePortalCursorSource(std::shared_ptr<PortalScreenCast> cast)
{
    return std::make_unique<PortalCursorSource>(std::move(cast));
}

} // namespace platform
