#pragma once

#include "engine/CursorImage.h"
#include "engine/Frame.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// A video stream from a PipeWire remote (the file descriptor the screen-cast portal hands out),
// run by PipeWire's own thread, which sleeps in poll() between frames. The stream stays open;
// the newest complete frame is held back from the producer until a newer one arrives, so a
// capture is one copy of it. Pointer metadata, when the producer sends it, is kept alongside.
// Between timed pictures the stream can be paused, so that the producer records nothing; a
// timer on PipeWire's thread resumes it ahead of the next picture (see StreamSleep.h).
class PipeWireStream
{
public:
    enum class Copy
    {
        Copied,
        NoFrameYet,
        Ended,
    };

    // Takes over `fd` and connects to `node` on it. Throws engine::Error when PipeWire cannot
    // be reached over it.
    PipeWireStream(int fd, std::uint32_t node);
    ~PipeWireStream();
    PipeWireStream(const PipeWireStream&) = delete;
    PipeWireStream& operator=(const PipeWireStream&) = delete;

    // Converts the newest frame into `pixels` as BGRX, resizing it only when the frame size
    // changed, and points `view` at it. Waits up to `wait` for a first frame (after a resume:
    // a first frame since).
    Copy copyNewest(std::vector<std::uint8_t>& pixels,
                    engine::FrameView& view,
                    std::chrono::milliseconds wait);

    // Pauses or resumes the frames; a resume holds until the next planPictures(). After a
    // resume, copyNewest takes only a frame that arrived after it.
    void setActive(bool active);
    // The next timed picture, none when no picture is scheduled: from now on the stream pauses
    // between pictures (the compositor stops recording) and resumes early enough before `due`.
    void planPictures(std::optional<std::chrono::steady_clock::time_point> due);
    // Whether the frames are meant to flow now.
    bool active() const;
    // Resumed, and its first frame is still to come.
    bool awaitingWake() const;
    // A resume brought no frame even when tried again: this stream will not wake.
    bool wakeStalled() const;
    // The last wakes, oldest first: from each resume to the first frame after it.
    std::vector<std::chrono::steady_clock::duration> recentWakes() const;

    // When the frame that copyNewest last copied arrived.
    std::chrono::steady_clock::time_point copiedFrameTime() const;

    // True once the stream has failed or the producer has gone.
    bool ended() const;
    std::string endReason() const;

    // The negotiated frame size; 0 × 0 until the producer chose one.
    int width() const;
    int height() const;

    // The pointer as the last metadata said: position relative to the frame, hotspot and
    // premultiplied ARGB picture. False when no metadata came or the pointer is hidden.
    bool cursor(engine::CursorImage& out) const;

    struct State;

private:
    std::unique_ptr<State> m_state;
};

} // namespace platform
