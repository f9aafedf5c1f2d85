#include "BandedJpegEncoder.h"

#include "Error.h"
#include "JpegCompressor.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

namespace engine {

namespace {

constexpr int McuSize = 16;                // 4:2:0: one MCU covers 16 × 16 pixels
constexpr unsigned MaxRestartMcus = 65535; // the DRI marker's field is 16 bits
constexpr int MaxDimension = 65500;        // libjpeg's limit on either side
constexpr std::uint8_t Sof0 = 0xC0;
constexpr std::uint8_t Sos = 0xDA;
constexpr std::uint8_t Eoi = 0xD9;
constexpr std::uint8_t Rst0 = 0xD0;

[[noreturn]] void joinFailed()
{
    throw Error(ErrorKind::Other, Failure::EncodeFailed, "JPEG", Cause::BandsDoNotJoin);
}

// Offset of the marker segment `code` in the header the compressor wrote (SOI, then segments
// that each carry their length), looked for up to and including SOS.
std::size_t headerSegment(const std::vector<std::uint8_t>& jpeg, std::uint8_t code)
{
    std::size_t at = 2;
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
        if (jpeg[at + 1] == code)
            return at;
        if (jpeg[at + 1] == Sos)
            break;
        at += 2 + (static_cast<std::size_t>(jpeg[at + 2]) << 8 | jpeg[at + 3]);
    }
    joinFailed();
}

bool endsWithEoi(const std::vector<std::uint8_t>& jpeg)
{
    return jpeg.size() >= 4 && jpeg[jpeg.size() - 2] == 0xFF && jpeg.back() == Eoi;
}

struct EntropyData
{
    const std::uint8_t* begin;
    const std::uint8_t* end;
};

// The entropy-coded segment of a one-scan JPEG: from the end of SOS to EOI.
EntropyData entropyData(const std::vector<std::uint8_t>& jpeg)
{
    const std::size_t sos = headerSegment(jpeg, Sos);
    const std::size_t begin =
        sos + 2 + (static_cast<std::size_t>(jpeg[sos + 2]) << 8 | jpeg[sos + 3]);
    if (!endsWithEoi(jpeg) || begin > jpeg.size() - 2)
        joinFailed();
    return { jpeg.data() + begin, jpeg.data() + jpeg.size() - 2 };
}

} // namespace

JpegBandLayout jpegBandLayout(int width, int height, unsigned bands)
{
    JpegBandLayout layout;
    if (width <= 0 || height <= 0)
        return layout;
    const unsigned mcusPerRow = static_cast<unsigned>((width + McuSize - 1) / McuSize);
    layout.mcuRows = (height + McuSize - 1) / McuSize;
    const int parts =
        static_cast<int>(std::clamp(bands, 1u, static_cast<unsigned>(layout.mcuRows)));
    const int longest = std::max(1, static_cast<int>(MaxRestartMcus / mcusPerRow));
    layout.mcuRowsPerBand = std::min((layout.mcuRows + parts - 1) / parts, longest);
    layout.bands = (layout.mcuRows + layout.mcuRowsPerBand - 1) / layout.mcuRowsPerBand;
    layout.restartInterval = static_cast<unsigned>(layout.mcuRowsPerBand) * mcusPerRow;
    return layout;
}

// Each thread takes the next band not yet taken until none is left; the calling thread is
// worker 0. The first band, header included, goes straight into the caller's vector.
struct BandedJpegEncoder::Pool
{
    explicit Pool(unsigned threadCount);
    ~Pool() { stop(); }
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    void run();
    void work(unsigned worker);
    void loop(unsigned worker);
    void stop();

    unsigned threads;
    std::vector<std::unique_ptr<JpegCompressor>> compressors;
    std::unique_ptr<bool[]> failed;
    // Band b's JPEG for b ≥ 1; kept with their capacity from picture to picture.
    std::vector<std::vector<std::uint8_t>> bandOut;

    // The picture in hand, set before the workers are woken.
    FrameView frame;
    int quality = 0;
    JpegBandLayout layout;
    std::vector<std::uint8_t>* first = nullptr;
    std::atomic<int> nextBand{ 0 };

    std::vector<std::thread> workers;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable finished;
    std::uint64_t generation = 0;
    unsigned busy = 0;
    bool stopping = false;
};

BandedJpegEncoder::Pool::Pool(unsigned threadCount)
    : threads(std::max(threadCount, 1u))
    , failed(std::make_unique<bool[]>(threads))
{
    for (unsigned w = 0; w < threads; ++w)
        compressors.push_back(std::make_unique<JpegCompressor>());
    try {
        for (unsigned w = 1; w < threads; ++w)
            workers.emplace_back(&Pool::loop, this, w);
    } catch (...) {
        stop();
        throw;
    }
}

