// What scrubbing through a day costs on one core: decoding the program's own JPEGs (1080p and
// 4K screens at its default quality) into a 1280 × 720 view and into 160 × 90 thumbnails, in
// pictures per second of CPU time on the calling thread; and opening a day of 86,400 pictures
// (interval 1): listing the folder and reading every name's time, with no file opened, in wall
// time (the folder is made once per run, so its listing comes from the file-system cache).

#include "ScreenFrame.h"
#include "app/OffThread.h"
#include "app/PictureLoader.h"
#include "engine/DayPictures.h"
#include "engine/PictureDecoder.h"
#include "engine/PictureEncoder.h"
#include "engine/PicturePath.h"
#include "engine/Utf8Path.h"
#include "fakes/Fakes.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int Quality = 90; // the program's default

// Encoded once per size, on one thread as the program would at capture time.
const std::vector<std::uint8_t>& screenJpeg(int width, int height)
{
    static std::map<std::pair<int, int>, std::vector<std::uint8_t>> files;
    auto it = files.find({ width, height });
    if (it == files.end()) {
        bench::Frame frame = bench::makeScreen(width, height);
        engine::PictureEncoder encoder(engine::JpegThreading{ 1, 0 });
        std::vector<std::uint8_t> out;
        encoder.encodeJpeg(frame.view(), Quality, out);
        it = files.emplace(std::pair{ width, height }, std::move(out)).first;
    }
    return it->second;
}

// Resident memory of this process in MiB (Linux).
double residentMiB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * 4096.0 / (1024.0 * 1024.0);
}

// Memory while scrubbing: N different 1080p pictures decoded one after another into the view
// box through the browsing window's loader and its cache, as a drag across a day does. What it
// holds is bounded by the cache, not by how many pictures were passed.
void BM_ScrubMemory(benchmark::State& state)
{
    const auto count = static_cast<int>(state.range(0));
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("dravin-bench-scrub-" + std::to_string(count));
    std::filesystem::create_directories(folder);
    const auto& file = screenJpeg(1920, 1080);
    std::vector<std::filesystem::path> names;
    for (int i = 0; i < count; ++i) {
        names.push_back(folder / (std::to_string(i) + ".jpg"));
        std::ofstream(names.back(), std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()),
                   static_cast<std::streamsize>(file.size()));
    }
    double growth = 0;
    double cached = 0;
    for (auto _ : state) {
        fakes::QueueDispatcher dispatcher;
        const app::OffThread offThread(dispatcher);
        const double before = residentMiB();
        {
            app::PictureLoader loader(offThread);
            for (const auto& name : names) {
                loader.load({ { name, { 1280, 720 } } }, [](const auto&, const auto&) {});
                loader.waitIdle();
                dispatcher.runPending();
            }
            growth = residentMiB() - before;
            cached = static_cast<double>(loader.cachedBytes()) / (1024.0 * 1024.0);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * count);
    state.counters["rss_growth_MiB"] = growth;
    state.counters["cache_MiB"] = cached;
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ScrubMemory)
    ->Arg(100)
    ->Arg(400)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Args: source width, height, box width, height.
void BM_Decode(benchmark::State& state)
{
    const auto& file =
        screenJpeg(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const int boxWidth = static_cast<int>(state.range(2));
    const int boxHeight = static_cast<int>(state.range(3));
    for (auto _ : state) {
        auto picture = engine::decodePicture(file, boxWidth, boxHeight);
        if (!picture) {
            state.SkipWithError("the picture did not decode");
            break;
        }
        benchmark::DoNotOptimize(picture->pixels.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.counters["KiB"] = static_cast<double>(file.size()) / 1024.0;
}
BENCHMARK(BM_Decode)
    ->ArgNames({ "w", "h", "box_w", "box_h" })
    ->Args({ 1920, 1080, 1280, 720 })
    ->Args({ 1920, 1080, 160, 90 })
    ->Args({ 3840, 2160, 1280, 720 })
    ->Args({ 3840, 2160, 160, 90 })
    ->Args({ 1920, 1080, 1920, 1080 }) // a full-size decode, for scale
    ->Unit(benchmark::kMillisecond);

// A day folder of pictures named as the program names them, one byte each, made once per run.
class DayFolder
{
public:
    explicit DayFolder(int pictures)
    {
        std::random_device random;
        m_root = std::filesystem::temp_directory_path() /
                 ("dravin-bench-day-" + std::to_string(random()) + std::to_string(random()));
        m_day = m_root / "2015-12-21";
        std::filesystem::create_directories(m_day);
        for (int second = 0; second < pictures; ++second) {
            char name[16];
            std::snprintf(
                name, sizeof(name), "%02d:%02d:%02d", second / 3600, second / 60 % 60, second % 60);
            std::string text(name);
            // The colons are full-width in the program's names.
            text.replace(5, 1, "：");
            text.replace(2, 1, "：");
            std::ofstream(m_day / engine::utf8Path(text + ".jpg")) << 'x';
        }
    }
    ~DayFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    DayFolder(const DayFolder&) = delete;
    DayFolder& operator=(const DayFolder&) = delete;

    const std::filesystem::path& day() const { return m_day; }

private:
    std::filesystem::path m_root;
    std::filesystem::path m_day;
};

const DayFolder& dayFolder(int pictures)
{
    static std::map<int, std::unique_ptr<DayFolder>> folders;
    auto& folder = folders[pictures];
    if (!folder)
        folder = std::make_unique<DayFolder>(pictures);
    return *folder;
}

std::vector<std::string> listNames(const std::filesystem::path& day)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(day))
        names.push_back(engine::utf8Text(entry.path().filename()));
    return names;
}

// Listing the folder and parsing every name into its second of the day.
void BM_DayOpenNames(benchmark::State& state)
{
    const DayFolder& folder = dayFolder(static_cast<int>(state.range(0)));
    std::size_t parsed = 0;
    for (auto _ : state) {
        parsed = 0;
        std::vector<int> seconds;
        for (const std::string& name : listNames(folder.day())) {
            if (const auto picture = engine::parsePictureFileName(name)) {
                seconds.push_back(picture->secondOfDay());
                ++parsed;
            }
        }
        benchmark::DoNotOptimize(seconds.data());
    }
    if (parsed != static_cast<std::size_t>(state.range(0)))
        state.SkipWithError("not every name parsed");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_DayOpenNames)->Arg(86400)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same day as the browsing window holds it: listed, parsed and in time order.
void BM_DayOpenPictures(benchmark::State& state)
{
    const DayFolder& folder = dayFolder(static_cast<int>(state.range(0)));
    std::size_t size = 0;
    for (auto _ : state) {
        engine::DayPictures day(listNames(folder.day()));
        size = day.size();
        benchmark::DoNotOptimize(day.pictures().data());
    }
    if (size != static_cast<std::size_t>(state.range(0)))
        state.SkipWithError("not every picture was listed");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_DayOpenPictures)->Arg(86400)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
