/*
 * Tests the picture encoder against the libjpeg and libpng decoders. It checks each format's
 * header bytes, the clamping of JPEG quality, and the layout that cuts a frame into bands of whole
 * MCU rows. It also checks that a banded JPEG is byte for byte the file a one-thread libjpeg
 * encode with the same restart interval gives. TestFrame builds padded BGRX frames; the helpers
 * decode them, re-encode them and scan the stream for markers. Many tests reuse one encoder object
 * across calls to show that nothing carries over, and a last test runs jpeginfo and djpeg when
 * they are installed.
 */
#include "engine/PictureEncoder.h"
#include "engine/BandedJpegEncoder.h"
#include "engine/Error.h"
#include "fakes/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace {

using engine::FrameView;
using engine::JpegThreading;
using engine::PictureEncoder;
using engine::PictureType;

// A BGRX frame with padded rows (stride > width * 4) so that stride mistakes show.
struct TestFrame
{
    int width;
    int height;
    // Twelve bytes more than width * 4 per row; those trailing bytes keep the 0xEE fill, since the
    // constructor writes only the first width * 4 bytes of each row.
    std::size_t stride;
    std::vector<std::uint8_t> pixels;

    // For width 161 the stride is 161 * 4 + 12 = 656 bytes, of which 644 hold pixels.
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
                // p[0] rises from 0 toward 255 left to right, p[1] top to bottom, and p[2] drops
                // from 220 to 30 at half width, so each channel carries a different pattern.
                p[0] = static_cast<std::uint8_t>(x * 255 / w);
                p[1] = static_cast<std::uint8_t>(y * 255 / h);
                p[2] = static_cast<std::uint8_t>(x < w / 2 ? 220 : 30);
                // The fourth byte is the X of BGRX; meanAbsDifference compares only channels 0 to
                // 2.
                p[3] = 0x55;
            }
    }

    // Screen-like detail over the gradient: text-like strokes and a noisy patch, so that the
    // entropy-coded data is long, full of 0xFF bytes, and every restart interval differs.
    void addDetail()
    {
        // A fixed seed makes the noise, and so every encoded stream, the same on each run, which
        // the byte-for-byte comparisons rely on.
        std::mt19937 random(1234);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                std::uint8_t* p = view().row(y) + x * 4;
                // The noise fills the right half below the top third.
                if (x > width / 2 && y > height / 3) {
                    for (int c = 0; c < 3; ++c)
                        p[c] = static_cast<std::uint8_t>(random());
                } else if ((x / 3 + y / 5) % 7 == 0 && y % 9 < 6) {
                    p[0] = p[1] = p[2] = 20;
                }
            }
    }

    FrameView view() const
    {
        // FrameView's pointer is not const, so the cast lets a const TestFrame hand out a view.
        return { const_cast<std::uint8_t*>(pixels.data()), width, height, stride };
    }
    std::uint8_t at(int x, int y, int channel) const
    {
        // Indexes the raw buffer with the stride, independent of how a view is read.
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

// Any warning (a restart marker out of sequence, data after the end …) fails the test: libjpeg
// would otherwise only print it and carry on.
Decoded decodeJpeg(const std::vector<std::uint8_t>& data)
{
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    // jpeg_CreateDecompress with the version and struct size is what the jpeg_create_decompress
    // macro expands to; libjpeg checks both against the library it runs with.
    jpeg_CreateDecompress(&cinfo, JPEG_LIB_VERSION, sizeof(cinfo));
    jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&cinfo, TRUE);
    // libjpeg-turbo's BGRX output gives four bytes per pixel in the frame's channel order, so
    // decoded and original pixels are indexed alike apart from the stride.
    cinfo.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&cinfo);
    Decoded out;
    out.width = static_cast<int>(cinfo.output_width);
    out.height = static_cast<int>(cinfo.output_height);
    out.bgrx.resize(static_cast<std::size_t>(out.width) * 4 * cinfo.output_height);
    while (cinfo.output_scanline < cinfo.output_height) {
        // Output rows are packed: output_width * 4 bytes each, with no padding.
        JSAMPROW row = out.bgrx.data() + cinfo.output_scanline * cinfo.output_width * 4;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    // Checked after jpeg_finish_decompress so that warnings raised while reading past the last
    // scanline, such as data after the end, are counted too.
    EXPECT_EQ(err.num_warnings, 0) << "the decoder warned";
    jpeg_destroy_decompress(&cinfo);
    return out;
}

