// One screen grab through the wlroots screen copy as the capture does it (wall clock: the
// compositor does the copying), with and without the pointer, and the conversion alone in its
// costliest form; beside it the X11 shared-memory grab when an X display is there too. Run it
// in a headless sway of the size to measure, and an Xvfb of the same size, e.g.:
//   tests/wayland/sway/sway-session.sh start /tmp/s
//   Xvfb :95 -screen 0 1280x720x24 &
//   DISPLAY=:95 tests/lib/session.sh run /tmp/s -- build/ci/bench/bench_wayland_grab
//   tests/wayland/sway/sway-session.sh stop /tmp/s
#include "platform/wayland/ScreencopyScreenGrabber.h"
#include "platform/wayland/WaylandConnection.h"
#include "platform/x11/X11ScreenGrabber.h"

#include <benchmark/benchmark.h>
#include <wayland-client-protocol.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The grabs are timed once the first one has made the buffers.
void timeGrabs(benchmark::State& state, platform::ScreenGrabber& grabber)
{
    engine::FrameView frame = grabber.grab().frame;
    for (auto _ : state) {
        frame = grabber.grab().frame;
        benchmark::DoNotOptimize(frame.data);
    }
    state.counters["width"] = frame.width;
    state.counters["height"] = frame.height;
}

void BM_ScreencopyGrab(benchmark::State& state)
{
    auto connection = platform::WaylandConnection::open();
    if (!connection || connection->screencopy() == nullptr) {
        state.SkipWithError("no compositor with the wlroots screen copy");
        return;
    }
    platform::ScreencopyScreenGrabber grabber(std::move(connection));
    grabber.embedPointer(state.range(0) != 0);
    timeGrabs(state, grabber);
    state.counters["buffers_made"] = grabber.buffersMade();
}

// Red and blue swapped and the rows upside down: every byte is touched.
void BM_ConvertXbgrInverted(benchmark::State& state)
{
    const int width = 1280;
    const int height = 720;
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> picture(stride * height, 0x5a);
    std::vector<std::uint8_t> row;
    for (auto _ : state) {
        platform::toBgrxInPlace(
            picture.data(), width, height, stride, WL_SHM_FORMAT_XBGR8888, true, row);
        benchmark::DoNotOptimize(picture.data());
    }
}

void BM_X11SharedMemoryGrab(benchmark::State& state)
{
    std::shared_ptr<Display> display(platform::openDisplay());
    if (!display) {
        state.SkipWithError("no X display");
        return;
    }
    platform::X11ScreenGrabber grabber(display);
    timeGrabs(state, grabber);
}

BENCHMARK(BM_ScreencopyGrab)
    ->ArgName("pointer")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(60)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
// Fixed iteration counts: every repetition then runs the same number, which the statistics
// of these wall-clock cases need.
BENCHMARK(BM_ConvertXbgrInverted)
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_X11SharedMemoryGrab)
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
