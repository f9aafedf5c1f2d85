// What the long-run options cost: the frame fingerprint taken on each capture when unchanged
// screens are skipped, and deleting an expired day folder of 86,400 pictures in the
// background (wall time, and the longest time the window's thread spends on it).
#include "app/MainLogic.h"
#include "engine/FrameFingerprint.h"
#include "fakes/Fakes.h"
#include "fakes/TempDir.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <vector>

namespace {

void BM_Fingerprint(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) *
                                     static_cast<std::size_t>(height) * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
    }
    const engine::FrameView frame{
        pixels.data(), width, height, static_cast<std::size_t>(width) * 4
    };
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine::frameFingerprint(frame));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(pixels.size()));
}
BENCHMARK(BM_Fingerprint)
    ->Args({ 1920, 1080 })
    ->Args({ 3840, 2160 })
    ->Unit(benchmark::kMicrosecond);

// One expired day folder of `pictures` small files, deleted by the hourly retention with the
// window logic's real background path; the longest step on the window's thread is reported.
void BM_RetentionOfAFullDay(benchmark::State& state)
{
    const int pictures = static_cast<int>(state.range(0));
    double longestStepMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fakes::TempDir dir;
        const std::filesystem::path old = dir.path() / "Pictures" / "2015-12-01";
        std::filesystem::create_directories(old);
        for (int i = 0; i < pictures; ++i) {
            std::ofstream(old / (std::to_string(i) + ".jpg")) << 'x';
        }
        fakes::Rig rig{ dir.path() };
        fakes::QueueDispatcher& dispatcher = rig.dispatcher;
        app::MainServices services = rig.services();
        app::MainLogic logic(rig.view, std::move(services));
        logic.run([&] { logic.FormCreate(); });
        logic.applyText(app::ControlId::edtKeepDays, "7");
        state.ResumeTiming();

        const auto timed = [&](const auto& step) {
            const auto start = std::chrono::steady_clock::now();
            step();
            const std::chrono::duration<double, std::milli> took =
                std::chrono::steady_clock::now() - start;
            longestStepMs = std::max(longestStepMs, took.count());
        };
        timed([&] { logic.ApplyRetention(); });
        while (logic.retaining()) {
            timed([&] { dispatcher.runPending(); });
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        state.PauseTiming();
        if (std::filesystem::exists(old)) {
            state.SkipWithError("the old day folder is still there");
        }
        state.ResumeTiming();
    }
    state.counters["longest_window_step_ms"] = longestStepMs;
}
BENCHMARK(BM_RetentionOfAFullDay)->Arg(86400)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
