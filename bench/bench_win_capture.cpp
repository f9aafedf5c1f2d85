// The capture pipeline on Windows, stage by stage at the screen's size: the BitBlt grab, the
// pointer, the watermark text, the JPEG encode at quality 90, the atomic write, the stages back
// to back and the window logic's whole capture (takePicture), against a floor measured in the
// same run: the same grab, one plain one-thread libjpeg-turbo encode and one plain write with
// FlushFileBuffers. Prints the medians, their spread and the ratios at the end. Every
// steady-state figure is taken on one grabber whose DIB section exists and has been filled
// before the clock starts; a fresh one is measured on its own. A detailed picture (gradients,
// noise, text) covers the screen while it runs, so the encoder sees a realistic desktop.
#include "BareJpeg.h"
#include "app/MainLogic.h"
#include "engine/CursorImage.h"
#include "engine/PictureEncoder.h"
#include "engine/Utf8Path.h"
#include "fakes/Fakes.h"
#include "fakes/TempDir.h"
#include "platform/AtomicFile.h"
#include "platform/win/GdiCursorSource.h"
#include "platform/win/GdiScreenGrabber.h"
#include "platform/win/GdiTextPainter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <windows.h>

namespace {

std::unique_ptr<fakes::TempDir> g_dir;
const std::string g_markText = "Dravin 2026-12-13 09:30:00 好极了！";

// ---- the cover window --------------------------------------------------------------------

struct Cover
{
    HBITMAP bitmap = nullptr;
    int width = 0;
    int height = 0;
};
Cover g_cover;

HBITMAP detailedPicture(int width, int height)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap)
        return nullptr;
    auto* pixels = static_cast<std::uint32_t*>(bits);
    const auto at = [&](int x, int y) -> std::uint32_t& {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    };
    // A diagonal gradient through three colours, then one noisy pixel in forty.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double t = (static_cast<double>(x) / width + static_cast<double>(y) / height) / 2;
            const auto mix = [t](int a, int b, int c) {
                const double v = t < 0.5 ? a + (b - a) * t * 2 : b + (c - b) * (t - 0.5) * 2;
                return static_cast<std::uint32_t>(v);
            };
            at(x, y) = mix(90, 40, 90) | mix(40, 120, 160) << 8 | mix(20, 200, 30) << 16;
        }
    }
    std::mt19937 random(7);
    for (int i = 0; i < width * height / 40; ++i) {
        const int x = static_cast<int>(random() % static_cast<unsigned>(width));
        const int y = static_cast<int>(random() % static_cast<unsigned>(height));
        at(x, y) = random() & 0xFFFFFF;
    }
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    HFONT font = CreateFontW(-14,
                             0,
                             0,
                             0,
                             FW_NORMAL,
                             FALSE,
                             FALSE,
                             FALSE,
                             DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS,
                             DEFAULT_QUALITY,
                             DEFAULT_PITCH,
                             L"宋体");
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    for (int y = 20; y < height; y += 18) {
        std::wstring line;
        for (int i = 0; i < 3; ++i) {
            line += L"截屏 capture " + std::to_wstring(y) +
                    L" — The quick brown fox 自动定时 0123456789 jumps over the lazy dog; "
                    L"水印设置 全局热键 更多选项 ";
        }
        TextOutW(dc, 10, y, line.c_str(), static_cast<int>(line.size()));
    }
    SelectObject(dc, oldFont);
    DeleteObject(font);
    SelectObject(dc, old);
    DeleteDC(dc);
    return bitmap;
}

LRESULT CALLBACK coverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        HDC source = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(source, g_cover.bitmap);
        BitBlt(dc, 0, 0, g_cover.width, g_cover.height, source, 0, 0, SRCCOPY);
        SelectObject(source, old);
        DeleteDC(source);
        EndPaint(window, &paint);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND showCover()
{
    g_cover.width = GetSystemMetrics(SM_CXSCREEN);
    g_cover.height = GetSystemMetrics(SM_CYSCREEN);
    g_cover.bitmap = detailedPicture(g_cover.width, g_cover.height);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = coverProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"DravinBenchCover";
    // The pointer over the cover shows this arrow, so the pointer stage has one to draw.
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(WS_EX_TOPMOST,
                                  windowClass.lpszClassName,
                                  L"",
                                  WS_POPUP | WS_VISIBLE,
                                  0,
                                  0,
                                  g_cover.width,
                                  g_cover.height,
                                  nullptr,
                                  nullptr,
                                  windowClass.hInstance,
                                  nullptr);
    UpdateWindow(window);
    SetCursorPos(g_cover.width / 2, g_cover.height / 2);
    // Let the window reach the screen before the first grab.
    const ULONGLONG until = GetTickCount64() + 500;
    while (GetTickCount64() < until) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(20);
    }
    return window;
}

// ---- what every benchmark shares ---------------------------------------------------------

constexpr int Quality = 90;

