// JPEG encoding of a screen-like frame at quality 90 at 1080p, 4K and 8K: the one-thread floor
// (a bare libjpeg-turbo loop over the same BGRX rows), the program's encoder on one thread and
// in bands on every core, the encoder as the program configures it, and the cjpeg tool on the
// same pixels. A sweep of small frames shows where bands start to pay.

#include "BareJpeg.h"
#include "ScreenFrame.h"
#include "engine/PictureEncoder.h"

#include <benchmark/benchmark.h>

#include <jpeglib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int Quality = 90;
// The intervals at which the program's choice for scheduled pictures is shown.
constexpr int ScheduledIntervals[] = { 1, 15, 60 };

using bench::Frame;
using bench::makeScreen;

// Made on first use, so that a filtered run makes only the sizes it needs.
Frame& screen(int width, int height)
{
    static std::map<std::pair<int, int>, Frame> frames;
    auto it = frames.find({ width, height });
    if (it == frames.end())
        it = frames.emplace(std::pair{ width, height }, makeScreen(width, height)).first;
    return it->second;
}

void setThroughput(benchmark::State& state, const Frame& frame)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * frame.width *
                            frame.height * 4);
}

// The program's encoder as configured; one picture before the clock starts, so the figures are
// the steady state of a running program (threads started, buffers grown).
// With a schedule, as a scheduled picture is encoded: one thread unless that is too slow.
void dravinEncoder(benchmark::State& state,
                   Frame& frame,
                   std::optional<engine::JpegThreading> threading,
                   std::optional<engine::JpegSchedule> schedule = std::nullopt)
{
    engine::PictureEncoder encoder(threading.value_or(engine::defaultJpegThreading()));
    encoder.setSchedule(schedule);
    std::vector<std::uint8_t> out;
    encoder.encodeJpeg(frame.view(), Quality, out);
    encoder.encodeJpeg(frame.view(), Quality, out);
    state.counters["banded"] = bench::inBands(out) ? 1 : 0;
    for (auto _ : state) {
        encoder.encodeJpeg(frame.view(), Quality, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["KiB"] = static_cast<double>(out.size()) / 1024.0;
    setThroughput(state, frame);
}

// The one-thread floor (see BareJpeg.h), warmed like the encoder.
void bareLibjpeg(benchmark::State& state, Frame& frame)
{
    bench::BareJpeg bare;
    bare.encode(frame.view(), Quality);
    for (auto _ : state) {
        bare.encode(frame.view(), Quality);
        benchmark::DoNotOptimize(bare.data());
    }
    state.counters["KiB"] = static_cast<double>(bare.size()) / 1024.0;
    setThroughput(state, frame);
}

// The cjpeg tool as a user would run it: a process per picture, the pixels read from a PPM.
void cjpegTool(benchmark::State& state, Frame& frame)
{
    const int width = frame.width;
    const int height = frame.height;
    const auto folder = std::filesystem::temp_directory_path() /
                        ("dravin-bench-encode-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string input = (folder / "screen.ppm").string();
    const std::string output = (folder / "screen.jpg").string();
    {
        std::ofstream ppm(input, std::ios::binary);
        ppm << "P6\n" << width << ' ' << height << "\n255\n";
        std::vector<char> row(static_cast<std::size_t>(width) * 3);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::uint8_t* p = frame.at(x, y);
                const auto i = static_cast<std::size_t>(x) * 3;
                row[i] = static_cast<char>(p[2]);
                row[i + 1] = static_cast<char>(p[1]);
                row[i + 2] = static_cast<char>(p[0]);
            }
            ppm.write(row.data(), static_cast<std::streamsize>(row.size()));
        }
    }
    std::string arguments[] = { "cjpeg",    "-quality", std::to_string(Quality),
                                "-outfile", output,     input };
    char* argv[] = { arguments[0].data(),
                     arguments[1].data(),
                     arguments[2].data(),
                     arguments[3].data(),
                     arguments[4].data(),
                     arguments[5].data(),
                     nullptr };
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        pid_t pid = 0;
        int status = 0;
        if (::posix_spawnp(&pid, "cjpeg", nullptr, nullptr, argv, environ) != 0 ||
            ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("cjpeg failed (package libjpeg-turbo-progs)");
            break;
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    }
    if (std::filesystem::exists(output))
        state.counters["KiB"] = static_cast<double>(std::filesystem::file_size(output)) / 1024.0;
    std::filesystem::remove_all(folder);
    setThroughput(state, frame);
}

// Prints the usual table, then per size the medians side by side with their spread and the
// ratios to the one-thread floor.
class SummaryReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& reports) override
    {
        ConsoleReporter::ReportRuns(reports);
        for (const Run& run : reports) {
            if (run.error_occurred)
                continue;
            Figures& figures = m_figures[run.run_name.function_name];
            if (run.aggregate_name == "median") {
                figures.wall = run.GetAdjustedRealTime();
                figures.cpu = run.GetAdjustedCPUTime();
                const auto kib = run.counters.find("KiB");
                if (kib != run.counters.end())
                    figures.kib = kib->second.value;
                const auto banded = run.counters.find("banded");
                if (banded != run.counters.end())
                    figures.banded = banded->second.value > 0.5;
            } else if (run.aggregate_name == "mean") {
                figures.mean = run.GetAdjustedRealTime();
            } else if (run.aggregate_name == "stddev") {
                figures.stddev = run.GetAdjustedRealTime();
            }
        }
    }

    void printSummary(const std::vector<std::pair<int, int>>& sizes,
                      const std::vector<std::pair<int, int>>& crossover) const
    {
        std::printf("\nJPEG encode at quality %d, medians (wall time; CPU of all threads; "
                    "spread as the coefficient of variation):\n",
                    Quality);
        for (const auto& [width, height] : sizes) {
            const double megabytes = static_cast<double>(width) * height * 4 / 1e6;
            const std::string suffix = "/" + std::to_string(width) + "x" + std::to_string(height);
            std::printf("%dx%d (BGRX %.1f MB):\n", width, height, megabytes);
            const Figures* floor = line("bare libjpeg-turbo (floor)", "Floor" + suffix, megabytes);
            const Figures* one = line("encoder, one thread", "OneThread" + suffix, megabytes);
            const Figures* banded = line("encoder, banded", "Banded" + suffix, megabytes);
            const Figures* chosen =
                line("encoder as the program runs", "Dravin" + suffix, megabytes);
            const Figures* tool = line("cjpeg -quality 90 (process)", "Cjpeg" + suffix, megabytes);
            if (floor != nullptr) {
                for (const auto& [label, figures] : { std::pair{ "one thread / floor", one },
                                                      std::pair{ "banded / floor", banded },
                                                      std::pair{ "program / floor", chosen },
                                                      std::pair{ "cjpeg / floor", tool } }) {
                    if (figures != nullptr)
                        std::printf("  %-28s %8.3f wall %8.3f CPU\n",
                                    label,
                                    figures->wall / floor->wall,
                                    figures->cpu / floor->cpu);
                }
            }
            if (one != nullptr && banded != nullptr && one->kib > 0)
                std::printf(
                    "  %-28s %8.4f\n", "banded size / one-thread size", banded->kib / one->kib);
            for (const int interval : ScheduledIntervals) {
                const std::string name = "Scheduled/" + std::to_string(interval) + "s" + suffix;
                const auto found = m_figures.find(name);
                if (found == m_figures.end())
                    continue;
                std::printf("  scheduled every %2d s: %-9s %8.2f ms CPU %8.2f ms wall\n",
                            interval,
                            found->second.banded ? "banded" : "one thread",
                            found->second.cpu,
                            found->second.wall);
            }
        }
        std::printf("\nWhere bands start to pay (banded / one thread, wall time):\n");
        for (const auto& [width, height] : crossover) {
            const std::string name = std::to_string(width) + "x" + std::to_string(height);
            const auto one = m_figures.find("Crossover/" + name + "/one thread");
            const auto banded = m_figures.find("Crossover/" + name + "/banded");
            if (one == m_figures.end() || banded == m_figures.end())
                continue;
            std::printf("  %-10s %6.3f   (%.0f px: %.3f ms on one thread, %.3f ms banded)\n",
                        name.c_str(),
                        banded->second.wall / one->second.wall,
                        static_cast<double>(width) * height,
                        one->second.wall,
                        banded->second.wall);
        }
    }