// A plain libjpeg encode of the whole frame on one thread with the given restart interval: the
// reference a banded encode must match byte for byte.
std::vector<std::uint8_t> encodeWhole(const FrameView& frame, int quality, unsigned restartInterval)
{
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_CreateCompress(&cinfo, JPEG_LIB_VERSION, sizeof(cinfo));
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer jpeg_mem_dest allocates the output itself and grows it as needed; buffer
    // and size hold the result after jpeg_finish_compress.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(frame.width);
    cinfo.image_height = static_cast<JDIMENSION>(frame.height);
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_BGRX;
    // jpeg_set_defaults gives YCbCr with 2x2 luma sampling, the 4:2:0 layout the first test also
    // expects from PictureEncoder.
    jpeg_set_defaults(&cinfo);
    // TRUE limits quantization table entries to the baseline range, so the file stays baseline at
    // every quality.
    jpeg_set_quality(&cinfo, quality, TRUE);
    // Set after jpeg_set_defaults, which resets the restart interval to 0.
    cinfo.restart_interval = restartInterval;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = frame.row(static_cast<int>(cinfo.next_scanline));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<std::uint8_t> out(buffer, buffer + size);
    // The memory destination allocated the buffer with malloc, so free releases it once the bytes
    // are copied.
    std::free(buffer);
    return out;
}

Decoded decodePng(const std::vector<std::uint8_t>& data)
{
    png_image image{};
    // The simplified libpng API requires the version before begin_read.
    image.version = PNG_IMAGE_VERSION;
    EXPECT_NE(png_image_begin_read_from_memory(&image, data.data(), data.size()), 0);
    // begin_read reports the file's own format: a BGRX frame must be stored as plain 8-bit RGB,
    // without alpha.
    EXPECT_EQ(image.format, static_cast<png_uint_32>(PNG_FORMAT_RGB)) << "8-bit RGB expected";
    // Asking for BGRA makes libpng convert to the frame's byte order, four bytes per pixel, so
    // meanAbsDifference indexes it like a decoded JPEG; the added alpha is never compared.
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
    // Sum of absolute differences over B, G and R of every pixel.
    double sum = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            for (int c = 0; c < 3; ++c)
                sum +=
                    std::abs(frame.at(x, y, c) -
                             decoded.bgrx[static_cast<std::size_t>((y * frame.width + x) * 4 + c)]);
    // Divided by the sample count: a 161x97 frame has 46,851 samples, so a mean under 3.0 allows a
    // total error below 140,553.
    return sum / (frame.width * frame.height * 3);
}

// Offset of the first marker FF <code>, or npos.
std::size_t findMarker(const std::vector<std::uint8_t>& data, std::uint8_t code)
{
    // Starts at 2 to skip the SOI marker at the start of the file.
    for (std::size_t i = 2; i + 1 < data.size(); ++i)
        if (data[i] == 0xFF && data[i + 1] == code)
            return i;
    return std::string::npos;
}

// The restart interval a DRI marker declares, 0 without one.
unsigned restartInterval(const std::vector<std::uint8_t>& data)
{
    const std::size_t dri = findMarker(data, 0xDD);
    if (dri == std::string::npos)
        return 0;
    // A DRI segment is FF DD, a two-byte length, then the interval big-endian in bytes 4 and 5.
    return static_cast<unsigned>(data[dri + 4] << 8 | data[dri + 5]);
}