// The program's adapters and encoder, made once and used once before any clock starts, as in a
// program that has taken a picture before.
struct Pipeline
{
    platform::GdiScreenGrabber grabber;
    platform::GdiCursorSource cursor;
    platform::GdiTextPainter painter;
    engine::PictureEncoder encoder;
    std::vector<std::uint8_t> encoded;
    engine::MarkFont font{ "宋体", 18, {}, 0x0000FF };
    bench::BareJpeg bare;

    Pipeline()
    {
        const engine::FrameView frame = grabber.grab().frame;
        encoder.encodeJpeg(frame, Quality, encoded);
        bare.encode(frame, Quality);
    }
};
std::unique_ptr<Pipeline> g_pipeline;

// The plainest durable write: create, write, flush to the disk, close (the atomic write adds a
// temporary name and a rename).
void bareWrite(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size)
{
    HANDLE file = CreateFileW(
        path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    if (file == INVALID_HANDLE_VALUE ||
        !WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr) ||
        !FlushFileBuffers(file))
        std::fprintf(stderr, "bare write failed: %lu\n", GetLastError());
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
}

// ---- the floor -----------------------------------------------------------------------------

void BM_BareEncode(benchmark::State& state)
{
    Pipeline& p = *g_pipeline;
    const engine::FrameView frame = p.grabber.grab().frame;
    for (auto _ : state)
        p.bare.encode(frame, Quality);
    state.counters["bytes"] = static_cast<double>(p.bare.size());
}

void BM_BareWrite(benchmark::State& state)
{
    Pipeline& p = *g_pipeline;
    const auto path = g_dir->path() / "bare.jpg";
    for (auto _ : state)
        bareWrite(path, p.bare.data(), p.bare.size());
}

// The grab (BitBlt is already the plainest one), the bare encode and the bare write back to
// back.
void BM_BareInSequence(benchmark::State& state)
{
    Pipeline& p = *g_pipeline;
    const auto path = g_dir->path() / "bare-sequence.jpg";
    for (auto _ : state) {
        const engine::FrameView frame = p.grabber.grab().frame;
        p.bare.encode(frame, Quality);
        bareWrite(path, p.bare.data(), p.bare.size());
    }
}

// What the first picture after a size change pays on top: a new DIB section made and filled by
// the first grab. Not part of any steady-state figure.
void BM_FirstTouch(benchmark::State& state)
{
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        platform::GdiScreenGrabber grabber;
        benchmark::DoNotOptimize(grabber.grab().frame.data);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    }
}

// ---- the stages --------------------------------------------------------------------------

void BM_Grab(benchmark::State& state)
{
    Pipeline& p = *g_pipeline;
    engine::FrameView frame;
    for (auto _ : state) {
        frame = p.grabber.grab().frame;
        benchmark::DoNotOptimize(frame.data);
    }
    state.counters["width"] = frame.width;
    state.counters["height"] = frame.height;
}

void BM_Pointer(benchmark::State& state)
{
    Pipeline& p = *g_pipeline;
    const engine::FrameView frame = p.grabber.grab().frame;
    engine::CursorImage image;
    bool shown = false;
    for (auto _ : state) {
        shown = p.cursor.current(image);
        if (shown)
            engine::blendCursor(frame, image);
    }
    state.counters["shown"] = shown ? 1 : 0;
}

void BM_Watermark(benchmark::State& state)
{
    Pipeline& p = *g_pipeline;
    const engine::FrameView frame = p.grabber.grab().frame;
    for (auto _ : state) {
        const platform::TextExtent extent = p.painter.measure(g_markText, p.font);
        p.painter.draw(frame, g_markText, p.font, 10, frame.height - extent.height - 10);
    }
}

void BM_Encode(benchmark::State& state)
{
    Pipeline& p = *g_pipeline;
    const engine::FrameView frame = p.grabber.grab().frame;
    for (auto _ : state)
        p.encoder.encodeJpeg(frame, Quality, p.encoded);
    state.counters["bytes"] = static_cast<double>(p.encoded.size());
}

void BM_AtomicWrite(benchmark::State& state)
{
    Pipeline& p = *g_pipeline;
    const auto path = g_dir->path() / "atomic.jpg";
    for (auto _ : state)
        platform::writeFileAtomic(path, p.encoded);
}

// The stages back to back, as the capture runs them, without the window logic.
void BM_StagesInSequence(benchmark::State& state)
{
    Pipeline& p = *g_pipeline;
    engine::CursorImage image;
    const auto folder = g_dir->path() / "sequence";
    for (auto _ : state) {
        const engine::FrameView frame = p.grabber.grab().frame;
        if (p.cursor.current(image))
            engine::blendCursor(frame, image);
        const platform::TextExtent extent = p.painter.measure(g_markText, p.font);
        p.painter.draw(frame, g_markText, p.font, 10, frame.height - extent.height - 10);
        platform::ensureFolder(engine::utf8Text(folder));
        p.encoder.encodeJpeg(frame, Quality, p.encoded);
        platform::writeFileAtomic(folder / "picture.jpg", p.encoded);
    }
}

