/*
 * Tests decodePicture and decodePictureFile, which read JPEG, PNG or BMP bytes into a BGRX picture
 * fitted inside a box. Frames of coloured blocks from blockFrame go through PictureEncoder and
 * back, to check size, aspect, the 255 fourth byte and colours after scaling. BMPs built byte by
 * byte and PNGs written through libpng in each colour type use smallPixel on both sides, so pixels
 * can be compared exactly. Broken, truncated, random and mutated bytes must give nothing or a
 * picture inside the box, with nothing printed to stderr.
 */
#include "engine/PictureDecoder.h"
#include "engine/PictureEncoder.h"
#include "engine/Utf8Path.h"
#include "fakes/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <png.h>

namespace {

using engine::DecodedPicture;
using engine::decodePicture;
using engine::PictureType;
using Bytes = std::vector<std::uint8_t>;

// Channels are ints, so EXPECT_NEAR and the expected-colour arithmetic work without byte
// wrap-around.
struct Rgb
{
    int r, g, b;
};

// Saturated and mixed colours: a swapped B and R, a shifted block or a wrong weight shows.
constexpr std::array<Rgb, 12> BlockColours{ { { 230, 30, 30 },
                                              { 30, 200, 40 },
                                              { 40, 50, 220 },
                                              { 250, 250, 250 },
                                              { 10, 10, 10 },
                                              { 240, 220, 40 },
                                              { 40, 210, 220 },
                                              { 210, 40, 200 },
                                              { 128, 128, 128 },
                                              { 250, 140, 20 },
                                              { 90, 60, 30 },
                                              { 160, 200, 250 } } };
// Four columns by three rows give the twelve entries of BlockColours, indexed row by row.
constexpr int BlockColumns = 4;
constexpr int BlockRows = 3;

// A BGRX frame of 4 × 3 coloured blocks, with a fine checker on the white block so that the
// scaling has to average rather than pick pixels.
Bytes blockFrame(int width, int height)
{
    // Four bytes a pixel with no row padding, multiplied in size_t.
    Bytes pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Each coordinate is scaled to its block: x 960 of a 1921-wide frame gives 960 × 4 /
            // 1921 = 1, the second column.
            const int block = (y * BlockRows / height) * BlockColumns + x * BlockColumns / width;
            Rgb c = BlockColours[static_cast<std::size_t>(block)];
            // Block 3 is the near-white one; every other pixel of it goes black, so a scaled-down
            // average is about 125.
            if (block == 3 && (x + y) % 2 == 1)
                c = { 0, 0, 0 };
            std::uint8_t* p =
                pixels.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                 static_cast<std::size_t>(x)) *
                                    4;
            // Bytes go blue, green, red, then zero in the fourth.
            p[0] = static_cast<std::uint8_t>(c.b);
            p[1] = static_cast<std::uint8_t>(c.g);
            p[2] = static_cast<std::uint8_t>(c.r);
            p[3] = 0;
        }
    return pixels;
}

Bytes encodeBlocks(PictureType type, int width, int height)
{
    Bytes pixels = blockFrame(width, height);
    engine::PictureEncoder encoder;
    Bytes out;
    // The frame is given as data, width, height and a row stride of width × 4 bytes; 90 is the
    // JPEG quality the colour tolerances below are set for.
    encoder.encode(
        type, { pixels.data(), width, height, static_cast<std::size_t>(width) * 4 }, 90, out);
    return out;
}

const char* typeName(PictureType type)
{
    switch (type) {
        case PictureType::Jpeg:
            return "JPEG";
        case PictureType::Png:
            return "PNG";
        case PictureType::Bmp:
            return "BMP";
    }
    // Reached only for a value outside the three enumerators.
    return "?";
}

Rgb pixelAt(const DecodedPicture& picture, int x, int y)
{
    // Rows are read as packed, width × 4 bytes apart, which expectBgrx checks.
    const std::uint8_t* p = picture.pixels.data() +
                            (static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
                             static_cast<std::size_t>(x)) *
                                4;
    // Stored order is B, G, R, so it is reversed into Rgb.
    return { p[2], p[1], p[0] };
}

