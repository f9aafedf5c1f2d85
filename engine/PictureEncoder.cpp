/*
 * Encodes BGRX frames as JPEG, PNG or BMP into a vector the caller owns. encode dispatches on the
 * type. encodeJpeg asks banded whether to hand a frame to the shared BandedJpegEncoder or to
 * encode it whole with JpegCompressor on the calling thread, and it times the one-thread encodes
 * per frame size so jpegBandsPay can weigh them against a schedule. PNG goes through libpng, whose
 * callbacks append to the output and report errors by longjmp back to compressPng; encodePng then
 * throws. BMP headers and rows are written by hand.
 */
#include "PictureEncoder.h"

#include "BandedJpegEncoder.h"
#include "Error.h"
#include "JpegCompressor.h"

#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>
#include <thread>

#include <png.h>

// libpng reports errors through a callback that must not return. Throwing a C++ exception
// from it would unwind through C frames built without unwind tables, so it longjmps instead,
// back into a small function whose locals are all trivial; the exception is thrown only after
// setjmp has returned there.

namespace engine {

namespace {

// Measured on an idle two-core machine, banded against one thread: 1.5× the time at 160 × 120
// (handing out the bands costs more than the work), 0.8× at 320 × 240, 0.6× at 480 × 360 and
// 0.5–0.55× from 640 × 480 up. Bands start where they clearly pay; nearer the break-even the
// saving is tens of microseconds and a busy second core turns it into a loss.
constexpr std::int64_t DefaultMinBandedPixels = 480 * 360;

// Rejects an empty frame, or a stride shorter than a row of width × 4 bytes (width 100 needs a
// stride of at least 400), before any encoder reads the rows.
void checkFrame(const FrameView& frame, const char* what)
{
    if (frame.empty() || frame.stride < static_cast<std::size_t>(frame.width) * 4)
        throw Error(ErrorKind::Other, Failure::EncodeFailed, what, Cause::ImageEmpty);
}

// Shared by the error and write callbacks, which both reach it through png_get_error_ptr: jump is
// the setjmp target in compressPng, message holds the error text, and out is the buffer pngWrite
// appends to.
struct PngContext
{
    std::jmp_buf jump;
    char message[200];
    std::vector<std::uint8_t>* out;
};

// snprintf truncates the text to fit in message, and longjmp makes compressPng's setjmp return 1.
[[noreturn]] void pngError(png_structp png, png_const_charp message)
{
    auto* context = static_cast<PngContext*>(png_get_error_ptr(png));
    std::snprintf(context->message, sizeof(context->message), "%s", message);
    std::longjmp(context->jump, 1);
}

// Warnings are dropped, so libpng prints nothing.
void pngWarning(png_structp, png_const_charp) {}

// An allocation failure in insert is caught here and turned into a libpng error, so no C++
// exception crosses libpng's frames. png_error runs outside the catch block, so the exception is
// already finished when png_error longjmps away.
void pngWrite(png_structp png, png_bytep data, png_size_t length)
{
    auto* context = static_cast<PngContext*>(png_get_error_ptr(png));
    bool failed = false;
    try {
        context->out->insert(context->out->end(), data, data + length);
    } catch (const std::exception&) {
        failed = true;
    }
    if (failed)
        png_error(png, "out of memory");
}

// The output is an in-memory vector, so there is nothing to flush.
void pngFlush(png_structp) {}

// Returns false after a libpng error, whose text is then in context.message.
bool compressPng(PngContext& context, const FrameView& frame)
{
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &context, pngError, pngWarning);
    if (png == nullptr) {
        std::snprintf(context.message, sizeof(context.message), "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(context.message, sizeof(context.message), "out of memory");
        return false;
    }
    // Reached a second time, with a nonzero return, when pngError longjmps; both structs are freed
    // and message already holds the cause.
    if (setjmp(context.jump)) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &context, pngWrite, pngFlush);
    // 8 bits per channel, RGB without alpha, not interlaced.
    png_set_IHDR(png,
                 info,
                 static_cast<png_uint_32>(frame.width),
                 static_cast<png_uint_32>(frame.height),
                 8,
                 PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The rows go in as they are: libpng swaps B and R and drops the fourth byte itself.
    png_set_bgr(png);
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    // Each row goes to libpng straight from the frame's memory, with no copy of its own.
    for (int y = 0; y < frame.height; ++y)
        png_write_row(png, frame.row(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Low byte first; putLe32 writes two such halves, so 0x12345678 becomes 78 56 34 12.
void putLe16(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void putLe32(std::uint8_t* p, std::uint32_t v)
{
    putLe16(p, v);
    putLe16(p + 2, v >> 16);
}

} // namespace

// Only the extension's characters are lowered, which works because the names compared against are
// lower case. The four-iterator std::equal also demands equal lengths, so ".PNG" gives Png while
// ".jpeg", "" and ".gif" give Jpeg.
PictureType pictureTypeForExtension(std::string_view extension)
{
    auto same = [extension](std::string_view name) {
        return std::equal(
            extension.begin(), extension.end(), name.begin(), name.end(), [](char a, char b) {
                return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
            });
    };
    if (same(".png"))
        return PictureType::Png;
    if (same(".bmp"))
        return PictureType::Bmp;
    return PictureType::Jpeg;
}

// For example, 0 becomes 1 and 150 becomes 100.
int clampJpegQuality(int quality)
{
    return std::clamp(quality, 1, 100);
}

JpegThreading defaultJpegThreading()
{
    // hardware_concurrency may return 0 when unknown; the max makes that 1, which keeps every
    // picture on the calling thread.
    return { std::max(std::thread::hardware_concurrency(), 1u), DefaultMinBandedPixels };
}

PictureEncoder::PictureEncoder()
    : PictureEncoder(defaultJpegThreading())
{}

PictureEncoder::PictureEncoder(JpegThreading threading)
    : m_threading(threading)
    , m_jpeg(std::make_unique<JpegCompressor>())
{}

PictureEncoder::~PictureEncoder() = default;

// Keyed on the pixel count alone, so 640 × 480 and 480 × 640 share the same times.
RecentTimes PictureEncoder::oneThreadTimes(const FrameView& frame) const
{
    if (m_timedPixels != std::int64_t{ frame.width } * frame.height)
        return {};
    return m_oneThreadTimes;
}

bool PictureEncoder::banded(const FrameView& frame)
{
    // The cheap checks come first. The schedule figures go into the question only when a schedule
    // is set; otherwise jpegBandsPay sees just the thread count.
    if (m_threading.threads < 2 ||
        static_cast<std::int64_t>(frame.width) * frame.height < m_threading.minBandedPixels)
        return false;
    JpegBandsQuestion question;
    question.threads = m_threading.threads;
    if (m_schedule) {
        question.interval = m_schedule->interval;
        question.otherWork = m_schedule->otherWork;
        question.oneThread = oneThreadTimes(frame);
        question.bandedSinceTimed = m_bandedSinceTimed;
    }
    if (!jpegBandsPay(question))
        return false;
    // Created lazily, at the first frame that passes jpegBandsPay, and then reused for later
    // frames.
    if (!m_bands) {
        try {
            m_bands = std::make_unique<BandedJpegEncoder>(m_threading.threads);
        } catch (const std::system_error&) {
            // No threads to be had: every picture stays on the calling thread.
            m_threading.threads = 1;
            return false;
        }
    }
    // The layout may still give a single band for this size, and then the frame is encoded whole.
    return jpegBandLayout(frame.width, frame.height, m_threading.threads).bands > 1;
}

void PictureEncoder::encodeJpeg(const FrameView& frame, int quality, std::vector<std::uint8_t>& out)
{
    checkFrame(frame, "JPEG");
    const std::int64_t pixels = std::int64_t{ frame.width } * frame.height;
    // A new size discards the times and the banded count, so measurements from another size never
    // steer the choice.
    if (pixels != m_timedPixels) {
        m_timedPixels = pixels;
        m_oneThreadTimes.clear();
        m_bandedSinceTimed = 0;
    }
    if (banded(frame)) {
        m_bands->encode(frame, clampJpegQuality(quality), out);
        // Banded encodes add no time; they are counted so jpegBandsPay knows how long ago the last
        // one-thread measurement was.
        ++m_bandedSinceTimed;
        return;
    }
    // Only the compress call is timed, and only on the one-thread path.
    const auto started = std::chrono::steady_clock::now();
    if (!m_jpeg->compress(frame, clampJpegQuality(quality), 0, out))
        throw Error(
            ErrorKind::Other, Failure::EncodeFailed, "JPEG", Cause::InDetail, m_jpeg->message());
    m_oneThreadTimes.add(std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - started));
    // A fresh one-thread time restarts the count of banded encodes.
    m_bandedSinceTimed = 0;
}

void PictureEncoder::encodePng(const FrameView& frame, std::vector<std::uint8_t>& out)
{
    checkFrame(frame, "PNG");
    // Cleared because pngWrite appends; the vector keeps its capacity.
    out.clear();
    // Value-initialised, so message is empty if nothing writes to it.
    PngContext context{};
    context.out = &out;
    if (!compressPng(context, frame))
        throw Error(
            ErrorKind::Other, Failure::EncodeFailed, "PNG", Cause::InDetail, context.message);
}

void PictureEncoder::encodeBmp(const FrameView& frame, std::vector<std::uint8_t>& out)
{
    checkFrame(frame, "BMP");
    constexpr std::size_t HeaderSize = 14 + 40;
    const std::size_t width = static_cast<std::size_t>(frame.width);
    // Each BMP row is padded to a multiple of 4 bytes: width 5 gives 15 bytes, rounded up to 16.
    const std::size_t rowSize = (width * 3 + 3) & ~std::size_t{ 3 };
    const std::size_t imageSize = rowSize * static_cast<std::size_t>(frame.height);
    // The file size must fit the 32-bit field at offset 2, header included.
    if (imageSize > std::numeric_limits<std::uint32_t>::max() - HeaderSize)
        throw Error(ErrorKind::Other, Failure::EncodeFailed, "BMP", Cause::ImageTooLarge);

    out.resize(HeaderSize + imageSize);
    std::uint8_t* p = out.data();
    // Zeroing the header leaves the reserved, compression (0, uncompressed) and colour-count
    // fields at zero without writing them.
    std::memset(p, 0, HeaderSize);
    p[0] = 'B';
    p[1] = 'M';
    // Fields by offset: 2 file size, 10 pixel data offset, 14 info header size, 18 and 22 width
    // and height, 26 planes, 28 bits per pixel, 34 image size, 38 and 42 resolution in pixels per
    // metre.
    putLe32(p + 2, static_cast<std::uint32_t>(HeaderSize + imageSize));
    putLe32(p + 10, HeaderSize);
    putLe32(p + 14, 40);
    putLe32(p + 18, static_cast<std::uint32_t>(frame.width));
    putLe32(p + 22, static_cast<std::uint32_t>(frame.height)); // positive: bottom-up
    putLe16(p + 26, 1);
    putLe16(p + 28, 24);
    putLe32(p + 34, static_cast<std::uint32_t>(imageSize));
    putLe32(p + 38, 2835); // 72 dpi
    putLe32(p + 42, 2835);

    std::uint8_t* dst = p + HeaderSize;
    // Bottom-up, so the frame's last row is written first. Each pixel keeps its B, G and R bytes
    // and drops the fourth, and the padding bytes are zeroed.
    for (int y = frame.height - 1; y >= 0; --y) {
        const std::uint8_t* src = frame.row(y);
        for (std::size_t x = 0; x < width; ++x) {
            dst[x * 3] = src[x * 4];
            dst[x * 3 + 1] = src[x * 4 + 1];
            dst[x * 3 + 2] = src[x * 4 + 2];
        }
        std::memset(dst + width * 3, 0, rowSize - width * 3);
        dst += rowSize;
    }
}

void PictureEncoder::encode(PictureType type,
                            const FrameView& frame,
                            int quality,
                            std::vector<std::uint8_t>& out)
{
    // PNG and BMP ignore quality. Jpeg, and any value the switch does not list, ends up in
    // encodeJpeg.
    switch (type) {
        case PictureType::Png:
            encodePng(frame, out);
            return;
        case PictureType::Bmp:
            encodeBmp(frame, out);
            return;
        case PictureType::Jpeg:
            break;
    }
    encodeJpeg(frame, quality, out);
}

} // namespace engine
