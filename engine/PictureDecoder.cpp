#include "PictureDecoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <new>

#include <jpeglib.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <jerror.h>
#include <png.h>

// libjpeg and libpng report errors through callbacks that must not return. They longjmp back
// into small functions whose locals are all trivial; everything that owns memory lives in a
// job object outside them, and nothing between the setjmp and the longjmp throws.

namespace engine {

namespace {

struct Size
{
    int width = 0;
    int height = 0;
};

// The largest size with the source's aspect within the box, never larger than the source.
Size fitSize(int sourceWidth, int sourceHeight, int maxWidth, int maxHeight)
{
    if (sourceWidth <= maxWidth && sourceHeight <= maxHeight)
        return { sourceWidth, sourceHeight };
    const std::int64_t sw = sourceWidth;
    const std::int64_t sh = sourceHeight;
    // Rounded to the nearest pixel on the side that is not the box's own.
    if (static_cast<std::int64_t>(maxWidth) * sh <= static_cast<std::int64_t>(maxHeight) * sw) {
        const std::int64_t h = (sh * maxWidth * 2 + sw) / (sw * 2);
        return { maxWidth, static_cast<int>(std::clamp<std::int64_t>(h, 1, maxHeight)) };
    }
    const std::int64_t w = (sw * maxHeight * 2 + sh) / (sh * 2);
    return { static_cast<int>(std::clamp<std::int64_t>(w, 1, maxWidth)), maxHeight };
}

// Averages BGRX source rows, pushed top to bottom, down to the target size: every target pixel
// is the mean of the source area it covers, partly covered source pixels weighted by their
// share. Allocates only in prepare(), so push() can run between a setjmp and a longjmp.
//
// A pixel's four bytes are worked on as one vector of four floats (GCC and Clang vector
// extensions: SSE on x86 without any flag). Done a channel at a time in scalar code, this step
// took longer than the JPEG decode before it.
class AreaScaler
{
public:
    bool prepare(int sourceWidth, int sourceHeight, Size target) noexcept
    {
        m_sourceHeight = sourceHeight;
        m_target = target;
        m_copy = sourceWidth == target.width && sourceHeight == target.height;
        const std::size_t lanes = static_cast<std::size_t>(target.width);
        try {
            m_pixels.assign(static_cast<std::size_t>(target.width) *
                                static_cast<std::size_t>(target.height) * 4,
                            255);
            if (!m_copy) {
                makeSpans(sourceWidth, target.width);
                m_rows = taps(sourceHeight, target.height);
                m_row.assign(lanes, Pixel{});
                m_sum.assign(lanes, Pixel{});
            }
        } catch (const std::bad_alloc&) {
            return false;
        }
        m_sourceRow = 0;
        m_targetRow = 0;
        return true;
    }

    void push(const std::uint8_t* bgrx) noexcept
    {
        if (m_sourceRow >= m_sourceHeight)
            return;
        const int sy = m_sourceRow++;
        if (m_copy) {
            std::memcpy(targetRow(sy), bgrx, static_cast<std::size_t>(m_target.width) * 4);
            return;
        }
        scaleRow(bgrx);
        const Tap& tap = m_rows[static_cast<std::size_t>(sy)];
        const std::size_t width = static_cast<std::size_t>(m_target.width);
        Pixel* __restrict sum = m_sum.data();
        const Pixel* __restrict row = m_row.data();
        if (!tap.completes) {
            for (std::size_t x = 0; x < width; ++x)
                sum[x].v += tap.first * row[x].v;
            return;
        }
        // The target row is complete: out it goes, and the sum starts again with what this
        // source row gives to the next one.
        std::uint8_t* out = targetRow(m_targetRow++);
        for (std::size_t x = 0; x < width; ++x, out += 4) {
            const Ints value =
                __builtin_convertvector(sum[x].v + tap.first * row[x].v + 0.5f, Ints);
            // The shares add up to one only as closely as floats do: 255.5 must not wrap.
            out[0] = static_cast<std::uint8_t>(std::min(value[0], 255));
            out[1] = static_cast<std::uint8_t>(std::min(value[1], 255));
            out[2] = static_cast<std::uint8_t>(std::min(value[2], 255));
            sum[x].v = tap.second * row[x].v;
        }
    }

