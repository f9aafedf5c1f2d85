// JPEG encoding of a screen-like frame at quality 90: the program's encoder, a bare
// libjpeg-turbo loop over the same BGRX rows, and the cjpeg tool on the same pixels.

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
#include <random>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int Quality = 90;

struct Frame
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels; // BGRX, rows width * 4 bytes apart

    engine::FrameView view()
    {
        return { pixels.data(), width, height, static_cast<std::size_t>(width) * 4 };
    }
    std::uint8_t* at(int x, int y)
    {
        return pixels.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                static_cast<std::size_t>(x)) *
                                   4;
    }
};

void fillRect(Frame& frame,
              int x0,
              int y0,
              int w,
              int h,
              std::uint8_t b,
              std::uint8_t g,
              std::uint8_t r)
{
    for (int y = std::max(y0, 0); y < std::min(y0 + h, frame.height); ++y)
        for (int x = std::max(x0, 0); x < std::min(x0 + w, frame.width); ++x) {
            std::uint8_t* p = frame.at(x, y);
            p[0] = b;
            p[1] = g;
            p[2] = r;
        }
}

// A desktop-like picture: a gradient background, windows full of glyph-like strokes, and a
// noisy photo area, so the encoder meets edges, smooth areas and texture as on a real screen.
Frame makeScreen(int width, int height)
{
    Frame frame{ width,
                 height,
                 std::vector<std::uint8_t>(static_cast<std::size_t>(width) * 4 *
                                           static_cast<std::size_t>(height)) };
    std::mt19937 random(20151221);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = frame.at(x, y);
            p[0] = static_cast<std::uint8_t>(120 + 100 * x / width);
            p[1] = static_cast<std::uint8_t>(60 + 80 * y / height);
            p[2] = static_cast<std::uint8_t>(40 + 60 * (x + y) / (width + height));
        }

    const int scale = width / 1920 > 0 ? width / 1920 : 1;
    // Two text windows.
    for (int window = 0; window < 2; ++window) {
        const int wx = width / 20 + window * width / 2;
        const int wy = height / 12 + window * height / 6;
        const int ww = width * 2 / 5;
        const int wh = height * 3 / 5;
        fillRect(frame, wx, wy, ww, 28 * scale, 90, 60, 40); // title bar
        fillRect(frame, wx, wy + 28 * scale, ww, wh, 250, 250, 250);
        std::uniform_int_distribution<int> glyphWidth(5 * scale, 9 * scale);
        std::uniform_int_distribution<int> stroke(0, 7);
        for (int line = wy + 40 * scale; line + 14 * scale < wy + wh; line += 18 * scale) {
            int x = wx + 8 * scale;
            while (x < wx + ww - 20 * scale) {
                const int gw = glyphWidth(random);
                if (stroke(random) == 0) { // a space between words
                    x += gw;
                    continue;
                }
                // A glyph: a few vertical and horizontal strokes inside its cell.
                for (int s = 0; s < 3; ++s) {
                    const int kind = stroke(random);
                    if (kind < 4)
                        fillRect(frame, x + kind * gw / 4, line, scale, 12 * scale, 30, 30, 30);
                    else
                        fillRect(
                            frame, x, line + (kind - 4) * 4 * scale, gw - scale, scale, 30, 30, 30);
                }
                x += gw + scale;
            }
        }
    }
    // A photo: smooth colour with noise.
    std::normal_distribution<double> noise(0.0, 12.0);
    const int px = width * 11 / 20;
    const int py = height * 3 / 5;
    for (int y = py; y < std::min(py + height / 3, height); ++y)
        for (int x = px; x < std::min(px + width * 2 / 5, width); ++x) {
            std::uint8_t* p = frame.at(x, y);
            for (int c = 0; c < 3; ++c) {
                const double base = 128 + 90 * std::sin((x * (c + 1)) / 97.0 + y / 61.0);
                p[c] = static_cast<std::uint8_t>(std::clamp(base + noise(random), 0.0, 255.0));
            }
        }
    return frame;
}

Frame& screen(int width, int height)
{
    static std::map<int, Frame> frames;
    auto it = frames.find(width);
    if (it == frames.end())
        it = frames.emplace(width, makeScreen(width, height)).first;
    return it->second;
}

void setThroughput(benchmark::State& state, const Frame& frame)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * frame.width *
                            frame.height * 4);
}