void BandedJpegEncoder::Pool::stop()
{
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    for (std::thread& worker : workers)
        worker.join();
    workers.clear();
}

void BandedJpegEncoder::Pool::loop(unsigned worker)
{
    std::uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [&] { return stopping || generation != seen; });
            if (stopping)
                return;
            seen = generation;
        }
        work(worker);
        std::lock_guard lock(mutex);
        if (--busy == 0)
            finished.notify_one();
    }
}

void BandedJpegEncoder::Pool::work(unsigned worker)
{
    failed[worker] = false;
    const int bandHeight = layout.mcuRowsPerBand * McuSize;
    for (int band = nextBand.fetch_add(1); band < layout.bands; band = nextBand.fetch_add(1)) {
        const int top = band * bandHeight;
        const FrameView rows{
            frame.row(top), frame.width, std::min(bandHeight, frame.height - top), frame.stride
        };
        // Only the first band declares the restart interval: the others are one interval each
        // and their own headers are dropped at the join.
        const bool ok =
            band == 0 ? compressors[worker]->compress(rows, quality, layout.restartInterval, *first)
                      : compressors[worker]->compress(
                            rows, quality, 0, bandOut[static_cast<std::size_t>(band)]);
        if (!ok) {
            failed[worker] = true;
            return;
        }
    }
}

void BandedJpegEncoder::Pool::run()
{
    {
        std::lock_guard lock(mutex);
        busy = static_cast<unsigned>(workers.size());
        nextBand = 0;
        ++generation;
    }
    wake.notify_all();
    work(0);
    std::unique_lock lock(mutex);
    finished.wait(lock, [&] { return busy == 0; });
}

BandedJpegEncoder::BandedJpegEncoder(unsigned threads)
    : m_pool(std::make_unique<Pool>(threads))
{}

BandedJpegEncoder::~BandedJpegEncoder() = default;

unsigned BandedJpegEncoder::threads() const
{
    return m_pool->threads;
}

void BandedJpegEncoder::encode(const FrameView& frame, int quality, std::vector<std::uint8_t>& out)
{
    // Each band alone would pass libjpeg's size check; the joined header would not hold it.
    if (frame.height > MaxDimension)
        throw Error(ErrorKind::Other, Failure::EncodeFailed, "JPEG", Cause::ImageTooLarge);
    Pool& pool = *m_pool;
    pool.frame = frame;
    pool.quality = quality;
    pool.layout = jpegBandLayout(frame.width, frame.height, pool.threads * JpegBandsPerThread);
    pool.first = &out;
    if (pool.bandOut.size() < static_cast<std::size_t>(pool.layout.bands))
        pool.bandOut.resize(static_cast<std::size_t>(pool.layout.bands));
    pool.run();
    for (unsigned w = 0; w < pool.threads; ++w) {
        if (pool.failed[w])
            throw Error(ErrorKind::Other,
                        Failure::EncodeFailed,
                        "JPEG",
                        Cause::InDetail,
                        pool.compressors[w]->message());
    }

    // The first band's header describes a picture one band high: give it the frame's height,
    // then put every further band's entropy-coded data behind the first band's, each after the
    // restart marker that ends the interval before it. Markers count RST0 … RST7 and round.
    const std::size_t sof = headerSegment(out, Sof0);
    if (!endsWithEoi(out))
        joinFailed();
    out[sof + 5] = static_cast<std::uint8_t>(frame.height >> 8);
    out[sof + 6] = static_cast<std::uint8_t>(frame.height);
    out.resize(out.size() - 2);

    std::size_t total = out.size() + 2;
    for (int band = 1; band < pool.layout.bands; ++band) {
        const EntropyData data = entropyData(pool.bandOut[static_cast<std::size_t>(band)]);
        total += 2 + static_cast<std::size_t>(data.end - data.begin);
    }
    out.reserve(total);
    for (int band = 1; band < pool.layout.bands; ++band) {
        const EntropyData data = entropyData(pool.bandOut[static_cast<std::size_t>(band)]);
        out.push_back(0xFF);
        out.push_back(static_cast<std::uint8_t>(Rst0 + ((band - 1) & 7)));
        out.insert(out.end(), data.begin, data.end);
    }
    out.push_back(0xFF);
    out.push_back(Eoi);
}

} // namespace engine