    bool complete() const { return m_sourceRow == m_sourceHeight; }

    DecodedPicture take(int sourceWidth, int sourceHeight)
    {
        DecodedPicture picture;
        picture.width = m_target.width;
        picture.height = m_target.height;
        picture.sourceWidth = sourceWidth;
        picture.sourceHeight = sourceHeight;
        picture.pixels = std::move(m_pixels);
        return picture;
    }

private:
    using Floats = float __attribute__((vector_size(16)));
    using Ints = std::int32_t __attribute__((vector_size(16)));
    struct Pixel
    {
        Floats v = {};
    };

    // Down the picture: what one source row gives to the target row it starts in and to the
    // next.
    struct Tap
    {
        float first = 0;
        float second = 0;
        bool completes = false; // the target it starts in has all it gets
    };

    // Across: the source pixels under each target pixel, and their shares.
    struct Span
    {
        std::uint32_t first = 0;
        std::uint32_t count = 0;
        std::uint32_t weights = 0; // index of the first share
    };

    void makeSpans(int sources, int targets)
    {
        const std::int64_t s = sources;
        const std::int64_t t = targets;
        m_columns.assign(static_cast<std::size_t>(targets), Span{});
        m_columnWeights.clear();
        for (std::int64_t j = 0; j < t; ++j) {
            // In the units of taps() below.
            const std::int64_t begin = j * s;
            const std::int64_t end = begin + s;
            Span& span = m_columns[static_cast<std::size_t>(j)];
            span.first = static_cast<std::uint32_t>(begin / t);
            span.weights = static_cast<std::uint32_t>(m_columnWeights.size());
            for (std::int64_t i = begin / t; i < s && i * t < end; ++i) {
                const std::int64_t overlap = std::min(end, (i + 1) * t) - std::max(begin, i * t);
                m_columnWeights.push_back(
                    static_cast<float>(static_cast<double>(overlap) / static_cast<double>(s)));
                ++span.count;
            }
        }
    }

    // Source row i covers [i * t, (i + 1) * t) and target row j [j * s, (j + 1) * s) in
    // units where a source row is `targets` high and a target row `sources`; a share is
    // the overlap over `sources`, so a target's shares add up to one and a flat area keeps its
    // colour.
    static std::vector<Tap> taps(int sources, int targets)
    {
        const std::int64_t s = sources;
        const std::int64_t t = targets;
        const auto share = [s](std::int64_t offset) {
            return static_cast<float>(static_cast<double>(offset) / static_cast<double>(s));
        };
        std::vector<Tap> out(static_cast<std::size_t>(sources));
        for (std::int64_t i = 0; i < s; ++i) {
            const std::int64_t begin = i * t;
            const std::int64_t end = begin + t;
            const std::int64_t target = begin / s;
            const std::int64_t boundary = (target + 1) * s;
            Tap& tap = out[static_cast<std::size_t>(i)];
            if (end <= boundary) {
                tap.first = share(end - begin);
                tap.completes = end == boundary;
            } else {
                tap.first = share(boundary - begin);
                tap.second = share(end - boundary);
                tap.completes = true;
            }
        }
        return out;
    }

    // Adds a pixel's four bytes, weighted. On x86 they become floats by two unpacks with zero,
    // which the compilers do not find from the portable form. (The vector goes by reference:
    // by value it would change the calling convention on a 32-bit x86 without SSE.)
    static void addPixel(Floats& gathered, float weight, const std::uint8_t* p) noexcept
    {
#if defined(__SSE2__)
        std::int32_t word;
        std::memcpy(&word, p, 4);
        const __m128i zero = _mm_setzero_si128();
        const __m128i wide =
            _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(word), zero), zero);
        gathered += weight * static_cast<Floats>(_mm_cvtepi32_ps(wide));
#else
        const Ints ints = { p[0], p[1], p[2], p[3] };
        gathered += weight * __builtin_convertvector(ints, Floats);
#endif
    }

