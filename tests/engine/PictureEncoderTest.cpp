#include "engine/PictureEncoder.h"
#include "engine/Error.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace {

using engine::FrameView;
using engine::PictureEncoder;
using engine::PictureType;

// A BGRX frame with padded rows (stride > width * 4) so that stride mistakes show.
struct TestFrame
{
    int width;
    int height;
    std::size_t stride;
    std::vector<std::uint8_t> pixels;

    TestFrame(int w, int h)
        : width(w)
        , height(h)
        , stride(static_cast<std::size_t>(w) * 4 + 12)
        , pixels(stride * static_cast<std::size_t>(h), 0xEE)
    {
        // Smooth, channel-distinct content: a swapped B/R or a shifted row changes it a lot.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::uint8_t* p = view().row(y) + x * 4;
                p[0] = static_cast<std::uint8_t>(x * 255 / w);
                p[1] = static_cast<std::uint8_t>(y * 255 / h);
                p[2] = static_cast<std::uint8_t>(x < w / 2 ? 220 : 30);
                p[3] = 0x55;
            }
    }

    FrameView view() const
    {
        return { const_cast<std::uint8_t*>(pixels.data()), width, height, stride };
    }
    std::uint8_t at(int x, int y, int channel) const
    {
        return pixels[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 4 +
                      static_cast<std::size_t>(channel)];
    }
};

struct Decoded
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bgrx; // width * 4 per row
};

Decoded decodeJpeg(const std::vector<std::uint8_t>& data)
{
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_CreateDecompress(&cinfo, JPEG_LIB_VERSION, sizeof(cinfo));
    jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&cinfo);
    Decoded out;
    out.width = static_cast<int>(cinfo.output_width);
    out.height = static_cast<int>(cinfo.output_height);
    out.bgrx.resize(static_cast<std::size_t>(out.width) * 4 * cinfo.output_height);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out.bgrx.data() + cinfo.output_scanline * cinfo.output_width * 4;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return out;
}

Decoded decodePng(const std::vector<std::uint8_t>& data)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    EXPECT_NE(png_image_begin_read_from_memory(&image, data.data(), data.size()), 0);
    EXPECT_EQ(image.format, static_cast<png_uint_32>(PNG_FORMAT_RGB)) << "8-bit RGB expected";
    image.format = PNG_FORMAT_BGRA;
    Decoded out;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.bgrx.resize(static_cast<std::size_t>(image.width) * 4 * image.height);
    EXPECT_NE(
        png_image_finish_read(
            &image, nullptr, out.bgrx.data(), static_cast<png_int_32>(image.width * 4), nullptr),
        0);
    return out;
}

double meanAbsDifference(const TestFrame& frame, const Decoded& decoded)
{
    double sum = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            for (int c = 0; c < 3; ++c)
                sum +=
                    std::abs(frame.at(x, y, c) -
                             decoded.bgrx[static_cast<std::size_t>((y * frame.width + x) * 4 + c)]);
    return sum / (frame.width * frame.height * 3);
}

// Offset of the first marker FF <code>, or npos.
std::size_t findMarker(const std::vector<std::uint8_t>& data, std::uint8_t code)
{
    for (std::size_t i = 2; i + 1 < data.size(); ++i)
        if (data[i] == 0xFF && data[i + 1] == code)
            return i;
    return std::string::npos;
}

TEST(PictureEncoder, JpegIsBaseline420AndDecodesToTheSamePicture)
{
    const TestFrame frame(161, 97); // odd sizes exercise the partial MCU edges
    PictureEncoder encoder;
    std::vector<std::uint8_t> out;
    encoder.encodeJpeg(frame.view(), 90, out);

    ASSERT_GE(out.size(), 4u);
    EXPECT_EQ(out[0], 0xFF);
    EXPECT_EQ(out[1], 0xD8);
    EXPECT_EQ(out[out.size() - 2], 0xFF);
    EXPECT_EQ(out[out.size() - 1], 0xD9);
    const std::size_t sof = findMarker(out, 0xC0);
    ASSERT_NE(sof, std::string::npos) << "no baseline SOF0 marker";
    EXPECT_EQ(findMarker(out, 0xC2), std::string::npos) << "progressive";
    ASSERT_EQ(out[sof + 9], 3) << "three components";
    EXPECT_EQ(out[sof + 11], 0x22) << "luma sampled 2x2 (4:2:0)";
    EXPECT_EQ(out[sof + 14], 0x11);
    EXPECT_EQ(out[sof + 17], 0x11);

    const Decoded decoded = decodeJpeg(out);
    ASSERT_EQ(decoded.width, frame.width);
    ASSERT_EQ(decoded.height, frame.height);
    EXPECT_LT(meanAbsDifference(frame, decoded), 3.0);
}

TEST(PictureEncoder, JpegReusesTheCallersBuffer)
{
    const TestFrame frame(320, 200);
    PictureEncoder encoder;
    std::vector<std::uint8_t> out;
    encoder.encodeJpeg(frame.view(), 90, out);
    const std::vector<std::uint8_t> first = out;
    const std::uint8_t* buffer = out.data();
    encoder.encodeJpeg(frame.view(), 90, out);
    EXPECT_EQ(out.data(), buffer) << "the buffer was reallocated";
    EXPECT_EQ(out, first) << "the reused encoder gave a different stream";
}

