#pragma once

#include "CaptureRequest.h"

#include "engine/PictureEncoder.h"
#include "engine/Watermark.h"
#include "platform/ScreenGrabber.h"
#include "platform/TextPainter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace app {

// Takes one picture: grab → pointer → watermark → encode → atomic write. Knows nothing of the
// window, so it can run wherever its services may be used. The encoder and the encoded bytes
// are kept from picture to picture.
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
    };

    // Throws engine::Error with the user-facing message when the screen cannot be read, the
    // folder cannot be created or the file cannot be written.
    Result capture(const CaptureRequest& request);

private:
    platform::ScreenGrabber& m_grabber;
    platform::CursorSource& m_cursor;
    platform::TextPainter& m_painter;
    engine::PictureEncoder m_encoder;
    std::vector<std::uint8_t> m_encoded;
};

} // namespace app
