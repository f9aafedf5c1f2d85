#include "PortalScreenGrabber.h"

#include "PipeWireStream.h"
#include "PortalScreenCast.h"
#include "engine/Error.h"

namespace platform {

namespace {

engine::Error notReady()
{
    return grabFailure(engine::Failure::ScreenCastNotReady);
}

} // namespace

PortalScreenGrabber::PortalScreenGrabber(std::shared_ptr<PortalScreenCast> cast)
    : m_cast(std::move(cast))
{}

ScreenRect PortalScreenGrabber::primaryRect()
{
    return m_cast->rect();
}

bool PortalScreenGrabber::embedPointer(bool wanted)
{
    m_cast->wantPointer(wanted);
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
        const engine::Error interrupted = cast.interruption();
        cast.restart();
        throw interrupted;
    }

    PipeWireStream& stream = *cast.stream();
    // Only the first grab of a stream waits, and only for PipeWire's thread: the window's
    // event loop is not re-entered.
    const bool fresh = m_sessionSeen != cast.generation();
    engine::FrameView view;
    switch (stream.copyNewest(
        m_pixels, view, fresh ? cast.firstFrameWait() : std::chrono::milliseconds(0))) {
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
    m_sessionSeen = cast.generation();
    m_lastAge = std::chrono::steady_clock::now() - stream.copiedFrameTime();
    ScreenRect rect = cast.rect();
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
    out.x += rect.x;
    out.y += rect.y;
    return true;
}

std::shared_ptr<PortalScreenCast> startPortalScreenCast(PortalOptions options)
{
    auto cast = std::make_shared<PortalScreenCast>(std::move(options));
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