TEST(PictureEncoder, QualityIsClampedToOneToHundred)
{
    struct Case
    {
        int given;
        int expected;
    };
    const Case cases[] = { { -5, 1 },    { 0, 1 },     { 1, 1 },    { 50, 50 },
                           { 100, 100 }, { 101, 100 }, { 256, 100 } };
    const TestFrame frame(64, 48);
    PictureEncoder encoder;
    for (const Case& c : cases) {
        EXPECT_EQ(engine::clampJpegQuality(c.given), c.expected) << c.given;
        std::vector<std::uint8_t> given;
        std::vector<std::uint8_t> expected;
        encoder.encodeJpeg(frame.view(), c.given, given);
        encoder.encodeJpeg(frame.view(), c.expected, expected);
        EXPECT_EQ(given, expected) << "quality " << c.given;
    }
    std::vector<std::uint8_t> low;
    std::vector<std::uint8_t> high;
    encoder.encodeJpeg(frame.view(), 1, low);
    encoder.encodeJpeg(frame.view(), 100, high);
    EXPECT_LT(low.size(), high.size());
}

TEST(PictureEncoder, PngIsLosslessRgb)
{
    const TestFrame frame(33, 21);
    PictureEncoder encoder;
    std::vector<std::uint8_t> out{ 1, 2, 3 }; // old content must not leak into the file
    encoder.encodePng(frame.view(), out);
    ASSERT_GE(out.size(), 8u);
    EXPECT_EQ(std::memcmp(out.data(), "\x89PNG\r\n\x1a\n", 8), 0);
    const Decoded decoded = decodePng(out);
    ASSERT_EQ(decoded.width, frame.width);
    ASSERT_EQ(decoded.height, frame.height);
    EXPECT_EQ(meanAbsDifference(frame, decoded), 0.0);
}

TEST(PictureEncoder, BmpIs24BitBottomUpWithPaddedRows)
{
    const TestFrame frame(3, 2); // 9 bytes of pixels per row, padded to 12
    PictureEncoder encoder;
    std::vector<std::uint8_t> out;
    encoder.encodeBmp(frame.view(), out);
    auto le32 = [&out](std::size_t at) {
        return static_cast<std::uint32_t>(out[at] | out[at + 1] << 8 | out[at + 2] << 16 |
                                          out[at + 3] << 24);
    };
    ASSERT_EQ(out.size(), 54u + 2 * 12);
    EXPECT_EQ(out[0], 'B');
    EXPECT_EQ(out[1], 'M');
    EXPECT_EQ(le32(2), out.size());
    EXPECT_EQ(le32(10), 54u);
    EXPECT_EQ(le32(18), 3u);
    EXPECT_EQ(le32(22), 2u); // positive height: bottom-up
    EXPECT_EQ(out[28], 24);
    for (int y = 0; y < 2; ++y) {
        const std::size_t row = 54 + static_cast<std::size_t>(1 - y) * 12;
        for (int x = 0; x < 3; ++x)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(out[row + static_cast<std::size_t>(x * 3 + c)], frame.at(x, y, c));
        EXPECT_EQ(out[row + 9] | out[row + 10] | out[row + 11], 0);
    }
}

TEST(PictureEncoder, EncodePicksTheFormatByType)
{
    const TestFrame frame(16, 16);
    PictureEncoder encoder;
    const std::pair<PictureType, std::uint8_t> cases[] = { { PictureType::Jpeg, 0xFF },
                                                           { PictureType::Png, 0x89 },
                                                           { PictureType::Bmp, 'B' } };
    for (const auto& [type, firstByte] : cases) {
        std::vector<std::uint8_t> out;
        encoder.encode(type, frame.view(), 90, out);
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out[0], firstByte);
    }
}

TEST(PictureEncoder, EmptyFrameThrows)
{
    PictureEncoder encoder;
    std::vector<std::uint8_t> out;
    for (PictureType type : { PictureType::Jpeg, PictureType::Png, PictureType::Bmp })
        EXPECT_THROW(encoder.encode(type, FrameView{}, 90, out), engine::Error);
}

TEST(PictureEncoder, LibraryErrorThrowsAndTheEncoderStaysUsable)
{
    const TestFrame tooWide(70000, 1); // beyond JPEG's 65500-pixel limit
    const TestFrame frame(40, 30);
    PictureEncoder encoder;
    std::vector<std::uint8_t> out;
    EXPECT_THROW(encoder.encodeJpeg(tooWide.view(), 90, out), engine::Error);
    std::vector<std::uint8_t> fresh;
    PictureEncoder().encodeJpeg(frame.view(), 90, fresh);
    encoder.encodeJpeg(frame.view(), 90, out);
    EXPECT_EQ(out, fresh);
}

TEST(PictureType, ExtensionPicksTheType)
{
    const std::pair<const char*, PictureType> cases[] = {
        { ".jpg", PictureType::Jpeg }, { ".JPG", PictureType::Jpeg }, { ".png", PictureType::Png },
        { ".PNG", PictureType::Png },  { ".Bmp", PictureType::Bmp },  { ".bmp", PictureType::Bmp },
        { "", PictureType::Jpeg },     { "png", PictureType::Jpeg },  { ".pngx", PictureType::Jpeg }
    };
    for (const auto& [extension, type] : cases)
        EXPECT_EQ(engine::pictureTypeForExtension(extension), type) << extension;
}

} // namespace