    // The source row across, into m_row: each target pixel gathered on its own, so that
    // neighbours do not wait for each other.
    void scaleRow(const std::uint8_t* __restrict bgrx) noexcept
    {
        Pixel* __restrict row = m_row.data();
        const float* weights = m_columnWeights.data();
        for (const Span& span : m_columns) {
            const std::uint8_t* p = bgrx + static_cast<std::size_t>(span.first) * 4;
            const float* w = weights + span.weights;
            Floats gathered = {};
            for (std::uint32_t k = 0; k < span.count; ++k, p += 4)
                addPixel(gathered, w[k], p);
            row->v = gathered;
            ++row;
        }
    }

    std::uint8_t* targetRow(int y) noexcept
    {
        return m_pixels.data() +
               static_cast<std::size_t>(y) * static_cast<std::size_t>(m_target.width) * 4;
    }

    int m_sourceHeight = 0;
    Size m_target;
    bool m_copy = false;
    int m_sourceRow = 0;
    int m_targetRow = 0;
    std::vector<Span> m_columns;
    std::vector<float> m_columnWeights;
    std::vector<Tap> m_rows;
    std::vector<Pixel> m_row; // the current source row, scaled across
    std::vector<Pixel> m_sum; // the target row being gathered
    std::vector<std::uint8_t> m_pixels;
};

// One source row's worth of memory for the codecs to write into.
bool allocateRow(std::vector<std::uint8_t>& row, std::size_t bytes) noexcept
{
    try {
        row.resize(bytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// --- JPEG ---------------------------------------------------------------------------------

struct JpegJob
{
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr err{};
    std::jmp_buf jump;
    std::span<const std::uint8_t> bytes;
    int maxWidth = 0;
    int maxHeight = 0;
    AreaScaler scaler;
    std::vector<std::uint8_t> row;

    ~JpegJob() { jpeg_destroy_decompress(&cinfo); } // a no-op when never created
};

JpegJob& jobOf(j_common_ptr cinfo)
{
    return *static_cast<JpegJob*>(cinfo->client_data);
}

[[noreturn]] void jpegErrorExit(j_common_ptr cinfo)
{
    std::longjmp(jobOf(cinfo).jump, 1);
}

// Warnings are libjpeg's word for damaged data it can step over. A picture cut short or with
// broken entropy-coded data would come out partly grey: it counts as unreadable, so that the
// viewer says so instead of showing a half picture as if it were the moment. Warnings about
// markers it does not know change no pixel and are let through.
void jpegEmitMessage(j_common_ptr cinfo, int level)
{
    if (level >= 0)
        return; // trace messages
    switch (cinfo->err->msg_code) {
        case JWRN_JPEG_EOF:
        case JWRN_HIT_MARKER:
        case JWRN_HUFF_BAD_CODE:
        case JWRN_ARITH_BAD_CODE:
        case JWRN_MUST_RESYNC:
            std::longjmp(jobOf(cinfo).jump, 1);
        default:
            break;
    }
}

void jpegOutputMessage(j_common_ptr) {}

// The smallest of libjpeg's scaled sizes 1/8, 1/4, 1/2 and 1 that still covers the target.
// libjpeg-turbo also offers 3/8, 5/8 …, but their inverse DCTs (and the doubled ones it uses for
// 4:2:0 chroma) have no SIMD code: a 1080p picture into a 720p view decoded at 6/8 and stepped
// down took about a quarter longer than decoded whole and stepped down (bench_browse), and 4K
// at 3/8 no less than at 4/8.
unsigned jpegScale(const jpeg_decompress_struct& cinfo, Size target)
{
    const std::int64_t w = cinfo.image_width;
    const std::int64_t h = cinfo.image_height;
    for (unsigned n = 1; n < 8; n *= 2) {
        // libjpeg rounds scaled sizes up.
        if ((w * n + 7) / 8 >= target.width && (h * n + 7) / 8 >= target.height)
            return n;
    }
    return 8;
}

bool decodeJpeg(JpegJob& job)
{
    jpeg_decompress_struct& cinfo = job.cinfo;
    cinfo.err = jpeg_std_error(&job.err);
    job.err.error_exit = jpegErrorExit;
    job.err.emit_message = jpegEmitMessage;
    job.err.output_message = jpegOutputMessage;
    // Kept by jpeg_create_decompress, which may already fail.
    cinfo.client_data = &job;
    if (setjmp(job.jump))
        return false;
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, job.bytes.data(), static_cast<unsigned long>(job.bytes.size()));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK)
        return false;
    if (cinfo.image_width == 0 || cinfo.image_height == 0)
        return false;
    const int sourceWidth = static_cast<int>(cinfo.image_width);
    const int sourceHeight = static_cast<int>(cinfo.image_height);
    const Size target = fitSize(sourceWidth, sourceHeight, job.maxWidth, job.maxHeight);
    cinfo.out_color_space = JCS_EXT_BGRX;
    cinfo.scale_num = jpegScale(cinfo, target);
    cinfo.scale_denom = 8;
    jpeg_start_decompress(&cinfo);
    const int width = static_cast<int>(cinfo.output_width);
    const int height = static_cast<int>(cinfo.output_height);
    if (!allocateRow(job.row, static_cast<std::size_t>(width) * 4) ||
        !job.scaler.prepare(width, height, target))
        return false;
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW rows[1] = { job.row.data() };
        if (jpeg_read_scanlines(&cinfo, rows, 1) != 1)
            return false;
        job.scaler.push(job.row.data());
    }
    jpeg_finish_decompress(&cinfo);
    return job.scaler.complete();
}