// Every pixel's fourth byte is 255 and the buffer holds exactly the rows.
void expectBgrx(const DecodedPicture& picture)
{
    ASSERT_EQ(picture.pixels.size(),
              static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) *
                  4);
    // Starting at index 3 and stepping by four visits each pixel's fourth byte.
    for (std::size_t i = 3; i < picture.pixels.size(); i += 4)
        ASSERT_EQ(picture.pixels[i], 255) << "pixel " << i / 4;
}

// Block centres keep their colour; the checkered white block averages to mid-grey once it is
// scaled down at least 2:1 (the encoder's chroma subsampling blurs it anyway).
void expectBlocks(const DecodedPicture& picture, int tolerance)
{
    for (int row = 0; row < BlockRows; ++row)
        for (int column = 0; column < BlockColumns; ++column) {
            const int block = row * BlockColumns + column;
            // The checkered block is checked separately, and only once it is scaled enough to
            // average.
            if (block == 3)
                continue;
            // The centre of each block: with width 160, column 2 gives 5 × 160 / 8 = 100.
            const int x = (2 * column + 1) * picture.width / (2 * BlockColumns);
            const int y = (2 * row + 1) * picture.height / (2 * BlockRows);
            const Rgb want = BlockColours[static_cast<std::size_t>(block)];
            const Rgb got = pixelAt(picture, x, y);
            EXPECT_NEAR(got.r, want.r, tolerance) << "block " << block << " red";
            EXPECT_NEAR(got.g, want.g, tolerance) << "block " << block << " green";
            EXPECT_NEAR(got.b, want.b, tolerance) << "block " << block << " blue";
        }
}

TEST(PictureDecoder, FitsTheBoxWithTheAspectKeptAndNeverEnlarges)
{
    struct Case
    {
        PictureType type;
        int width, height;
        int boxWidth, boxHeight;
        int wantWidth, wantHeight;
    };
    // The limiting side is fitted exactly and the other rounded to nearest, with a floor of one.
    // So 1921 × 720 / 1081 = 1279.48 gives 1279, 1079 × 1280 / 1921 = 718.96 gives 719, 333 × 90 /
    // 777 = 38.6 gives 39, and 10 × 90 / 1000 = 0.9 gives 1. Pictures already inside the box keep
    // their size.
    const Case cases[] = {
        { PictureType::Jpeg, 1920, 1080, 1280, 720, 1280, 720 },
        { PictureType::Jpeg, 1920, 1080, 160, 90, 160, 90 },
        { PictureType::Jpeg, 3840, 2160, 1280, 720, 1280, 720 },
        { PictureType::Jpeg, 3840, 2160, 1920, 1080, 1920, 1080 }, // a plain half-size decode
        { PictureType::Jpeg, 1921, 1081, 1280, 720, 1279, 720 },   // height is the limit
        { PictureType::Jpeg, 1921, 1079, 1280, 720, 1280, 719 },   // width is the limit
        { PictureType::Jpeg, 333, 777, 160, 90, 39, 90 },
        { PictureType::Jpeg, 1000, 10, 1, 1, 1, 1 },
        { PictureType::Jpeg, 10, 1000, 160, 90, 1, 90 }, // never narrower than a pixel
        { PictureType::Jpeg, 640, 480, 1280, 720, 640, 480 },
        { PictureType::Jpeg, 1280, 720, 1280, 720, 1280, 720 },
        { PictureType::Jpeg, 1, 1, 160, 90, 1, 1 },
        { PictureType::Png, 1921, 1081, 1280, 720, 1279, 720 },
        { PictureType::Png, 97, 61, 1, 1, 1, 1 },
        { PictureType::Png, 333, 777, 160, 90, 39, 90 },
        { PictureType::Bmp, 1921, 1081, 1280, 720, 1279, 720 },
        { PictureType::Bmp, 333, 777, 160, 90, 39, 90 },
        { PictureType::Bmp, 7, 5, 1280, 720, 7, 5 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(typeName(c.type)) + " " + std::to_string(c.width) + "x" +
                     std::to_string(c.height) + " into " + std::to_string(c.boxWidth) + "x" +
                     std::to_string(c.boxHeight));
        const Bytes file = encodeBlocks(c.type, c.width, c.height);
        const auto picture = decodePicture(file, c.boxWidth, c.boxHeight);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->width, c.wantWidth);
        EXPECT_EQ(picture->height, c.wantHeight);
        // sourceWidth and sourceHeight keep the file's own size whatever the scaling.
        EXPECT_EQ(picture->sourceWidth, c.width);
        EXPECT_EQ(picture->sourceHeight, c.height);
        expectBgrx(*picture);
    }
}