void dravinEncoder(benchmark::State& state, int width, int height)
{
    Frame& frame = screen(width, height);
    engine::PictureEncoder encoder;
    std::vector<std::uint8_t> out;
    for (auto _ : state) {
        encoder.encodeJpeg(frame.view(), Quality, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["KiB"] = static_cast<double>(out.size()) / 1024.0;
    setThroughput(state, frame);
}

// The plainest libjpeg-turbo loop: one compressor, an output buffer that never grows, every
// row handed over at once.
void bareLibjpeg(benchmark::State& state, int width, int height)
{
    Frame& frame = screen(width, height);
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_CreateCompress(&cinfo, JPEG_LIB_VERSION, sizeof(cinfo));
    std::vector<JSAMPROW> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[static_cast<std::size_t>(y)] = frame.at(0, y);
    const unsigned long capacity = static_cast<unsigned long>(frame.pixels.size());
    auto* buffer = static_cast<unsigned char*>(std::malloc(capacity));
    unsigned long size = 0;
    for (auto _ : state) {
        unsigned char* target = buffer;
        size = capacity;
        jpeg_mem_dest(&cinfo, &target, &size);
        cinfo.image_width = static_cast<JDIMENSION>(width);
        cinfo.image_height = static_cast<JDIMENSION>(height);
        cinfo.input_components = 4;
        cinfo.in_color_space = JCS_EXT_BGRX;
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, Quality, TRUE);
        jpeg_start_compress(&cinfo, TRUE);
        while (cinfo.next_scanline < cinfo.image_height)
            jpeg_write_scanlines(&cinfo,
                                 rows.data() + cinfo.next_scanline,
                                 cinfo.image_height - cinfo.next_scanline);
        jpeg_finish_compress(&cinfo);
        benchmark::DoNotOptimize(target);
        if (target != buffer)
            std::free(target);
    }
    state.counters["KiB"] = static_cast<double>(size) / 1024.0;
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    setThroughput(state, frame);
}

// The cjpeg tool as a user would run it: a process per picture, the pixels read from a PPM.
void cjpegTool(benchmark::State& state, int width, int height)
{
    Frame& frame = screen(width, height);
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

// Prints the usual table, then one line per size comparing the medians.
class SummaryReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& reports) override
    {
        ConsoleReporter::ReportRuns(reports);
        for (const Run& run : reports) {
            if (run.aggregate_name == "median" && !run.error_occurred)
                m_medians[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
    }

    void printSummary(const std::vector<std::pair<int, int>>& sizes) const
    {
        std::printf("\nMedian JPEG encode at quality %d:\n", Quality);
        for (const auto& [width, height] : sizes) {
            const double megabytes = static_cast<double>(width) * height * 4 / 1e6;
            auto line = [&](const char* label, const std::string& name) {
                const auto it = m_medians.find(name);
                if (it == m_medians.end()) {
                    std::printf("  %-28s  (not run)\n", label);
                    return 0.0;
                }
                std::printf("  %-28s %8.2f ms %8.1f MB/s\n",
                            label,
                            it->second,
                            megabytes / (it->second / 1000.0));
                return it->second;
            };
            const std::string suffix = "/" + std::to_string(width) + "x" + std::to_string(height);
            std::printf("%dx%d (BGRX %.1f MB):\n", width, height, megabytes);
            const double dravin = line("PictureEncoder::encodeJpeg", "Dravin" + suffix);
            const double bare = line("bare libjpeg-turbo loop", "BareLibjpeg" + suffix);
            const double tool = line("cjpeg -quality 90 (process)", "Cjpeg" + suffix);
            if (dravin > 0 && bare > 0)
                std::printf("  encoder / bare loop = %.3f\n", dravin / bare);
            if (dravin > 0 && tool > 0)
                std::printf("  encoder / cjpeg     = %.3f\n", dravin / tool);
        }
    }

private:
    std::map<std::string, double> m_medians;
};

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::pair<int, int>> sizes{ { 1920, 1080 }, { 3840, 2160 } };
    for (const auto& [width, height] : sizes) {
        const std::string suffix = "/" + std::to_string(width) + "x" + std::to_string(height);
        const int w = width;
        const int h = height;
        auto configure = [](benchmark::internal::Benchmark* b) {
            b->Unit(benchmark::kMillisecond)
                ->Repetitions(9)
                ->ReportAggregatesOnly(true)
                ->MinTime(0.2);
        };
        configure(
            benchmark::RegisterBenchmark(("Dravin" + suffix).c_str(), [w, h](benchmark::State& s) {
                dravinEncoder(s, w, h);
            })->UseRealTime());
        configure(
            benchmark::RegisterBenchmark(("BareLibjpeg" + suffix).c_str(),
                                         [w, h](benchmark::State& s) { bareLibjpeg(s, w, h); })
                ->UseRealTime());
        configure(
            benchmark::RegisterBenchmark(("Cjpeg" + suffix).c_str(), [w, h](benchmark::State& s) {
                cjpegTool(s, w, h);
            })->UseManualTime());
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSummary(sizes);
    benchmark::Shutdown();
    return 0;
}