std::optional<DecodedPicture> decodeJpeg(std::span<const std::uint8_t> bytes,
                                         int maxWidth,
                                         int maxHeight)
{
    auto job = std::make_unique<JpegJob>();
    job->bytes = bytes;
    job->maxWidth = maxWidth;
    job->maxHeight = maxHeight;
    if (!decodeJpeg(*job))
        return std::nullopt;
    return job->scaler.take(static_cast<int>(job->cinfo.image_width),
                            static_cast<int>(job->cinfo.image_height));
}

// --- PNG ----------------------------------------------------------------------------------

// An interlaced PNG is decoded whole before it is scaled; a larger one is refused rather than
// risking the memory.
constexpr std::uint64_t MaxInterlacedPngPixels = std::uint64_t{ 1 } << 27;

struct PngJob
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::jmp_buf jump;
    std::span<const std::uint8_t> bytes;
    std::size_t offset = 0;
    int maxWidth = 0;
    int maxHeight = 0;
    int sourceWidth = 0;
    int sourceHeight = 0;
    AreaScaler scaler;
    std::vector<std::uint8_t> rows; // one row, or the whole picture when interlaced

    ~PngJob()
    {
        if (png != nullptr)
            png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    }
};

[[noreturn]] void pngError(png_structp png, png_const_charp)
{
    std::longjmp(static_cast<PngJob*>(png_get_error_ptr(png))->jump, 1);
}

void pngWarning(png_structp, png_const_charp) {}

void pngRead(png_structp png, png_bytep data, png_size_t length)
{
    auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
    if (length > job->bytes.size() - job->offset)
        png_error(png, "truncated");
    std::memcpy(data, job->bytes.data() + job->offset, length);
    job->offset += length;
}

// Colour over black: what a transparent screenshot area looks like on a dark viewer.
void compositeOnBlack(std::uint8_t* bgra, int width) noexcept
{
    for (int x = 0; x < width; ++x, bgra += 4) {
        const unsigned a = bgra[3];
        if (a != 255) {
            bgra[0] = static_cast<std::uint8_t>((bgra[0] * a + 127) / 255);
            bgra[1] = static_cast<std::uint8_t>((bgra[1] * a + 127) / 255);
            bgra[2] = static_cast<std::uint8_t>((bgra[2] * a + 127) / 255);
        }
        bgra[3] = 255;
    }
}