// The numbers (0 … 7) of the restart markers in the scan, in file order.
std::vector<int> restartNumbers(const std::vector<std::uint8_t>& data)
{
    std::vector<int> numbers;
    const std::size_t sos = findMarker(data, 0xDA);
    // Inside the scan every 0xFF data byte is followed by a stuffed 0x00, so FF D0 to FF D7 there
    // can only be restart markers.
    for (std::size_t i = sos + 2; i + 1 < data.size(); ++i)
        if (data[i] == 0xFF && data[i + 1] >= 0xD0 && data[i + 1] <= 0xD7)
            numbers.push_back(data[i + 1] - 0xD0);
    return numbers;
}

JpegThreading bandsFrom(unsigned threads, std::int64_t minPixels = 0)
{
    // Threads first, then the pixel count from which frames are banded; 0 lets any frame the other
    // rules allow be banded.
    return { threads, minPixels };
}

TEST(PictureEncoder, JpegIsBaseline420AndDecodesToTheSamePicture)
{
    const TestFrame frame(161, 97); // odd sizes exercise the partial MCU edges
    PictureEncoder encoder;
    std::vector<std::uint8_t> out;
    encoder.encodeJpeg(frame.view(), 90, out);

    ASSERT_GE(out.size(), 4u);
    // SOI must open the file and EOI end it.
    EXPECT_EQ(out[0], 0xFF);
    EXPECT_EQ(out[1], 0xD8);
    EXPECT_EQ(out[out.size() - 2], 0xFF);
    EXPECT_EQ(out[out.size() - 1], 0xD9);
    const std::size_t sof = findMarker(out, 0xC0);
    ASSERT_NE(sof, std::string::npos) << "no baseline SOF0 marker";
    EXPECT_EQ(findMarker(out, 0xC2), std::string::npos) << "progressive";
    // In SOF the marker, length, precision, height and width take 9 bytes, so byte 9 is the
    // component count; each component then has id, sampling and table bytes from byte 10, putting
    // the Y, Cb and Cr sampling bytes at 11, 14 and 17.
    ASSERT_EQ(out[sof + 9], 3) << "three components";
    EXPECT_EQ(out[sof + 11], 0x22) << "luma sampled 2x2 (4:2:0)";
    // Chroma at 1x1 against luma at 2x2 is halved in both directions.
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
    // Copied before the second call overwrites out.
    const std::vector<std::uint8_t> first = out;
    const std::uint8_t* buffer = out.data();
    encoder.encodeJpeg(frame.view(), 90, out);
    // The second picture has the size of the first, so the capacity left by the first call
    // suffices; another pointer means the vector's storage was not kept.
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
    // Each given value must produce exactly the stream of its clamped value, so encodeJpeg applies
    // the same clamp as clampJpegQuality.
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
    // The coarsest quantization at 1 must give a smaller file than at 100.
    EXPECT_LT(low.size(), high.size());
}

TEST(PictureEncoder, PngIsLosslessRgb)
{
    const TestFrame frame(33, 21);
    PictureEncoder encoder;
    std::vector<std::uint8_t> out{ 1, 2, 3 }; // old content must not leak into the file
    encoder.encodePng(frame.view(), out);
    ASSERT_GE(out.size(), 8u);
    // The eight-byte PNG signature.
    EXPECT_EQ(std::memcmp(out.data(), "\x89PNG\r\n\x1a\n", 8), 0);
    const Decoded decoded = decodePng(out);
    ASSERT_EQ(decoded.width, frame.width);
    ASSERT_EQ(decoded.height, frame.height);
    // Zero means every B, G and R byte survived.
    EXPECT_EQ(meanAbsDifference(frame, decoded), 0.0);
}