TEST(PictureDecoder, BlockColoursSurviveTheScaling)
{
    struct Case
    {
        PictureType type;
        int boxWidth, boxHeight;
        int tolerance;
    };
    // JPEG at quality 90 with 4:2:0 chroma moves saturated colours a little.
    const Case cases[] = {
        { PictureType::Jpeg, 4000, 4000, 12 }, { PictureType::Jpeg, 1280, 720, 12 },
        { PictureType::Jpeg, 640, 360, 12 },   { PictureType::Jpeg, 160, 90, 12 },
        { PictureType::Jpeg, 37, 21, 12 },     { PictureType::Png, 4000, 4000, 0 },
        { PictureType::Png, 641, 359, 1 },     { PictureType::Png, 160, 90, 1 },
        { PictureType::Bmp, 4000, 4000, 0 },   { PictureType::Bmp, 160, 90, 1 },
    };
    // Odd sizes, so no halving divides them evenly.
    constexpr int Width = 1921;
    constexpr int Height = 1083;
    for (const PictureType type : { PictureType::Jpeg, PictureType::Png, PictureType::Bmp }) {
        // Each type is encoded once and decoded into each of its own boxes.
        const Bytes file = encodeBlocks(type, Width, Height);
        for (const Case& c : cases) {
            if (c.type != type)
                continue;
            SCOPED_TRACE(std::string(typeName(c.type)) + " into " + std::to_string(c.boxWidth) +
                         "x" + std::to_string(c.boxHeight));
            const auto picture = decodePicture(file, c.boxWidth, c.boxHeight);
            ASSERT_TRUE(picture);
            expectBlocks(*picture, c.tolerance);
            // Only below half width is each output pixel made of several checker pixels, so only
            // then must it be near 125, the average of 250 and 0.
            if (picture->width < Width / 2) {
                // Seven eighths across and one sixth down is the centre of block 3, top row, last
                // column.
                const Rgb checker = pixelAt(*picture, 7 * picture->width / 8, picture->height / 6);
                EXPECT_NEAR(checker.r, 125, 16);
                EXPECT_NEAR(checker.g, 125, 16);
                EXPECT_NEAR(checker.b, 125, 16);
            }
        }
    }
}

// --- Pictures other programs write --------------------------------------------------------