bool decodePng(PngJob& job)
{
    job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, pngError, pngWarning);
    if (job.png == nullptr)
        return false;
    job.info = png_create_info_struct(job.png);
    if (job.info == nullptr)
        return false;
    if (setjmp(job.jump))
        return false;
    png_set_read_fn(job.png, &job, pngRead);
    png_set_user_limits(job.png, 65535, 65535);
    png_read_info(job.png, job.info);
    const png_byte colorType = png_get_color_type(job.png, job.info);
    // Every kind of PNG to 8-bit B, G, R, A.
    png_set_expand(job.png);
    png_set_scale_16(job.png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(job.png);
    png_set_bgr(job.png);
    png_set_filler(job.png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(job.png);
    png_read_update_info(job.png, job.info);
    if (png_get_rowbytes(job.png, job.info) != png_get_image_width(job.png, job.info) * 4)
        return false;
    job.sourceWidth = static_cast<int>(png_get_image_width(job.png, job.info));
    job.sourceHeight = static_cast<int>(png_get_image_height(job.png, job.info));
    const Size target = fitSize(job.sourceWidth, job.sourceHeight, job.maxWidth, job.maxHeight);
    if (!job.scaler.prepare(job.sourceWidth, job.sourceHeight, target))
        return false;
    const std::size_t rowBytes = static_cast<std::size_t>(job.sourceWidth) * 4;
    if (passes == 1) {
        if (!allocateRow(job.rows, rowBytes))
            return false;
        for (int y = 0; y < job.sourceHeight; ++y) {
            png_read_row(job.png, job.rows.data(), nullptr);
            compositeOnBlack(job.rows.data(), job.sourceWidth);
            job.scaler.push(job.rows.data());
        }
    } else {
        const std::uint64_t pixels = static_cast<std::uint64_t>(job.sourceWidth) *
                                     static_cast<std::uint64_t>(job.sourceHeight);
        if (pixels > MaxInterlacedPngPixels ||
            !allocateRow(job.rows, rowBytes * static_cast<std::size_t>(job.sourceHeight)))
            return false;
        for (int pass = 0; pass < passes; ++pass)
            for (int y = 0; y < job.sourceHeight; ++y)
                png_read_row(
                    job.png, job.rows.data() + rowBytes * static_cast<std::size_t>(y), nullptr);
        for (int y = 0; y < job.sourceHeight; ++y) {
            std::uint8_t* row = job.rows.data() + rowBytes * static_cast<std::size_t>(y);
            compositeOnBlack(row, job.sourceWidth);
            job.scaler.push(row);
        }
    }
    png_read_end(job.png, nullptr);
    return job.scaler.complete();
}

std::optional<DecodedPicture> decodePng(std::span<const std::uint8_t> bytes,
                                        int maxWidth,
                                        int maxHeight)
{
    auto job = std::make_unique<PngJob>();
    job->bytes = bytes;
    job->maxWidth = maxWidth;
    job->maxHeight = maxHeight;
    if (!decodePng(*job))
        return std::nullopt;
    return job->scaler.take(job->sourceWidth, job->sourceHeight);
}

// --- BMP ----------------------------------------------------------------------------------

std::uint32_t le16(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8;
}

std::uint32_t le32(const std::uint8_t* p)
{
    return le16(p) | le16(p + 2) << 16;
}

// Uncompressed 24- and 32-bit pictures, bottom-up or top-down (a negative height), as the
// program writes them and as Windows' own tools do; 32-bit ones also with the standard
// X8R8G8B8 bit fields. The fourth byte of a 32-bit pixel is taken for padding, not alpha.
std::optional<DecodedPicture> decodeBmp(std::span<const std::uint8_t> bytes,
                                        int maxWidth,
                                        int maxHeight)
{
    constexpr std::size_t FileHeader = 14;
    if (bytes.size() < FileHeader + 40)
        return std::nullopt;
    const std::uint8_t* p = bytes.data();
    const std::uint32_t dataOffset = le32(p + 10);
    const std::uint32_t infoSize = le32(p + 14);
    if (infoSize < 40 || infoSize > bytes.size() - FileHeader)
        return std::nullopt;
    const auto width = static_cast<std::int32_t>(le32(p + 18));
    const auto rawHeight = static_cast<std::int32_t>(le32(p + 22));
    const std::uint32_t planes = le16(p + 26);
    const std::uint32_t bits = le16(p + 28);
    const std::uint32_t compression = le32(p + 30);
    constexpr std::uint32_t Rgb = 0;
    constexpr std::uint32_t BitFields = 3;
    if (planes != 1 || (bits != 24 && bits != 32) || width <= 0 || width > 65535 ||
        rawHeight == 0 || rawHeight < -65535 || rawHeight > 65535)
        return std::nullopt;
    if (compression == BitFields) {
        // The masks follow a 40-byte header, or sit inside a larger one.
        if (bits != 32 || bytes.size() < FileHeader + 40 + 12)
            return std::nullopt;
        const std::uint8_t* masks = p + FileHeader + 40;
        if (le32(masks) != 0x00FF0000 || le32(masks + 4) != 0x0000FF00 ||
            le32(masks + 8) != 0x000000FF)
            return std::nullopt;
    } else if (compression != Rgb) {
        return std::nullopt;
    }
    const bool topDown = rawHeight < 0;
    const int height = topDown ? -rawHeight : rawHeight;
    const std::size_t pixelBytes = bits / 8;
    const std::size_t rowSize =
        (static_cast<std::size_t>(width) * pixelBytes + 3) & ~std::size_t{ 3 };
    if (dataOffset > bytes.size() ||
        rowSize * static_cast<std::uint64_t>(height) > bytes.size() - dataOffset)
        return std::nullopt;

    AreaScaler scaler;
    if (!scaler.prepare(width, height, fitSize(width, height, maxWidth, maxHeight)))
        return std::nullopt;
    std::vector<std::uint8_t> row;
    if (!allocateRow(row, static_cast<std::size_t>(width) * 4))
        return std::nullopt;
    for (int y = 0; y < height; ++y) {
        const int fileRow = topDown ? y : height - 1 - y;
        const std::uint8_t* src = p + dataOffset + rowSize * static_cast<std::size_t>(fileRow);
        std::uint8_t* dst = row.data();
        for (int x = 0; x < width; ++x, src += pixelBytes, dst += 4) {
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
            dst[3] = 255;
        }
        scaler.push(row.data());
    }
    return scaler.take(width, height);
}

bool startsWith(std::span<const std::uint8_t> bytes, std::initializer_list<std::uint8_t> magic)
{
    return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
}

} // namespace

