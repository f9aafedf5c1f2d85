#include "PortalScreenGrabber.h"

#include "PipeWireStream.h"
#include "PortalScreenCast.h"
#include "engine/Error.h"

namespace platform {

namespace {

const char* const NotReady =
    "屏幕录制尚未就绪：正在等待桌面的屏幕共享许可和第一帧画面，请稍后再截屏";

std::string endedMessage(const std::string& reason)
{
    return "屏幕录制已中断（" + reason + "），下次截屏时将重新连接";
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
            std::string why = cast.failure();
            cast.start();
            if (why.empty())
                why = cast.failure();
            throw engine::Error(why.empty() ? NotReady : why);
        }
        case PortalScreenCast::State::Starting:
            throw engine::Error(NotReady);
        case PortalScreenCast::State::Streaming:
            break;
    }
    if (cast.ended()) {
        const std::string reason = cast.endReason();
        cast.restart();
        throw engine::Error(endedMessage(reason));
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
            throw engine::Error(NotReady);
        case PipeWireStream::Copy::Ended: {
            const std::string reason = stream.endReason();
            cast.restart();
            throw engine::Error(endedMessage(reason));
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
