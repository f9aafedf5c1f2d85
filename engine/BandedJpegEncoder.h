#pragma once

#include "Frame.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

// How a frame is cut into bands of whole MCU rows (16 pixel rows at 4:2:0). Every band but
// the last has `mcuRowsPerBand` rows, and each band is one restart interval of the JPEG.
struct JpegBandLayout
{
    int mcuRows = 0;
    int mcuRowsPerBand = 0;
    int bands = 0;
    // MCUs in one band: the value of the DRI marker.
    unsigned restartInterval = 0;
};

// Splits `height` into about `bands` bands as even as whole MCU rows allow, none longer than
// the 65,535 MCUs a restart interval can count (then there are more).
JpegBandLayout jpegBandLayout(int width, int height, unsigned bands);

// Bands cut per thread: the threads take the next band as they finish one, so a frame whose
// detail sits in one part still keeps every thread busy until near the end.
constexpr unsigned JpegBandsPerThread = 4;

// Encodes one JPEG on several threads. The frame is cut into horizontal bands, each band is
// compressed on one of the threads as a JPEG of its own, and the bands' entropy-coded data are
// joined behind the first band's header, one restart marker between two bands. Restart
// intervals only reset the DC prediction, so the file decodes to exactly the pixels of a
// one-thread encode. The threads, compressors and band buffers live as long as the object.
class BandedJpegEncoder
{
public:
    // `threads` counts the calling thread; `threads - 1` workers are started here.
    explicit BandedJpegEncoder(unsigned threads);
    ~BandedJpegEncoder();
    BandedJpegEncoder(const BandedJpegEncoder&) = delete;
    BandedJpegEncoder& operator=(const BandedJpegEncoder&) = delete;

    unsigned threads() const;

    // `quality` must already be in 1 … 100. Throws engine::Error when a band fails.
    void encode(const FrameView& frame, int quality, std::vector<std::uint8_t>& out);

private:
    struct Pool;
    std::unique_ptr<Pool> m_pool;
};

} // namespace engine