std::optional<DecodedPicture> decodePicture(std::span<const std::uint8_t> bytes,
                                            int maxWidth,
                                            int maxHeight)
{
    if (maxWidth <= 0 || maxHeight <= 0)
        return std::nullopt;
    try {
        if (startsWith(bytes, { 0xFF, 0xD8, 0xFF }))
            return decodeJpeg(bytes, maxWidth, maxHeight);
        if (startsWith(bytes, { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A }))
            return decodePng(bytes, maxWidth, maxHeight);
        if (startsWith(bytes, { 'B', 'M' }))
            return decodeBmp(bytes, maxWidth, maxHeight);
    } catch (const std::bad_alloc&) {
    }
    return std::nullopt;
}

std::optional<DecodedPicture> decodePictureFile(const std::filesystem::path& file,
                                                int maxWidth,
                                                int maxHeight)
{
    if (maxWidth <= 0 || maxHeight <= 0)
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    try {
        // A folder opens as a stream on some systems; only a file's size means anything.
        std::error_code error;
        if (!std::filesystem::is_regular_file(file, error))
            return std::nullopt;
        const std::uintmax_t size = std::filesystem::file_size(file, error);
        if (error || size == 0 || size > std::numeric_limits<std::size_t>::max() / 2)
            return std::nullopt;
        bytes.resize(static_cast<std::size_t>(size));
        std::ifstream in(file, std::ios::binary);
        if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)))
            return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return decodePicture(bytes, maxWidth, maxHeight);
}

} // namespace engine