private:
    struct Figures
    {
        double wall = 0;
        double cpu = 0;
        bool banded = false;
        double mean = 0;
        double stddev = 0;
        double kib = 0;
    };

    const Figures* line(const char* label, const std::string& name, double megabytes) const
    {
        const auto it = m_figures.find(name);
        if (it == m_figures.end() || it->second.wall <= 0) {
            std::printf("  %-28s  (not run)\n", label);
            return nullptr;
        }
        const Figures& f = it->second;
        std::printf("  %-28s %8.2f ms ±%4.1f%% %8.2f ms CPU %8.1f MB/s %9.1f KiB\n",
                    label,
                    f.wall,
                    f.mean > 0 ? f.stddev / f.mean * 100 : 0.0,
                    f.cpu,
                    megabytes / (f.wall / 1000.0),
                    f.kib);
        return &f;
    }

    std::map<std::string, Figures> m_figures;
};

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::pair<int, int>> sizes{ { 1920, 1080 }, { 3840, 2160 }, { 7680, 4320 } };
    // Small frames, one thread against bands, to find the size from which bands pay.
    const std::vector<std::pair<int, int>> crossover{ { 160, 120 }, { 320, 240 }, { 480, 360 },
                                                      { 640, 480 }, { 960, 540 }, { 1280, 720 } };
    const unsigned cores = std::max(std::thread::hardware_concurrency(), 1u);
    const engine::JpegThreading oneThread{ 1, 0 };
    const engine::JpegThreading allCores{ cores, 0 };
    auto configure = [](benchmark::internal::Benchmark* b) {
        b->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true)->MinTime(0.2);
    };
    for (const auto& [width, height] : sizes) {
        const std::string suffix = "/" + std::to_string(width) + "x" + std::to_string(height);
        const int w = width;
        const int h = height;
        const auto encoder = [&](const std::string& name,
                                 std::optional<engine::JpegThreading> how) {
            configure(benchmark::RegisterBenchmark(
                          (name + suffix).c_str(),
                          [w, h, how](benchmark::State& s) { dravinEncoder(s, screen(w, h), how); })
                          ->UseRealTime()
                          ->MeasureProcessCPUTime());
        };
        configure(benchmark::RegisterBenchmark(
                      ("Floor" + suffix).c_str(),
                      [w, h](benchmark::State& s) { bareLibjpeg(s, screen(w, h)); })
                      ->UseRealTime()
                      ->MeasureProcessCPUTime());
        encoder("OneThread", oneThread);
        encoder("Banded", allCores);
        encoder("Dravin", std::nullopt);
        for (const int interval : ScheduledIntervals) {
            // The encode alone: nothing else on the worker.
            const engine::JpegSchedule schedule{ std::chrono::seconds(interval),
                                                 std::chrono::microseconds(0) };
            configure(benchmark::RegisterBenchmark(
                          ("Scheduled/" + std::to_string(interval) + "s" + suffix).c_str(),
                          [w, h, schedule](benchmark::State& st) {
                              dravinEncoder(st, screen(w, h), std::nullopt, schedule);
                          })
                          ->UseRealTime()
                          ->MeasureProcessCPUTime());
        }
        configure(
            benchmark::RegisterBenchmark(("Cjpeg" + suffix).c_str(), [w, h](benchmark::State& s) {
                cjpegTool(s, screen(w, h));
            })->UseManualTime());
    }
    for (const auto& [width, height] : crossover) {
        const std::string prefix =
            "Crossover/" + std::to_string(width) + "x" + std::to_string(height);
        const int w = width;
        const int h = height;
        for (const auto& [label, how] :
             { std::pair{ "/one thread", oneThread }, std::pair{ "/banded", allCores } }) {
            const engine::JpegThreading threading = how;
            configure(benchmark::RegisterBenchmark((prefix + label).c_str(),
                                                   [w, h, threading](benchmark::State& s) {
                                                       dravinEncoder(s, screen(w, h), threading);
                                                   })
                          ->UseRealTime()
                          ->MeasureProcessCPUTime());
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSummary(sizes, crossover);
    benchmark::Shutdown();
    return 0;
}
