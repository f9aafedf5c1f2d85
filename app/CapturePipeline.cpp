#include "CapturePipeline.h"

#include "engine/BlackFrame.h"
#include "engine/CursorImage.h"
#include "engine/FrameFingerprint.h"
#include "engine/PicturePath.h"
#include "engine/ScreenMasks.h"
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

std::optional<engine::MarkPoint> CapturePipeline::grabAndDraw(const CaptureRequest& request,
                                                              std::size_t slot,
                                                              engine::FrameView& frame,
                                                              bool& black)
{
    m_grabber.select(request.screen);
    const bool pointerEmbedded = m_grabber.embedPointer(request.includeCursor);
    const platform::GrabbedFrame grabbed =
        m_grabber.keepsFrames() ? m_grabber.grabKept(slot) : m_grabber.grab();
    frame = grabbed.frame;
    // Before the pointer and the watermark, which are never black, are drawn on it.
    black = engine::looksBlack(frame);
    // Before the fingerprint too: a change inside a masked area changes nothing saved.
    for (const engine::PixelRect& mask : request.masks) {
        engine::blackOut(frame, mask);
    }
    for (const platform::ScreenRect& window : request.windowMasks) {
        engine::blackOut(
            frame,
            { window.x - grabbed.rect.x, window.y - grabbed.rect.y, window.width, window.height });
    }
    // Taken before the pointer and the watermark are drawn: the watermark's clock always
    // changes, and the pointer counts only where it is drawn.
    std::uint64_t fingerprint = request.skipUnchanged ? engine::frameFingerprint(frame) : 0;

    if (request.includeCursor && !pointerEmbedded) {
        engine::CursorImage cursor;
        if (m_cursor.current(cursor)) {
            cursor.x -= grabbed.rect.x;
            cursor.y -= grabbed.rect.y;
            if (request.skipUnchanged) {
                const engine::FrameView shape{ reinterpret_cast<std::uint8_t*>(cursor.argb.data()),
                                               cursor.width,
                                               cursor.height,
                                               static_cast<std::size_t>(cursor.width) * 4 };
                fingerprint ^=
                    engine::frameFingerprint(shape) * 31 +
                    (static_cast<std::uint64_t>(static_cast<std::uint32_t>(cursor.x)) << 32 |
                     static_cast<std::uint32_t>(cursor.y));
            }
            engine::blendCursor(frame, cursor);
        }
    }
    if (request.skipUnchanged && !request.estimateOnly) {
        // 0 stands for "none yet"; a real fingerprint of 0 just never matches.
        if (!request.requested && fingerprint != 0 && fingerprint == m_lastFingerprint.load()) {
            return std::nullopt;
        }
        m_lastFingerprint = fingerprint;
    } else if (!request.estimateOnly) {
        m_lastFingerprint = 0;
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
                                              const engine::MarkPoint& mark,
                                              bool black)
{
    using Clock = std::chrono::steady_clock;
    if (request.estimateOnly) {
        m_encoder.setSchedule(std::nullopt);
        m_encoder.encode(
            engine::pictureTypeForExtension(request.extension), frame, request.quality, m_encoded);
        return { {}, mark, false, m_encoded.size(), black };
    }
    const auto started = Clock::now();
    platform::ensureFolder(request.folder);
    const std::string name = engine::pictureFileName(request.pictureTime, request.extension);
    const auto encodeStarted = Clock::now();
    if (request.interval) {
        m_encoder.setSchedule(engine::JpegSchedule{ *request.interval, m_otherWork.median() });
    } else {
        m_encoder.setSchedule(std::nullopt);
    }
    m_encoder.encode(
        engine::pictureTypeForExtension(request.extension), frame, request.quality, m_encoded);
    const auto encoded = Clock::now();
    // A taken name (the clock went back, another instance) gets a numbered one instead.
    const std::string path = engine::utf8Text(
        platform::writeNewFile(engine::utf8Path(request.folder + name), m_encoded));
    m_otherWork.add(std::chrono::duration_cast<std::chrono::microseconds>(
        (encodeStarted - started) + (Clock::now() - encoded)));
    return { path, mark, false, m_encoded.size(), black };
}

CapturePipeline::Prepared CapturePipeline::prepare(const CaptureRequest& request)
{
    // A buffer first: with both still being written (a disk that stopped answering) nothing
    // waits and nothing is grabbed.
    std::size_t slot = 0;
    {
        const std::lock_guard lock(m_slotMutex);
        if (m_slotBusy[0] && m_slotBusy[1]) {
            Prepared busy;
            busy.writerBusy = true;
            return busy;
        }
        slot = m_slotBusy[0] ? 1 : 0;
        m_slotBusy[slot] = true;
    }
    const auto release = [&] {
        const std::lock_guard lock(m_slotMutex);
        m_slotBusy[slot] = false;
    };

    engine::FrameView grabbed;
    bool black = false;
    std::optional<engine::MarkPoint> mark;
    try {
        mark = grabAndDraw(request, slot, grabbed, black);
    } catch (...) {
        release();
        throw;
    }
    if (!mark) {
        release();
        Prepared skipped;
        skipped.skipped = true;
        return skipped;
    }
    if (m_grabber.keepsFrames()) {
        // The grabber keeps this slot's frame until the slot is grabbed into again, which
        // waits for the writer to free it.
        return { slot, grabbed, *mark, false, black };
    }
    // The grabber's buffer is taken again by the next grab; the writer gets a copy of its own.
    const std::size_t row = static_cast<std::size_t>(grabbed.width) * 4;
    std::vector<std::uint8_t>& buffer = m_slots[slot];
    buffer.resize(row * static_cast<std::size_t>(grabbed.height));
    for (int y = 0; y < grabbed.height; ++y) {
        std::memcpy(buffer.data() + row * static_cast<std::size_t>(y), grabbed.row(y), row);
    }
    return { slot, { buffer.data(), grabbed.width, grabbed.height, row }, *mark, false, black };
}

CapturePipeline::Result CapturePipeline::write(const Prepared& prepared,
                                               const CaptureRequest& request)
{
    if (prepared.skipped || prepared.writerBusy) {
        return { {}, prepared.mark, true, 0 };
    }
    const auto release = [&] {
        const std::lock_guard lock(m_slotMutex);
        m_slotBusy[prepared.slot] = false;
    };
    try {
        Result result = save(prepared.frame, request, prepared.mark, prepared.black);
        release();
        return result;
    } catch (...) {
        // A picture that never reached the disk is no reason to skip the next one.
        m_lastFingerprint = 0;
        release();
        throw;
    }
}

} // namespace app
