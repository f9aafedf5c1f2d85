// The grab on the desktop portal's screen cast: the copy (and conversion) of the newest PipeWire
// frame into the capture's BGRX buffer, and how old that frame was when it was taken. Needs a
// running portal session; run it inside the test session:
//   tests/wayland/gnome/run-session.sh build/ci/bench/bench_portal_grab
// Two cases: a still screen (the newest frame is as old as the last change on screen) and a
// screen that changes all the time (a pointer drawn into the stream, moved every 10 ms).
#include "SessionTools.h"

#include "platform/wayland/PortalCapture.h"
#include "platform/wayland/PortalScreenGrabber.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <atomic>
#include <cstdio>
#include <thread>

using namespace std::chrono_literals;

namespace {

void grabLoop(benchmark::State& state, bool changing)
{
    platform::PortalOptions options;
    options.pointerAsMetadata = !changing;
    auto cast = platform::startPortalScreenCast(options);
    platform::PortalScreenGrabber grabber(cast);
    grabber.embedPointer(true);
    std::string error;
    if (!sessiontest::grabWhenReady(grabber, error, 10s)) {
        state.SkipWithError(error.c_str());
        return;
    }

    std::atomic<bool> stop{ false };
    std::thread mover;
    if (changing) {
        mover = std::thread([&stop] {
            sessiontest::VirtualPointer pointer;
            pointer.moveTo(300, 300);
            for (int i = 0; !stop; ++i) {
                pointer.moveBy(i % 200 < 100 ? 2.0 : -2.0, 0.0);
                std::this_thread::sleep_for(10ms);
            }
        });
        std::this_thread::sleep_for(300ms);
    }

    engine::FrameView frame;
    double ageSum = 0;
    double ageMax = 0;
    std::int64_t grabs = 0;
    for (auto _ : state) {
        frame = grabber.grab().frame;
        benchmark::DoNotOptimize(frame.data);
        state.PauseTiming();
        const double age =
            std::chrono::duration<double, std::milli>(grabber.lastFrameAge()).count();
        ageSum += age;
        ageMax = std::max(ageMax, age);
        ++grabs;
        // A grab every 5 ms: often enough to sample the age, rarely enough to let frames come.
        std::this_thread::sleep_for(5ms);
        state.ResumeTiming();
    }
    stop = true;
    if (mover.joinable())
        mover.join();
    state.counters["width"] = frame.width;
    state.counters["height"] = frame.height;
    state.counters["age_ms_mean"] = grabs ? ageSum / static_cast<double>(grabs) : 0.0;
    state.counters["age_ms_max"] = ageMax;
}

void BM_PortalGrab_StillScreen(benchmark::State& state)
{
    grabLoop(state, false);
}

void BM_PortalGrab_ChangingScreen(benchmark::State& state)
{
    grabLoop(state, true);
}

BENCHMARK(BM_PortalGrab_StillScreen)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(200);
BENCHMARK(BM_PortalGrab_ChangingScreen)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Iterations(200);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::puts("bench_portal_grab: no Wayland session (run it inside run-session.sh), nothing "
                  "measured");
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