TEST(PictureEncoder, BmpIs24BitBottomUpWithPaddedRows)
{
    const TestFrame frame(3, 2); // 9 bytes of pixels per row, padded to 12
    PictureEncoder encoder;
    std::vector<std::uint8_t> out;
    encoder.encodeBmp(frame.view(), out);
    // Reads a little-endian 32-bit field.
    auto le32 = [&out](std::size_t at) {
        return static_cast<std::uint32_t>(out[at] | out[at + 1] << 8 | out[at + 2] << 16 |
                                          out[at + 3] << 24);
    };
    // 54 header bytes (14 of file header, 40 of info header) and 2 rows of 12.
    ASSERT_EQ(out.size(), 54u + 2 * 12);
    EXPECT_EQ(out[0], 'B');
    EXPECT_EQ(out[1], 'M');
    // Bytes 2 to 5 hold the file size; the pixel offset at 10 is right after the header.
    EXPECT_EQ(le32(2), out.size());
    EXPECT_EQ(le32(10), 54u);
    // Width at 18, height at 22, bits per pixel at 28.
    EXPECT_EQ(le32(18), 3u);
    EXPECT_EQ(le32(22), 2u); // positive height: bottom-up
    EXPECT_EQ(out[28], 24);
    for (int y = 0; y < 2; ++y) {
        // Bottom-up: frame row 0 is the second file row at 54 + 12, row 1 the first at 54.
        const std::size_t row = 54 + static_cast<std::size_t>(1 - y) * 12;
        for (int x = 0; x < 3; ++x)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(out[row + static_cast<std::size_t>(x * 3 + c)], frame.at(x, y, c));
        // The three padding bytes of each row must be zero.
        EXPECT_EQ(out[row + 9] | out[row + 10] | out[row + 11], 0);
    }
}

TEST(PictureEncoder, EncodePicksTheFormatByType)
{
    const TestFrame frame(16, 16);
    PictureEncoder encoder;
    // The first byte of each signature: FF of SOI, 0x89 of the PNG signature, 'B' of "BM".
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
    // The reference comes from an encoder that never failed; equality shows the failure left
    // nothing behind in the reused one.
    PictureEncoder().encodeJpeg(frame.view(), 90, fresh);
    encoder.encodeJpeg(frame.view(), 90, out);
    EXPECT_EQ(out, fresh);
}

TEST(JpegBandLayout, CutsWholeMcuRowsEvenlyWithinTheRestartLimit)
{
    struct Case
    {
        int width;
        int height;
        unsigned wanted;
        int mcuRows;
        int mcuRowsPerBand;
        int bands;
        unsigned restartInterval;
    };
    // MCUs are 16x16 at 4:2:0, so 1920x1080 has 120 MCU columns and 68 rows (67.5 rounded up); two
    // bands of 34 rows give a restart interval of 34 * 120 = 4080 MCUs.
    const Case cases[] = {
        { 1920, 1080, 2, 68, 34, 2, 34 * 120 },
        { 3840, 2160, 8, 135, 17, 8, 17 * 240 },   // the last band one row shorter
        { 7680, 4320, 2, 270, 135, 2, 135 * 480 }, // 64,800 MCUs: just inside the limit
        { 7680, 4800, 2, 300, 136, 3, 136 * 480 }, // half would be 72,000: a third band
        { 1920, 1080, 16, 68, 5, 14, 5 * 120 },    // 16 wanted, 14 made of the 68 rows
        { 161, 97, 2, 7, 4, 2, 4 * 11 },           // partial MCUs on both edges
        { 100, 17, 8, 2, 1, 2, 7 },                // more bands wanted than rows
        { 1920, 16, 8, 1, 1, 1, 120 },             // one row: nothing to split
        { 65500, 1024, 1, 64, 16, 4, 16 * 4094 },  // one band wanted, the limit makes four
        { 640, 480, 0, 30, 30, 1, 30 * 40 },       // none wanted: one
    };
    // The interval is capped by DRI's 16-bit field: 7680x4800 has 480 columns and 300 rows; half
    // would be 150 * 480 = 72,000 MCUs, so a band holds at most 65535 / 480 = 136 rows and 300
    // rows need three bands. With 16 wanted from 68 rows, bands get 5 rows (68 / 16 rounded up),
    // which makes 14 bands.
    for (const Case& c : cases) {
        const engine::JpegBandLayout layout = engine::jpegBandLayout(c.width, c.height, c.wanted);
        const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height) + " in " +
                                 std::to_string(c.wanted);
        EXPECT_EQ(layout.mcuRows, c.mcuRows) << name;
        EXPECT_EQ(layout.mcuRowsPerBand, c.mcuRowsPerBand) << name;
        EXPECT_EQ(layout.bands, c.bands) << name;
        EXPECT_EQ(layout.restartInterval, c.restartInterval) << name;
        // 65535 is the largest value the two-byte DRI field holds.
        EXPECT_LE(layout.restartInterval, 65535u) << name;
    }
}