void putLe(Bytes& out, std::size_t at, std::uint32_t value, int bytes)
{
    // Low byte first, as BMP headers store numbers.
    for (int i = 0; i < bytes; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A pixel's colour in the small test pictures below.
Rgb smallPixel(int x, int y)
{
    // With x and y up to 9, the largest used, every channel stays in 0–255: red reaches 245 and
    // green falls to 20.
    return { 20 + 25 * x, 200 - 20 * y, (x * 37 + y * 11) % 256 };
}

Bytes bmp(int width, int height, int bits, bool topDown, bool bitFields)
{
    // A 14-byte file header and a 40-byte info header come before the pixels, with 12 bytes of
    // red, green and blue masks between them when bitFields is set.
    const std::size_t infoSize = 40;
    const std::size_t masks = bitFields ? 12 : 0;
    const std::size_t offset = 14 + infoSize + masks;
    // Rows are padded to a multiple of four bytes: 5 pixels of 3 bytes take 15 and are stored in
    // 16.
    const std::size_t rowSize =
        (static_cast<std::size_t>(width) * static_cast<std::size_t>(bits / 8) + 3) &
        ~std::size_t{ 3 };
    Bytes out(offset + rowSize * static_cast<std::size_t>(height), 0);
    out[0] = 'B';
    out[1] = 'M';
    putLe(out, 2, static_cast<std::uint32_t>(out.size()), 4);
    putLe(out, 10, static_cast<std::uint32_t>(offset), 4);
    putLe(out, 14, static_cast<std::uint32_t>(infoSize), 4);
    putLe(out, 18, static_cast<std::uint32_t>(width), 4);
    // A negative height marks a top-down file; the cast stores its two's-complement bits.
    putLe(out, 22, static_cast<std::uint32_t>(topDown ? -height : height), 4);
    putLe(out, 26, 1, 2);
    putLe(out, 28, static_cast<std::uint32_t>(bits), 2);
    // Compression 3 means the masks follow; 0 means plain pixels.
    putLe(out, 30, bitFields ? 3 : 0, 4);
    if (bitFields) {
        // The masks put red in the third byte, green in the second and blue in the first, the same
        // order as the plain pixels.
        putLe(out, 54, 0x00FF0000, 4);
        putLe(out, 58, 0x0000FF00, 4);
        putLe(out, 62, 0x000000FF, 4);
    }
    for (int y = 0; y < height; ++y) {
        // Bottom-up files store the picture's last row first.
        const int fileRow = topDown ? y : height - 1 - y;
        std::uint8_t* p = out.data() + offset + rowSize * static_cast<std::size_t>(fileRow);
        for (int x = 0; x < width; ++x, p += bits / 8) {
            const Rgb c = smallPixel(x, y);
            p[0] = static_cast<std::uint8_t>(c.b);
            p[1] = static_cast<std::uint8_t>(c.g);
            p[2] = static_cast<std::uint8_t>(c.r);
            if (bits == 32)
                p[3] = 0; // padding, not transparency
        }
    }
    return out;
}

struct PngKind
{
    const char* name;
    int colorType;
    int bitDepth;
    bool interlaced;
};

// What the decoder should show for smallPixel(x, y) written as `kind`.
Rgb pngExpected(const PngKind& kind, int x, int y)
{
    const Rgb c = smallPixel(x, y);
    // Alpha steps down by 30, from 255 to 15, along diagonals, repeating every nine.
    const int alpha = 255 - 30 * ((x + y) % 9);
    // Colour over black with alpha, rounded: 200 at alpha 225 gives (45000 + 127) / 255 = 176.
    const auto over = [alpha](int v) { return (v * alpha + 127) / 255; };
    switch (kind.colorType) {
        case PNG_COLOR_TYPE_GRAY:
            // Grey files store the green channel, so all three channels come back as it.
            return { c.g, c.g, c.g };
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            return { over(c.g), over(c.g), over(c.g) };
        case PNG_COLOR_TYPE_RGB_ALPHA:
            return { over(c.r), over(c.g), over(c.b) };
        case PNG_COLOR_TYPE_PALETTE:
            // Palette index (y % 2) × 3 + x % 3 picks entry i = smallPixel(i % 3, i / 3), which is
            // this.
            return smallPixel(x % 3, y % 2);
        default:
            return c;
    }
}

struct PngWriteState
{
    // out collects the bytes libpng writes; jump is where pngWriteError lands on a libpng error.
    Bytes out;
    std::jmp_buf jump;
};

void pngWriteError(png_structp png, png_const_charp)
{
    // The handler must not return to libpng, so it jumps back to the setjmp in writePng.
    std::longjmp(static_cast<PngWriteState*>(png_get_error_ptr(png))->jump, 1);
}

void pngWrite(png_structp png, png_bytep data, png_size_t length)
{
    auto* state = static_cast<PngWriteState*>(png_get_io_ptr(png));
    state->out.insert(state->out.end(), data, data + length);
}

void pngFlush(png_structp) {}

// The rows are made before libpng is set up, so that the jump crosses no destructor.
std::vector<Bytes> pngRows(const PngKind& kind, int width, int height)
{
    std::vector<Bytes> rows;
    for (int y = 0; y < height; ++y) {
        Bytes row;
        const auto sample = [&](int v) {
            row.push_back(static_cast<std::uint8_t>(v));
            if (kind.bitDepth == 16)
                row.push_back(static_cast<std::uint8_t>(v)); // v * 257, big-endian
        };
        for (int x = 0; x < width; ++x) {
            const Rgb c = smallPixel(x, y);
            const int alpha = 255 - 30 * ((x + y) % 9);
            switch (kind.colorType) {
                case PNG_COLOR_TYPE_GRAY:
                    sample(c.g);
                    break;
                case PNG_COLOR_TYPE_GRAY_ALPHA:
                    sample(c.g);
                    sample(alpha);
                    break;
                case PNG_COLOR_TYPE_PALETTE:
                    // Palette files hold one index byte a pixel, into the six entries writePng
                    // sets.
                    row.push_back(static_cast<std::uint8_t>((y % 2) * 3 + x % 3));
                    break;
                default:
                    sample(c.r);
                    sample(c.g);
                    sample(c.b);
                    if (kind.colorType == PNG_COLOR_TYPE_RGB_ALPHA)
                        sample(alpha);
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

bool writePng(PngWriteState& state,
              const PngKind& kind,
              int width,
              int height,
              std::vector<Bytes>& rows)
{
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, pngWriteError, nullptr);
    png_infop info = png_create_info_struct(png);
    // setjmp returns nonzero when pngWriteError jumps here; the structures are then freed and
    // false returned.
    if (setjmp(state.jump)) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &state, pngWrite, pngFlush);
    png_set_IHDR(png,
                 info,
                 static_cast<png_uint_32>(width),
                 static_cast<png_uint_32>(height),
                 kind.bitDepth,
                 kind.colorType,
                 kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Six entries matching the indices pngRows writes; only palette files get them.
    png_color palette[6];
    for (int i = 0; i < 6; ++i) {
        const Rgb c = smallPixel(i % 3, i / 3);
        palette[i] = { static_cast<png_byte>(c.r),
                       static_cast<png_byte>(c.g),
                       static_cast<png_byte>(c.b) };
    }
    if (kind.colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_PLTE(png, info, palette, 6);
    png_write_info(png, info);
    // libpng takes one pointer per row; the rows themselves stay owned by the caller.
    std::vector<png_bytep> pointers;
    for (Bytes& row : rows)
        pointers.push_back(row.data());
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

Bytes png(const PngKind& kind, int width, int height)
{
    std::vector<Bytes> rows = pngRows(kind, width, height);
    PngWriteState state;
    // A failed write is reported, and the test goes on with whatever bytes were written.
    EXPECT_TRUE(writePng(state, kind, width, height, rows));
    return state.out;
}

void expectSmallPicture(const DecodedPicture& picture,
                        int width,
                        int height,
                        const std::function<Rgb(int, int)>& expected)
{
    ASSERT_EQ(picture.width, width);
    ASSERT_EQ(picture.height, height);
    expectBgrx(picture);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgb want = expected(x, y);
            const Rgb got = pixelAt(picture, x, y);
            // The first wrong pixel stops the check, so one fault gives one message.
            ASSERT_TRUE(got.r == want.r && got.g == want.g && got.b == want.b)
                << "at " << x << "," << y << ": " << got.r << " " << got.g << " " << got.b
                << " instead of " << want.r << " " << want.g << " " << want.b;
        }
}

TEST(PictureDecoder, ReadsEveryPngKindPixelForPixel)
{
    const PngKind kinds[] = {
        { "RGB 8", PNG_COLOR_TYPE_RGB, 8, false },
        { "RGB 16", PNG_COLOR_TYPE_RGB, 16, false },
        { "RGBA 8 over black", PNG_COLOR_TYPE_RGB_ALPHA, 8, false },
        { "RGBA 16 over black", PNG_COLOR_TYPE_RGB_ALPHA, 16, false },
        { "grey 8", PNG_COLOR_TYPE_GRAY, 8, false },
        { "grey 16", PNG_COLOR_TYPE_GRAY, 16, false },
        { "grey and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false },
        { "palette", PNG_COLOR_TYPE_PALETTE, 8, false },
        { "RGB interlaced", PNG_COLOR_TYPE_RGB, 8, true },
        { "RGBA interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, true },
    };
    constexpr int Width = 9; // every Adam7 pass has pixels
    constexpr int Height = 10;
    for (const PngKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        // The box is far larger than the picture, so nothing is scaled and pixels must match
        // exactly.
        const auto picture = decodePicture(png(kind, Width, Height), 1280, 720);
        ASSERT_TRUE(picture);
        expectSmallPicture(
            *picture, Width, Height, [&](int x, int y) { return pngExpected(kind, x, y); });
    }
}

TEST(PictureDecoder, ReadsUncompressedBmpEitherWayUp)
{
    struct Case
    {
        const char* name;
        int bits;
        bool topDown;
        bool bitFields;
    };
    const Case cases[] = {
        { "24-bit bottom-up", 24, false, false }, { "24-bit top-down", 24, true, false },
        { "32-bit bottom-up", 32, false, false }, { "32-bit top-down", 32, true, false },
        { "32-bit bit fields", 32, true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A 5-pixel row leaves one padding byte per 24-bit row.
        const auto picture = decodePicture(bmp(5, 3, c.bits, c.topDown, c.bitFields), 1280, 720);
        ASSERT_TRUE(picture);
        expectSmallPicture(*picture, 5, 3, smallPixel);
    }
}

// --- What is no picture -------------------------------------------------------------------

Bytes cut(Bytes bytes, std::size_t size)
{
    // A size past the end leaves the bytes whole.
    bytes.resize(std::min(size, bytes.size()));
    return bytes;
}

TEST(PictureDecoder, UnreadableBytesAndEmptyBoxesGiveNothingQuietly)
{
    const Bytes jpeg = encodeBlocks(PictureType::Jpeg, 320, 240);
    const Bytes pngFile = encodeBlocks(PictureType::Png, 320, 240);
    const Bytes bmpFile = encodeBlocks(PictureType::Bmp, 320, 240);
    Bytes random(5000);
    // A fixed seed gives the same random bytes every run.
    std::mt19937 generator(7);
    for (std::uint8_t& b : random)
        b = static_cast<std::uint8_t>(generator());
    Bytes jpegRandomBody = cut(jpeg, 700); // the headers, then noise where the data was
    jpegRandomBody.insert(jpegRandomBody.end(), random.begin(), random.end());
    Bytes pngBadCrc = pngFile;
    pngBadCrc[20] ^= 0x40; // inside the header chunk
    Bytes bmpSixteenBit = bmpFile;
    // Byte 28 is the bits-per-pixel field, set to 16, which must give nothing.
    bmpSixteenBit[28] = 16;
    Bytes bmpHugeWidth = bmpFile;
    // The width field claims 60000 pixels a row over data for 320.
    putLe(bmpHugeWidth, 18, 60000, 4);
    Bytes jpegHugeHeight = jpeg; // what a flipped bit in the frame header does
    // FF C0 starts a baseline frame header, followed by two length bytes and one precision byte,
    // so i + 5 is the height's high byte; the bound keeps it inside the file.
    for (std::size_t i = 0; i + 8 < jpegHugeHeight.size(); ++i)
        if (jpegHugeHeight[i] == 0xFF && jpegHugeHeight[i + 1] == 0xC0) {
            jpegHugeHeight[i + 5] = 0xFF; // height 65,280 and more
            break;
        }

    struct Case
    {
        const char* name;
        Bytes bytes;
        // The default box leaves room for every picture.
        int boxWidth = 1280;
        int boxHeight = 720;
    };
    const Case cases[] = {
        { "no bytes", {} },
        { "random bytes", random },
        { "text", Bytes{ 'h', 'e', 'l', 'l', 'o', '\n' } },
        { "a GIF", Bytes{ 'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0 } },
        { "JPEG start of image only", cut(jpeg, 3) },
        { "JPEG headers only", cut(jpeg, 600) },
        { "JPEG cut in half", cut(jpeg, jpeg.size() / 2) },
        { "JPEG without its end marker", cut(jpeg, jpeg.size() - 2) },
        { "JPEG with noise for data", jpegRandomBody },
        { "JPEG claiming a huge height", jpegHugeHeight },
        { "PNG signature only", cut(pngFile, 8) },
        { "PNG cut in half", cut(pngFile, pngFile.size() / 2) },
        { "PNG with a broken header checksum", pngBadCrc },
        { "BMP file header only", cut(bmpFile, 14) },
        { "BMP cut in half", cut(bmpFile, bmpFile.size() / 2) },
        { "BMP of 16 bits", bmpSixteenBit },
        { "BMP claiming more width than its data", bmpHugeWidth },
        { "JPEG into no width", jpeg, 0, 720 },
        { "JPEG into no height", jpeg, 1280, 0 },
        { "PNG into a negative box", pngFile, -1, -1 },
        { "BMP into no width", bmpFile, 0, 1 },
    };
    // Any message a decoder writes to stderr fails the check after the loop.
    testing::internal::CaptureStderr();
    for (const Case& c : cases)
        EXPECT_FALSE(decodePicture(c.bytes, c.boxWidth, c.boxHeight)) << c.name;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a decoder printed";
}

// Damage anywhere in a file: a few bytes changed, or the file cut short. Whatever comes out is
// nothing or a picture that fits the box, never a crash or a message (run it under the
// sanitizers to see reads out of bounds).
TEST(PictureDecoder, DamagedPicturesGiveNothingOrAPictureInTheBox)
{
    // A fixed seed lets a failing mutant be found again by its number.
    std::mt19937 random(20151221);
    testing::internal::CaptureStderr();
    for (const PictureType type : { PictureType::Jpeg, PictureType::Png, PictureType::Bmp }) {
        const Bytes file = encodeBlocks(type, 97, 61);
        // Any byte index of the file, also used as a cut length.
        std::uniform_int_distribution<std::size_t> position(0, file.size() - 1);
        int decoded = 0;
        for (int mutant = 0; mutant < 300; ++mutant) {
            Bytes bytes = file;
            // Every fourth mutant is cut short; the rest get mutant % 8 + 1 bytes overwritten, one
            // to eight.
            if (mutant % 4 == 3) {
                bytes.resize(position(random));
            } else {
                for (int change = 0; change <= mutant % 8; ++change)
                    bytes[position(random)] = static_cast<std::uint8_t>(random());
            }
            const auto picture = decodePicture(bytes, 40, 30);
            if (!picture)
                continue;
            ++decoded;
            ASSERT_GE(picture->width, 1) << typeName(type) << " mutant " << mutant;
            ASSERT_GE(picture->height, 1) << typeName(type) << " mutant " << mutant;
            ASSERT_LE(picture->width, 40) << typeName(type) << " mutant " << mutant;
            ASSERT_LE(picture->height, 30) << typeName(type) << " mutant " << mutant;
            // Width and height are at most 40 and 30 here, so the int product cannot overflow.
            ASSERT_EQ(picture->pixels.size(),
                      static_cast<std::size_t>(picture->width * picture->height) * 4);
        }
        // Some damage leaves a readable picture (a changed colour, a byte of padding), so the
        // checks above did run; a PNG's checksums catch every change.
        if (type != PictureType::Png) {
            EXPECT_GT(decoded, 0) << typeName(type);
        }
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a decoder printed";
}

TEST(PictureDecoder, ReadsAFileByItsProgramNameAndNothingWhereThereIsNoPicture)
{
    fakes::TempDir dir;
    // A file name with non-ASCII colons, built through utf8Path.
    const std::filesystem::path picture = dir.path() / engine::utf8Path("12：34：56.jpg");
    {
        const Bytes jpeg = encodeBlocks(PictureType::Jpeg, 640, 360);
        // The stream is a temporary, so the file is closed and complete before it is decoded.
        std::ofstream(picture, std::ios::binary)
            .write(reinterpret_cast<const char*>(jpeg.data()),
                   static_cast<std::streamsize>(jpeg.size()));
    }
    const auto decoded = engine::decodePictureFile(picture, 160, 90);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 160);
    EXPECT_EQ(decoded->sourceWidth, 640);
    // A zero box gives nothing even for a readable file.
    EXPECT_FALSE(engine::decodePictureFile(picture, 0, 0));

    const std::filesystem::path empty = dir.path() / "empty.jpg";
    std::ofstream(empty).close();
    // A missing file, an empty file, a directory and an empty path all give nothing.
    for (const std::filesystem::path& path :
         { dir.path() / "missing.jpg", empty, dir.path(), std::filesystem::path() })
        EXPECT_FALSE(engine::decodePictureFile(path, 160, 90)) << path;
}

} // namespace
