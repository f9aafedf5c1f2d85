#pragma once

#include "CaptureRequest.h"

#include "engine/PictureEncoder.h"
#include "engine/Watermark.h"
#include "platform/ScreenGrabber.h"
#include "platform/TextPainter.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace app {

// Takes one picture: grab → pointer → watermark → encode → atomic write. Knows nothing of the
// window, so it can run wherever its services may be used. The encoder and the encoded bytes
// are kept from picture to picture.
//
// The work splits in two: prepare() grabs and draws on the caller's thread (the screen must be
// seen at the moment asked) into one of two buffers (the grabber's own when it keeps frames
// apart, else a copy), or gives up at once when both are still being written; write() encodes and
// writes it on another thread and frees the buffer.
class CapturePipeline
{
public:
    CapturePipeline(platform::ScreenGrabber& grabber,
                    platform::CursorSource& cursor,
                    platform::TextPainter& painter);

    struct Result
    {
        // The written file, in UTF-8.
        std::string path;
        // Where the watermark's top-left corner went, in picture pixels.
        engine::MarkPoint mark;
        // Nothing was written: the screen had not changed.
        bool skipped = false;
        // The file's size.
        std::uintmax_t bytes = 0;
        // The screen came out black (see engine::looksBlack); the picture is written anyway.
        bool black = false;
    };

    struct Prepared
    {
        std::size_t slot = 0;
        engine::FrameView frame;
        engine::MarkPoint mark;
        // The screen had not changed: no buffer is kept and there is nothing to write.
        bool skipped = false;
        bool black = false;
        // Both buffers are still being written: nothing was grabbed, nothing is to be written.
        bool writerBusy = false;
    };
    // Throws engine::Error when the screen cannot be read (no buffer is kept then). Never
    // waits for the writer.
    Prepared prepare(const CaptureRequest& request);
    // Throws engine::Error when the folder or the file cannot be written; the buffer is freed
    // either way. One thread at a time.
    Result write(const Prepared& prepared, const CaptureRequest& request);

private:
    // Empty when the screen is unchanged and the request says to skip it. `black` tells
    // whether the grab was black before anything was drawn on it.
    std::optional<engine::MarkPoint> grabAndDraw(const CaptureRequest& request,
                                                 std::size_t slot,
                                                 engine::FrameView& frame,
                                                 bool& black);
    Result save(const engine::FrameView& frame,
                const CaptureRequest& request,
                const engine::MarkPoint& mark,
                bool black);

    platform::ScreenGrabber& m_grabber;
    platform::CursorSource& m_cursor;
    platform::TextPainter& m_painter;
    engine::PictureEncoder m_encoder;
    // What the recent writes took besides the encode (the folder, the file, the sync).
    engine::RecentTimes m_otherWork;
    std::vector<std::uint8_t> m_encoded;

    // The fingerprint of the last picture handed on for saving; 0 after a failed write.
    std::atomic<std::uint64_t> m_lastFingerprint{ 0 };

    std::mutex m_slotMutex;
    std::array<std::vector<std::uint8_t>, 2> m_slots;
    std::array<bool, 2> m_slotBusy{};
};

} // namespace app
