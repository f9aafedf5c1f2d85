// One screen grab as the capture does it (wall-clock: the server does the copying): through shared
// memory, and with a plain XGetImage for comparison. Needs a display; reports the size it ran at.
#include "platform/x11/X11ScreenGrabber.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

void grabAndCount(benchmark::State& state, bool shared)
{
    std::shared_ptr<Display> display(platform::openDisplay());
    platform::X11ScreenGrabber grabber(display);
    if (!shared) {
        grabber.disableSharedMemory();
    }
    engine::FrameView frame = grabber.grab().frame;
    if (grabber.usesSharedMemory() != shared) {
        state.SkipWithError("the server has no shared memory");
        return;
    }
    for (auto _ : state) {
        frame = grabber.grab().frame;
        benchmark::DoNotOptimize(frame.data);
    }
    state.counters["width"] = frame.width;
    state.counters["height"] = frame.height;
}

void BM_GrabSharedMemory(benchmark::State& state)
{
    grabAndCount(state, true);
}

void BM_GrabXGetImage(benchmark::State& state)
{
    grabAndCount(state, false);
}

// The monitor query that every grab starts with.
void BM_PrimaryRect(benchmark::State& state)
{
    std::shared_ptr<Display> display(platform::openDisplay());
    platform::X11ScreenGrabber grabber(display);
    for (auto _ : state) {
        benchmark::DoNotOptimize(grabber.primaryRect());
    }
}

BENCHMARK(BM_GrabSharedMemory)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_GrabXGetImage)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_PrimaryRect)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    if (!platform::openDisplay()) {
        std::puts("bench_grab: no X display (set DISPLAY), nothing measured");
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
