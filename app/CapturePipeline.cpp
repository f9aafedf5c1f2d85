#include "CapturePipeline.h"

#include "engine/CursorImage.h"
#include "engine/PicturePath.h"
#include "engine/Utf8Path.h"
#include "platform/AtomicFile.h"

#include <cstring>

namespace app {

CapturePipeline::CapturePipeline(platform::ScreenGrabber& grabber,
                                 platform::CursorSource& cursor,
                                 platform::TextPainter& painter)
    : m_grabber(grabber)
    , m_cursor(cursor)
    , m_painter(painter)
{}

engine::MarkPoint CapturePipeline::grabAndDraw(const CaptureRequest& request,
                                               engine::FrameView& frame)
{
    const platform::GrabbedFrame grabbed = m_grabber.grab();
    frame = grabbed.frame;

    if (request.includeCursor) {
        engine::CursorImage cursor;
        if (m_cursor.current(cursor)) {
            cursor.x -= grabbed.rect.x;
            cursor.y -= grabbed.rect.y;
            engine::blendCursor(frame, cursor);
        }
    }

    const platform::TextExtent extent = m_painter.measure(request.markText, request.markFont);
    const engine::MarkPoint mark = engine::placeMark(request.markPosition,
                                                     grabbed.rect.width,
                                                     grabbed.rect.height,
                                                     extent.width,
                                                     extent.height,
                                                     request.markHorOffset,
                                                     request.markVerOffset);
    m_painter.draw(frame, request.markText, request.markFont, mark.left, mark.top);
    return mark;
}

CapturePipeline::Result CapturePipeline::save(const engine::FrameView& frame,
                                              const CaptureRequest& request,
                                              const engine::MarkPoint& mark)
{
    platform::ensureFolder(request.folder);
    const std::string path =
        request.folder + engine::pictureFileName(request.pictureTime, request.extension);
    m_encoder.encode(
        engine::pictureTypeForExtension(request.extension), frame, request.quality, m_encoded);
    platform::writeFileAtomic(engine::utf8Path(path), m_encoded);
    return { path, mark };
}

CapturePipeline::Result CapturePipeline::capture(const CaptureRequest& request)
{
    engine::FrameView frame;
    const engine::MarkPoint mark = grabAndDraw(request, frame);
    return save(frame, request, mark);
}

CapturePipeline::Prepared CapturePipeline::prepare(const CaptureRequest& request)
{
    engine::FrameView grabbed;
    const engine::MarkPoint mark = grabAndDraw(request, grabbed);

    std::size_t slot = 0;
    {
        std::unique_lock lock(m_slotMutex);
        m_slotFreed.wait(lock, [this] { return !m_slotBusy[0] || !m_slotBusy[1]; });
        slot = m_slotBusy[0] ? 1 : 0;
        m_slotBusy[slot] = true;
    }
    // The grabber's buffer is taken again by the next grab; the writer gets a copy of its own.
    const std::size_t row = static_cast<std::size_t>(grabbed.width) * 4;
    std::vector<std::uint8_t>& buffer = m_slots[slot];
    buffer.resize(row * static_cast<std::size_t>(grabbed.height));
    for (int y = 0; y < grabbed.height; ++y) {
        std::memcpy(buffer.data() + row * static_cast<std::size_t>(y), grabbed.row(y), row);
    }
    return { slot, { buffer.data(), grabbed.width, grabbed.height, row }, mark };
}

CapturePipeline::Result CapturePipeline::write(const Prepared& prepared,
                                               const CaptureRequest& request)
{
    const auto release = [&] {
        {
            const std::lock_guard lock(m_slotMutex);
            m_slotBusy[prepared.slot] = false;
        }
        m_slotFreed.notify_one();
    };
    try {
        Result result = save(prepared.frame, request, prepared.mark);
        release();
        return result;
    } catch (...) {
        release();
        throw;
    }
}

} // namespace app
