#pragma once

#include "Frame.h"
#include "JpegBandsChoice.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace engine {

enum class PictureType
{
    Jpeg,
    Png,
    Bmp
};

// ".jpg", ".png" or ".bmp" (any case) to its type; anything else is JPEG.
PictureType pictureTypeForExtension(std::string_view extension);

// The quality edit's integer as the encoder takes it: 1 … 100.
int clampJpegQuality(int quality);

// How encodeJpeg spreads one picture over the cores.
struct JpegThreading
{
    // Threads that work on one picture, the calling one included; 1 keeps every picture on the
    // calling thread.
    unsigned threads = 1;
    // Smaller frames are encoded whole on the calling thread, where handing out bands costs
    // more than it saves.
    std::int64_t minBandedPixels = 0;
};

// One thread per core, bands from the frame size where they pay on a two-core machine.
JpegThreading defaultJpegThreading();

// What a JPEG on a schedule has to fit in.
struct JpegSchedule
{
    // Until the next picture is due.
    std::chrono::microseconds interval{ 0 };
    // What the encoding thread spends per picture besides the encode.
    std::chrono::microseconds otherWork{ 0 };
};

class BandedJpegEncoder;
class JpegCompressor;

// Encodes frames into a caller-owned buffer that keeps its capacity between pictures, so a
// running program allocates no frame-sized memory per capture. Created once per window.
// Failures throw engine::Error.
class PictureEncoder
{
public:
    PictureEncoder();
    explicit PictureEncoder(JpegThreading threading);
    ~PictureEncoder();
    PictureEncoder(const PictureEncoder&) = delete;
    PictureEncoder& operator=(const PictureEncoder&) = delete;

    // Baseline JPEG straight from BGRX rows (no conversion pass), 4:2:0, the quality clamped.
    // Large frames are encoded in bands on several threads and carry restart markers; they
    // decode to the same pixels as a one-thread encode.
    void encodeJpeg(const FrameView& frame, int quality, std::vector<std::uint8_t>& out);
    // 8-bit RGB PNG.
    void encodePng(const FrameView& frame, std::vector<std::uint8_t>& out);
    // 24-bit bottom-up BMP.
    void encodeBmp(const FrameView& frame, std::vector<std::uint8_t>& out);

    void encode(PictureType type,
                const FrameView& frame,
                int quality,
                std::vector<std::uint8_t>& out);

    // When the next picture is due, for the JPEGs from here on; none for a picture someone
    // waits for, which large ones are encoded in bands for. On a schedule a picture is encoded
    // on one thread unless that was measured too slow for the interval (see jpegBandsPay).
    void setSchedule(std::optional<JpegSchedule> schedule) { m_schedule = schedule; }
    // The recent one-thread encodes of pictures the size of `frame`; empty for another size.
    RecentTimes oneThreadTimes(const FrameView& frame) const;

private:
    bool banded(const FrameView& frame);

    JpegThreading m_threading;
    std::optional<JpegSchedule> m_schedule;
    // The size of the pictures the one-thread encodes were timed on, their times, and the
    // pictures of that size encoded in bands since the last of them.
    std::int64_t m_timedPixels = 0;
    RecentTimes m_oneThreadTimes;
    unsigned m_bandedSinceTimed = 0;
    std::unique_ptr<JpegCompressor> m_jpeg;
    // Started at the first frame that is worth it.
    std::unique_ptr<BandedJpegEncoder> m_bands;
};

} // namespace engine
