#pragma once

#include "Frame.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// One libjpeg-turbo compressor kept from picture to picture: BGRX rows in (no conversion
// pass), a baseline 4:2:0 JPEG with the standard Huffman tables out, written straight into the
// caller's vector so that its capacity carries over. Not thread-safe; one per thread.
class JpegCompressor
{
public:
    // Throws engine::Error when libjpeg cannot set itself up.
    JpegCompressor();
    ~JpegCompressor();
    JpegCompressor(const JpegCompressor&) = delete;
    JpegCompressor& operator=(const JpegCompressor&) = delete;

    // `quality` must already be in 1 … 100. `restartInterval` counts MCUs (16 × 16 pixels);
    // 0 writes no restart markers. Returns false after a libjpeg error, whose text message()
    // then holds; the compressor stays usable. Never throws.
    bool compress(const FrameView& frame,
                  int quality,
                  unsigned restartInterval,
                  std::vector<std::uint8_t>& out);

    std::string message() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace engine
