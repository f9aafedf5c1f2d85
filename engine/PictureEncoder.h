#pragma once

#include "Frame.h"

#include <cstdint>
#include <memory>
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

// Encodes frames into a caller-owned buffer that keeps its capacity between pictures, so a
// running program allocates no frame-sized memory per capture. Created once per window.
// Failures throw engine::Error.
class PictureEncoder
{
public:
    PictureEncoder();
    ~PictureEncoder();
    PictureEncoder(const PictureEncoder&) = delete;
    PictureEncoder& operator=(const PictureEncoder&) = delete;

    // Baseline JPEG straight from BGRX rows (no conversion pass), 4:2:0, the quality clamped.
    void encodeJpeg(const FrameView& frame, int quality, std::vector<std::uint8_t>& out);
    // 8-bit RGB PNG.
    void encodePng(const FrameView& frame, std::vector<std::uint8_t>& out);
    // 24-bit bottom-up BMP.
    void encodeBmp(const FrameView& frame, std::vector<std::uint8_t>& out);

    void encode(PictureType type,
                const FrameView& frame,
                int quality,
                std::vector<std::uint8_t>& out);

private:
    struct Jpeg;
    std::unique_ptr<Jpeg> m_jpeg;
};

} // namespace engine