// The window logic's whole capture, takePicture(time), with the real grabber, pointer and
// painter; one picture is taken before the clock starts so that its encoder is warm too.
void BM_CaptureScreen(benchmark::State& state)
{
    Pipeline& p = *g_pipeline;
    fakes::TempDir dir;
    fakes::Rig rig(dir.path());
    app::MainLogic logic(rig.view, rig.services(p.grabber, p.cursor, p.painter, '\\'));
    logic.run([&] { logic.FormCreate(); });
    rig.settle(logic);
    logic.takePicture(rig.clock.now());
    rig.settle(logic);
    for (auto _ : state) {
        logic.takePicture(rig.clock.now());
        rig.settle(logic);
    }
    if (!rig.view.errors.empty())
        state.SkipWithError(rig.view.errors.front().c_str());
}

const char* const g_names[] = {
    "bare/libjpeg BGRX q90", "bare/write+flush", "bare in sequence",          "stage/BitBlt grab",
    "stage/pointer",         "stage/watermark",  "stage/encode q90",          "stage/atomic write",
    "stages in sequence",    "CaptureScreen",    "first touch/new DIB + grab"
};

void registerAll()
{
    for (auto* bench : {
             benchmark::RegisterBenchmark(g_names[0], BM_BareEncode),
             benchmark::RegisterBenchmark(g_names[1], BM_BareWrite),
             benchmark::RegisterBenchmark(g_names[2], BM_BareInSequence),
             benchmark::RegisterBenchmark(g_names[3], BM_Grab),
             benchmark::RegisterBenchmark(g_names[4], BM_Pointer),
             benchmark::RegisterBenchmark(g_names[5], BM_Watermark),
             benchmark::RegisterBenchmark(g_names[6], BM_Encode),
             benchmark::RegisterBenchmark(g_names[7], BM_AtomicWrite),
             benchmark::RegisterBenchmark(g_names[8], BM_StagesInSequence),
             benchmark::RegisterBenchmark(g_names[9], BM_CaptureScreen),
         }) {
        bench->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(0.5)
            ->Repetitions(7)
            ->ReportAggregatesOnly(true);
    }
    benchmark::RegisterBenchmark(g_names[10], BM_FirstTouch)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(3)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true);
}

// The usual table, then the medians with their spread and the ratios to the floor.
class SummaryReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& reports) override
    {
        ConsoleReporter::ReportRuns(reports);
        for (const Run& run : reports) {
            if (run.error_occurred)
                continue;
            if (run.aggregate_name == "median")
                m_median[run.run_name.function_name] = run.GetAdjustedRealTime();
            else if (run.aggregate_name == "mean")
                m_mean[run.run_name.function_name] = run.GetAdjustedRealTime();
            else if (run.aggregate_name == "stddev")
                m_stddev[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
    }

    void printSummary(int width, int height) const
    {
        std::printf("\nCapture at %dx%d, JPEG quality %d: medians of wall time, spread as the "
                    "coefficient of variation\n",
                    width,
                    height,
                    Quality);
        for (const char* name : g_names) {
            const auto median = m_median.find(name);
            if (median == m_median.end()) {
                std::printf("  %-30s (not run)\n", name);
                continue;
            }
            std::printf("  %-30s %9.3f ms +-%4.1f%%\n", name, median->second, spread(name) * 100);
        }
        std::printf("Ratios:\n");
        const char* const ratios[][3] = {
            { "encode / bare encode", "stage/encode q90", "bare/libjpeg BGRX q90" },
            { "atomic write / bare write", "stage/atomic write", "bare/write+flush" },
            { "stages / bare in sequence", "stages in sequence", "bare in sequence" },
            { "CaptureScreen / bare in sequence", "CaptureScreen", "bare in sequence" },
            { "CaptureScreen / stages", "CaptureScreen", "stages in sequence" },
        };
        for (const auto& ratio : ratios) {
            const auto a = m_median.find(ratio[1]);
            const auto b = m_median.find(ratio[2]);
            if (a != m_median.end() && b != m_median.end() && b->second > 0)
                std::printf("  %-32s %9.3f\n", ratio[0], a->second / b->second);
        }
    }

private:
    // Standard deviation over mean of the repetitions.
    double spread(const std::string& name) const
    {
        const auto mean = m_mean.find(name);
        const auto stddev = m_stddev.find(name);
        if (mean == m_mean.end() || stddev == m_stddev.end() || mean->second <= 0)
            return 0;
        return stddev->second / mean->second;
    }

    std::map<std::string, double> m_median;
    std::map<std::string, double> m_mean;
    std::map<std::string, double> m_stddev;
};

} // namespace

int main(int argc, char** argv)
{
    g_dir = std::make_unique<fakes::TempDir>();
    HWND cover = showCover();
    std::printf("screen %dx%d\n", g_cover.width, g_cover.height);

    g_pipeline = std::make_unique<Pipeline>();
    registerAll();
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSummary(g_cover.width, g_cover.height);
    benchmark::Shutdown();
    g_pipeline.reset();

    DestroyWindow(cover);
    DeleteObject(g_cover.bitmap);
    g_dir.reset();
    return 0;
}
