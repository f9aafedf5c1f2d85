#include "CapturePipeline.h"

#include "engine/CursorImage.h"
#include "engine/PicturePath.h"
#include "engine/Utf8Path.h"
#include "platform/AtomicFile.h"

namespace app {

CapturePipeline::CapturePipeline(platform::ScreenGrabber& grabber,
                                 platform::CursorSource& cursor,
                                 platform::TextPainter& painter)
    : m_grabber(grabber)
    , m_cursor(cursor)
    , m_painter(painter)
{}

CapturePipeline::Result CapturePipeline::capture(const CaptureRequest& request)
{
    const std::string name = engine::pictureFileName(request.pictureTime, request.extension);
    const platform::GrabbedFrame grabbed = m_grabber.grab();
    const engine::FrameView& frame = grabbed.frame;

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

    platform::ensureFolder(request.folder);
    const std::string path = request.folder + name;
    m_encoder.encode(
        engine::pictureTypeForExtension(request.extension), frame, request.quality, m_encoded);
    platform::writeFileAtomic(engine::utf8Path(path), m_encoded);
    return { path, mark };
}

} // namespace app
