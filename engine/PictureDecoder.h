#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace engine {

// A decoded picture made to fit a box: 32-bit BGRX rows (bytes B, G, R, 255), `width * 4`
// bytes apart, owned.
struct DecodedPicture
{
    int width = 0;
    int height = 0;
    // The size of the picture in the file.
    int sourceWidth = 0;
    int sourceHeight = 0;
    std::vector<std::uint8_t> pixels;

    bool empty() const { return width <= 0 || height <= 0; }
};

// Decodes a JPEG, PNG or BMP (told apart by their first bytes, not by a name) to the largest
// size that fits within maxWidth × maxHeight with its aspect kept, never enlarged. A JPEG is
// decoded at the smallest of libjpeg-turbo's fast scaled sizes (1/8, 1/4, 1/2, whole) that
// still covers the box, so a thumbnail costs a fraction of a full decode; what is left is an
// area-averaging step down (a 1080p picture into a 720p view costs more than decoding it
// whole: see bench_browse).
// Nothing: the bytes are no picture these formats can read (corrupt, truncated, another
// format), or the box is empty. A JPEG whose data is cut short or broken also gives nothing,
// although libjpeg could fill the rest with grey: a viewer then says the picture cannot be
// read rather than show half of one as if it were the moment. PNG: every colour type and bit
// depth, interlaced too; transparency is laid over black. BMP: uncompressed 24- and 32-bit,
// bottom-up or top-down. CMYK JPEGs give nothing. Never throws, never prints, for bad input.
// Keeps no state: any number of threads may decode at once.
std::optional<DecodedPicture> decodePicture(std::span<const std::uint8_t> bytes,
                                            int maxWidth,
                                            int maxHeight);
// As decodePicture, reading the file; nothing also when it cannot be read.
std::optional<DecodedPicture> decodePictureFile(const std::filesystem::path& file,
                                                int maxWidth,
                                                int maxHeight);

} // namespace engine