// A banded picture must be the very file a one-thread encode with the same restart interval
// gives (so every decoder reads it), and decode to the pixels of a plain one-thread encode.
TEST(PictureEncoder, BandedJpegIsTheOneThreadFileWithRestartMarkers)
{
    struct Case
    {
        const char* what;
        int width;
        int height;
        unsigned threads;
        int quality;
        bool detailed;
    };
    const Case cases[] = {
        { "partial MCUs on the edges", 161, 97, 2, 90, true },
        { "three threads, the last band shorter", 640, 490, 3, 90, true },
        { "one band per MCU row: markers wrap past RST7", 96, 16 * 17 + 5, 17, 75, true },
        { "twenty bands: markers wrap past RST7 twice", 320, 320, 5, 90, true },
        { "smooth picture at the lowest quality", 400, 300, 4, 1, false },
        { "noise at the highest quality", 256, 256, 2, 100, true },
        { "a screen", 1920, 1080, 2, 90, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestFrame frame(c.width, c.height);
        if (c.detailed)
            frame.addDetail();
        // The expected layout uses threads * JpegBandsPerThread wanted bands, the count the
        // assertions below take a banded PictureEncoder to use.
        const engine::JpegBandLayout layout =
            engine::jpegBandLayout(c.width, c.height, c.threads * engine::JpegBandsPerThread);
        // Every case must really split, or the marker checks below would prove nothing.
        ASSERT_GT(layout.bands, 1);

        PictureEncoder banded(bandsFrom(c.threads));
        std::vector<std::uint8_t> out;
        banded.encodeJpeg(frame.view(), c.quality, out);

        EXPECT_EQ(restartInterval(out), layout.restartInterval);
        const std::vector<int> numbers = restartNumbers(out);
        // A marker sits only between two restart intervals and each band is one interval, so n
        // bands carry n - 1 markers.
        ASSERT_EQ(numbers.size(), static_cast<std::size_t>(layout.bands - 1));
        for (std::size_t i = 0; i < numbers.size(); ++i)
            EXPECT_EQ(numbers[i], static_cast<int>(i % 8)) << "marker " << i;
        // == inside EXPECT_TRUE makes a failure print only the message, not both whole streams.
        EXPECT_TRUE(out == encodeWhole(frame.view(), c.quality, layout.restartInterval))
            << "differs from the one-thread file with the same restart interval";

        std::vector<std::uint8_t> whole;
        PictureEncoder(bandsFrom(1)).encodeJpeg(frame.view(), c.quality, whole);
        // One thread never bands, so the reference has no DRI marker.
        EXPECT_EQ(restartInterval(whole), 0u);
        const Decoded fromBands = decodeJpeg(out);
        const Decoded fromWhole = decodeJpeg(whole);
        ASSERT_EQ(fromBands.width, c.width);
        ASSERT_EQ(fromBands.height, c.height);
        // Restart markers only reset DC prediction and byte alignment, so the coefficients, and
        // with them the decoded pixels, must not change.
        EXPECT_TRUE(fromBands.bgrx == fromWhole.bgrx) << "decoded pixels differ";
        // Only the 1920x1080 case has a million pixels or more; there the per-band cost is small
        // beside the file.
        if (c.width * c.height >= 1000000) {
            // Restart markers and their padding cost a few bytes per band.
            EXPECT_LE(static_cast<double>(out.size()), static_cast<double>(whole.size()) * 1.01);
        }
    }
}

// On a schedule a picture is encoded on one thread (no restart markers) until one-thread
// encodes of its size were measured too slow for the interval with the rest of the write; a
// new size is timed again, and so is a picture after a run of banded ones; without a schedule
// large pictures go in bands.
TEST(PictureEncoder, AScheduleKeepsPicturesOnOneThreadUntilItIsTooSlow)
{
    TestFrame screen(640, 480);
    TestFrame other(320, 240);
    screen.addDetail();
    other.addDetail();
    PictureEncoder encoder(bandsFrom(2));
    std::vector<std::uint8_t> out;
    // Tells whether the last encode went in bands, judged by a DRI marker in the output.
    const auto inBands = [&](const TestFrame& frame) {
        encoder.encodeJpeg(frame.view(), 90, out);
        return restartInterval(out) != 0;
    };
    using std::chrono::hours;
    using std::chrono::microseconds;
    using Schedule = engine::JpegSchedule;

    EXPECT_TRUE(inBands(screen)) << "no schedule: as fast as the cores allow";
    EXPECT_TRUE(encoder.oneThreadTimes(screen.view()).empty()) << "a banded encode times nothing";

    // As the messages show, the first duration is the interval and the second the time the rest of
    // the write takes.
    encoder.setSchedule(Schedule{ hours(1), microseconds(0) });
    EXPECT_FALSE(inBands(screen)) << "not timed yet: one thread";
    // The one-thread encode above recorded a time for this size.
    ASSERT_FALSE(encoder.oneThreadTimes(screen.view()).empty());
    EXPECT_FALSE(inBands(screen)) << "well within an hour";

    encoder.setSchedule(Schedule{ hours(1), hours(1) });
    // An hour of interval minus an hour for the rest leaves nothing for the encode.
    EXPECT_TRUE(inBands(screen)) << "the rest of the write leaves too little";

    encoder.setSchedule(Schedule{ microseconds(0), microseconds(0) });
    EXPECT_TRUE(inBands(screen)) << "measured slower than the interval";
    EXPECT_FALSE(inBands(other)) << "another size is timed first";
    EXPECT_TRUE(encoder.oneThreadTimes(screen.view()).empty()) << "only the last size is kept";
    EXPECT_TRUE(inBands(other));

    // A slow spell passes: after a run of banded pictures one is timed on one thread again.
    for (unsigned i = 1; i < engine::JpegRetimeAfterBanded; ++i)
        ASSERT_TRUE(inBands(other)) << i;
    EXPECT_FALSE(inBands(other)) << "timed again";
    EXPECT_TRUE(inBands(other)) << "and still too slow";
    encoder.setSchedule(Schedule{ hours(1), microseconds(0) });
    EXPECT_FALSE(inBands(other)) << "a longer interval is met from the times already taken";

    // Without a schedule large pictures go in bands again.
    encoder.setSchedule(std::nullopt);
    EXPECT_TRUE(inBands(other));
}

// With no worker thread the calling thread works through every band in turn.
TEST(BandedJpegEncoder, OneThreadTakesEveryBand)
{
    TestFrame frame(300, 200);
    frame.addDetail();
    // The layout expected for one thread: JpegBandsPerThread wanted bands.
    const engine::JpegBandLayout layout =
        engine::jpegBandLayout(frame.width, frame.height, engine::JpegBandsPerThread);
    ASSERT_GT(layout.bands, 1);
    engine::BandedJpegEncoder encoder(1);
    std::vector<std::uint8_t> out;
    encoder.encode(frame.view(), 90, out);
    EXPECT_EQ(restartNumbers(out).size(), static_cast<std::size_t>(layout.bands - 1));
    // Working through the bands in turn must still give the one-thread file with the same restart
    // interval.
    EXPECT_TRUE(out == encodeWhole(frame.view(), 90, layout.restartInterval));
}

TEST(PictureEncoder, BandsOnlyFromTheThresholdAndWithSeveralThreads)
{
    struct Case
    {
        int width;
        int height;
        JpegThreading threading;
        bool banded;
    };
    // 100x100 is exactly the 10,000-pixel threshold and is banded; 100x99 is 9,900 and is not. One
    // thread or zero never bands. 1000x17 has two MCU rows (17 / 16 rounded up), enough for two
    // bands.
    const Case cases[] = {
        { 100, 100, bandsFrom(2, 10000), true }, { 100, 99, bandsFrom(2, 10000), false },
        { 1000, 1000, bandsFrom(1, 0), false },  { 1000, 1000, bandsFrom(0, 0), false },
        { 1000, 16, bandsFrom(2, 0), false }, // one MCU row cannot be split
        { 1000, 17, bandsFrom(2, 0), true },
    };
    for (const Case& c : cases) {
        const TestFrame frame(c.width, c.height);
        PictureEncoder encoder(c.threading);
        std::vector<std::uint8_t> out;
        encoder.encodeJpeg(frame.view(), 90, out);
        EXPECT_EQ(restartInterval(out) != 0, c.banded)
            << c.width << "x" << c.height << " on " << c.threading.threads << " from "
            << c.threading.minBandedPixels;
        // Every case, banded or not, must decode to full height.
        EXPECT_EQ(decodeJpeg(out).height, c.height);
    }
    const JpegThreading defaults = engine::defaultJpegThreading();
    // The defaults always have at least one thread and a positive threshold.
    EXPECT_GE(defaults.threads, 1u);
    EXPECT_GT(defaults.minBandedPixels, 0);
}

// The encoder is kept from picture to picture: a frame of another size in between (other band
// heights, another band count) must leave nothing behind.
TEST(PictureEncoder, BandedEncoderIsReusedAcrossSizes)
{
    TestFrame large(640, 480);
    large.addDetail();
    // Another band layout: 640x480 has 30 MCU rows, 200x900 has 57.
    TestFrame other(200, 900);
    other.addDetail();
    PictureEncoder encoder(bandsFrom(3));
    std::vector<std::uint8_t> first;
    encoder.encodeJpeg(large.view(), 90, first);
    std::vector<std::uint8_t> out;
    encoder.encodeJpeg(other.view(), 60, out);
    // The reference uses the interval found in the stream itself, since this test computes no
    // layout for the size.
    EXPECT_TRUE(out == encodeWhole(other.view(), 60, restartInterval(out)));
    encoder.encodeJpeg(large.view(), 90, out);
    // Coming back to the first size and quality must give the first stream again.
    EXPECT_TRUE(out == first);
    const std::uint8_t* buffer = out.data();
    // Same size twice: the vector's storage must be kept.
    encoder.encodeJpeg(large.view(), 90, out);
    EXPECT_EQ(out.data(), buffer) << "the buffer was reallocated";
    EXPECT_TRUE(out == first);
}

TEST(PictureEncoder, BandedFailureThrowsAndTheEncoderStaysUsable)
{
    // 70000 columns pass JPEG's width limit; 65501 rows pass its 65500-row limit.
    const TestFrame tooWide(70000, 40);
    const TestFrame tooHigh(1, 65501);
    const TestFrame frame(300, 200);
    // One thread takes the plain path and two the banded one, so both must recover from a failure.
    for (unsigned threads : { 1u, 2u }) {
        PictureEncoder encoder(bandsFrom(threads));
        std::vector<std::uint8_t> out;
        EXPECT_THROW(encoder.encodeJpeg(tooWide.view(), 90, out), engine::Error) << threads;
        EXPECT_THROW(encoder.encodeJpeg(tooHigh.view(), 90, out), engine::Error) << threads;
        std::vector<std::uint8_t> fresh;
        PictureEncoder(bandsFrom(threads)).encodeJpeg(frame.view(), 90, fresh);
        encoder.encodeJpeg(frame.view(), 90, out);
        EXPECT_TRUE(out == fresh) << threads;
    }
}

std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    // Opened at the end so tellg gives the size; a file that failed to open reports -1, which max
    // turns into an empty string.
    std::string text(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
    in.seekg(0);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    return text;
}

// Two other decoders read the banded files: jpeginfo's check reads the whole scan and fails on
// any warning, djpeg must give the pixels of the one-thread file.
TEST(PictureEncoder, BandedJpegPassesTheCommandLineDecoders)
{
    fakes::TempDir dir;
    const std::string log = (dir.path() / "log.txt").string();
    // system returns nonzero when a command fails or is not found, so either tool's absence skips
    // the test.
    if (std::system(("jpeginfo --version > \"" + log + "\" 2>&1").c_str()) != 0 ||
        std::system(("djpeg -version > \"" + log + "\" 2>&1").c_str()) != 0)
        GTEST_SKIP() << "jpeginfo or djpeg is missing (packages jpeginfo, libjpeg-turbo-progs)";

    // Pairs of height and threads; the width 517 gives 33 MCU columns, the last one partial.
    const std::pair<int, unsigned> cases[] = { { 480, 2 }, { 333, 3 }, { 700, 20 } };
    for (const auto& [height, threads] : cases) {
        SCOPED_TRACE(std::to_string(height) + " rows on " + std::to_string(threads));
        TestFrame frame(517, height);
        frame.addDetail();
        std::vector<std::uint8_t> out;
        PictureEncoder(bandsFrom(threads)).encodeJpeg(frame.view(), 90, out);
        ASSERT_NE(restartInterval(out), 0u);
        const auto file = dir.path() / "banded.jpg";
        // The temporary stream closes at the end of the statement, flushing the file before the
        // tools read it.
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(out.data()),
                   static_cast<std::streamsize>(out.size()));

        EXPECT_EQ(
            std::system(("jpeginfo -c \"" + file.string() + "\" > \"" + log + "\" 2>&1").c_str()),
            0);
        const std::string report = readText(log);
        EXPECT_NE(report.find(" OK"), std::string::npos) << report;

        const auto ppm = dir.path() / "banded.ppm";
        EXPECT_EQ(std::system(("djpeg -ppm -outfile \"" + ppm.string() + "\" \"" + file.string() +
                               "\" > \"" + log + "\" 2>&1")
                                  .c_str()),
                  0)
            << readText(log);
        // djpeg writes its picture to -outfile, so any text in the log is a warning.
        EXPECT_EQ(readText(log), "") << "djpeg warned";
        std::vector<std::uint8_t> whole;
        PictureEncoder(bandsFrom(1)).encodeJpeg(frame.view(), 90, whole);
        const Decoded expected = decodeJpeg(whole);
        // A binary PPM header: P6, width and height, and the maximum value 255.
        const std::string header =
            "P6\n" + std::to_string(frame.width) + " " + std::to_string(frame.height) + "\n255\n";
        const std::string pixels = readText(ppm);
        ASSERT_EQ(pixels.size(),
                  header.size() + static_cast<std::size_t>(frame.width) * 3 *
                                      static_cast<std::size_t>(frame.height));
        ASSERT_EQ(pixels.substr(0, header.size()), header);
        std::size_t mismatches = 0;
        for (std::size_t i = 0; i < static_cast<std::size_t>(frame.width * frame.height); ++i)
            for (std::size_t c = 0; c < 3; ++c)
                mismatches += static_cast<std::uint8_t>(pixels[header.size() + i * 3 + c]) !=
                              expected.bgrx[i * 4 + 2 - c];
        EXPECT_EQ(mismatches, 0u);
    }
}

TEST(PictureType, ExtensionPicksTheType)
{
    // Matching ignores case but needs the leading dot and the whole extension; anything else,
    // including the empty string, falls back to Jpeg.
    const std::pair<const char*, PictureType> cases[] = {
        { ".jpg", PictureType::Jpeg }, { ".JPG", PictureType::Jpeg }, { ".png", PictureType::Png },
        { ".PNG", PictureType::Png },  { ".Bmp", PictureType::Bmp },  { ".bmp", PictureType::Bmp },
        { "", PictureType::Jpeg },     { "png", PictureType::Jpeg },  { ".pngx", PictureType::Jpeg }
    };
    for (const auto& [extension, type] : cases)
        EXPECT_EQ(engine::pictureTypeForExtension(extension), type) << extension;
}

} // namespace
