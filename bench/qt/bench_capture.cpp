// The whole capture as the program does it (grab, pointer, watermark, JPEG at quality 90,
// atomic write; the window logic's takePicture) against its bare stages measured in the same
// run: one XShmGetImage, one plain one-thread libjpeg-turbo BGRX encode, one plain write with
// fsync. Prints the medians, their spread and the ratios at the end. Every steady-state figure
// is taken on one grabber whose shared segment is attached and touched before the clock starts;
// what a fresh segment costs is measured on its own. Then the capture as the program runs it,
// encode and write on the worker, for the longest time the window's event loop is kept from
// its input; and the deletion of a full day folder against "rm -rf" on the same folder
// (DRAVIN_BENCH_DELETE_FILES files of 4 KiB, 86,400 unless set; 0 leaves it out). Needs a display
// (an Xvfb of any size, e.g. -screen 0 7680x4320x24); a detailed picture (text, gradients, noise)
// covers the screen (`bench_capture --cover-only` only puts it up and keeps it there;
// `bench_capture --paced-floor SECONDS` takes the bare floor once a second instead).
// CPU per picture (the whole process's CPU time, every thread) is measured for the encode on
// one thread and in bands, and for the capture as the schedule runs it at intervals of 1, 15
// and 60 s, with the encoder's choice between the two.
#include "BareJpeg.h"
#include "app/CapturePipeline.h"
#include "app/MainLogic.h"
#include "engine/PictureEncoder.h"
#include "engine/Utf8Path.h"
#include "engine/Watermark.h"
#include "fakes/Fakes.h"
#include "fakes/TempDir.h"
#include "forms/ufrmMain.h"
#include "platform/AtomicFile.h"
#include "platform/qt/QtDispatcher.h"
#include "platform/qt/QtTextPainter.h"
#include "platform/sqlite/SqliteTextIndex.h"
#include "platform/tesseract/TesseractRecognizer.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QScreen>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

// Xlib defines macros (None, Status) that clash with Qt: it comes last.
#include "platform/x11/X11CursorSource.h"
#include "platform/x11/X11ScreenGrabber.h"

namespace {

std::shared_ptr<Display> g_display;
std::unique_ptr<fakes::TempDir> g_dir;

QImage detailedPicture(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor(20, 40, 90));
    gradient.setColorAt(0.5, QColor(200, 120, 40));
    gradient.setColorAt(1, QColor(30, 160, 90));
    painter.fillRect(image.rect(), gradient);
    QRandomGenerator random(7);
    for (int i = 0; i < size.width() * size.height() / 40; ++i) {
        image.setPixel(random.bounded(size.width()),
                       random.bounded(size.height()),
                       random.generate() | 0xFF000000);
    }
    painter.setPen(Qt::white);
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(14);
    painter.setFont(font);
    for (int y = 20; y < size.height(); y += 18) {
        painter.drawText(10,
                         y,
                         QStringLiteral("截屏 capture %1 — The quick brown fox 自动定时 0123456789 "
                                        "jumps over the lazy dog; 水印设置 全局热键 更多选项")
                             .arg(y)
                             .repeated(3));
    }
    return image;
}

// ---- what every benchmark shares ---------------------------------------------------------

constexpr int Quality = 90;
// The intervals at which the capture's CPU and the encoder's choice are shown.
constexpr int ScheduledIntervals[] = { 1, 15, 60 };
const std::string g_markText = "Dravin 2026-12-13 09:30:00 好极了！";

// The program's adapters and encoder, made once: the shared segment stays attached and touched,
// the encoder's threads and buffers stay warm, as in a program that has taken a picture before.
struct Pipeline
{
    platform::X11ScreenGrabber grabber{ g_display };
    platform::X11CursorSource cursor{ g_display };
    platform::QtTextPainter painter;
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

// The plainest durable write: create, write, fsync, close (the atomic write adds a temporary
// name and a rename).
void bareWrite(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, data, size) != static_cast<ssize_t>(size) || ::fsync(fd) != 0)
        std::perror("bare write");
    if (fd >= 0)
        ::close(fd);
}

// ---- the floor: bare stages ----------------------------------------------------------------

void BM_BareShmGrab(benchmark::State& state)
{
    Pipeline& p = *g_pipeline;
    for (auto _ : state) {
        benchmark::DoNotOptimize(p.grabber.grab().frame.data);
    }
}

void BM_BareJpegEncode(benchmark::State& state)
{
    Pipeline& p = *g_pipeline;
    const engine::FrameView frame = p.grabber.grab().frame;
    for (auto _ : state) {
        p.bare.encode(frame, Quality);
    }
    state.counters["bytes"] = static_cast<double>(p.bare.size());
}

void BM_BareWrite(benchmark::State& state)
{
    Pipeline& p = *g_pipeline;
    const auto path = g_dir->path() / "bare.jpg";
    for (auto _ : state) {
        bareWrite(path, p.bare.data(), p.bare.size());
    }
}

// The three bare stages back to back: the grab leaves the frame cold in the cache for the
// encoder, as in a real capture.
// Each picture goes to a file of its own, as the program's do: rewriting one file would reuse
// the page cache's warm pages, which a new picture never finds. Files older than the last 64
// are deleted, untimed, so a long run does not fill the disk; their pages are long cold by then.
void BM_BareInSequence(benchmark::State& state)
{
    Pipeline& p = *g_pipeline;
    static std::uint64_t written = 0;
    constexpr std::uint64_t Kept = 64;
    const auto name = [](std::uint64_t n) {
        return g_dir->path() / ("bare-" + std::to_string(n) + ".jpg");
    };
    for (auto _ : state) {
        const engine::FrameView frame = p.grabber.grab().frame;
        p.bare.encode(frame, Quality);
        bareWrite(name(written), p.bare.data(), p.bare.size());
        if (written >= Kept) {
            state.PauseTiming();
            std::filesystem::remove(name(written - Kept));
            state.ResumeTiming();
        }
        ++written;
    }
}

// What the first picture after a size change pays on top: a new segment made, attached and
// touched by the first grab. Not part of any steady-state figure.
void BM_FirstTouch(benchmark::State& state)
{
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        platform::X11ScreenGrabber grabber(g_display);
        benchmark::DoNotOptimize(grabber.grab().frame.data);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    }
}

// ---- the program's stages ----------------------------------------------------------------

void BM_StageGrab(benchmark::State& state)
{
    Pipeline& p = *g_pipeline;
    for (auto _ : state) {
        benchmark::DoNotOptimize(p.grabber.grab().frame.data);
    }
}

void BM_StagePointer(benchmark::State& state)
{
    Pipeline& p = *g_pipeline;
    const engine::FrameView frame = p.grabber.grab().frame;
    engine::CursorImage image;
    for (auto _ : state) {
        if (p.cursor.current(image)) {
            engine::blendCursor(frame, image);
        }
    }
}

void BM_StageWatermark(benchmark::State& state)
{
    Pipeline& p = *g_pipeline;
    const engine::FrameView frame = p.grabber.grab().frame;
    for (auto _ : state) {
        const platform::TextExtent extent = p.painter.measure(g_markText, p.font);
        p.painter.draw(frame, g_markText, p.font, 10, frame.height - extent.height - 10);
    }
}

void BM_StageEncode(benchmark::State& state)
{
    Pipeline& p = *g_pipeline;
    const engine::FrameView frame = p.grabber.grab().frame;
    for (auto _ : state) {
        p.encoder.encodeJpeg(frame, Quality, p.encoded);
    }
    state.counters["bytes"] = static_cast<double>(p.encoded.size());
}

void BM_StageEncodeOneThread(benchmark::State& state)
{
    Pipeline& p = *g_pipeline;
    const engine::FrameView frame = p.grabber.grab().frame;
    engine::PictureEncoder encoder(engine::JpegThreading{ 1, 0 });
    std::vector<std::uint8_t> encoded;
    encoder.encodeJpeg(frame, Quality, encoded);
    for (auto _ : state) {
        encoder.encodeJpeg(frame, Quality, encoded);
    }
    state.counters["bytes"] = static_cast<double>(encoded.size());
}

void BM_StageAtomicWrite(benchmark::State& state)
{
    Pipeline& p = *g_pipeline;
    const auto path = g_dir->path() / "atomic.jpg";
    for (auto _ : state) {
        platform::writeFileAtomic(path, p.encoded);
    }
}

// The stages back to back, as the capture runs them, without the window logic.
void BM_StagesInSequence(benchmark::State& state)
{
    Pipeline& p = *g_pipeline;
    engine::CursorImage image;
    const auto folder = g_dir->path() / "sequence";
    for (auto _ : state) {
        const engine::FrameView frame = p.grabber.grab().frame;
        if (p.cursor.current(image)) {
            engine::blendCursor(frame, image);
        }
        const platform::TextExtent extent = p.painter.measure(g_markText, p.font);
        p.painter.draw(frame, g_markText, p.font, 10, frame.height - extent.height - 10);
        platform::ensureFolder(folder.string());
        p.encoder.encodeJpeg(frame, Quality, p.encoded);
        platform::writeFileAtomic(folder / "picture.jpg", p.encoded);
    }
}

// ---- CPU per picture: one thread against bands, and the choice on a schedule ---------------

// The program's encoder held to one thread or banded on every core, warmed by one picture.
void BM_EncodeThreads(benchmark::State& state, unsigned threads)
{
    Pipeline& p = *g_pipeline;
    const engine::FrameView frame = p.grabber.grab().frame;
    engine::PictureEncoder encoder(engine::JpegThreading{ threads, 0 });
    std::vector<std::uint8_t> encoded;
    encoder.encodeJpeg(frame, Quality, encoded);
    for (auto _ : state) {
        encoder.encodeJpeg(frame, Quality, encoded);
    }
    state.counters["banded"] = bench::inBands(encoded) ? 1 : 0;
}

// The capture pipeline as the schedule drives it every `interval` seconds (grab, pointer,
// watermark, encode, atomic write with fsync), the encoder choosing between one thread and
// bands from what it measured; a few pictures before the clock starts, as in a running
// program. Each picture is removed again outside the clock.
void BM_Scheduled(benchmark::State& state, int interval)
{
    Pipeline& p = *g_pipeline;
    app::CapturePipeline pipeline(p.grabber, p.cursor, p.painter);
    const auto folder = g_dir->path() / ("every-" + std::to_string(interval) + "s");
    app::CaptureRequest request;
    request.folder = engine::utf8Text(folder) + "/";
    request.extension = ".jpg";
    request.quality = Quality;
    request.markText = g_markText;
    request.markFont = p.font;
    request.markPosition = std::string(engine::MarkPositionItems[0]);
    request.interval = std::chrono::seconds(interval);
    request.pictureTime = engine::encodeDateTime({ 2026, 12, 13, 9, 30, 0, 0 });
    std::vector<std::uint8_t> head(4096);
    bool banded = false;
    const auto take = [&] {
        request.pictureTime = engine::addMilliseconds(request.pictureTime, 1000);
        const app::CapturePipeline::Result result =
            pipeline.write(pipeline.prepare(request), request);
        return engine::utf8Path(result.path);
    };
    const auto look = [&](const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
        head.resize(static_cast<std::size_t>(in.gcount()));
        banded = bench::inBands(head);
        head.resize(4096);
        std::filesystem::remove(file);
    };
    for (int i = 0; i < 3; ++i) {
        look(take());
    }
    for (auto _ : state) {
        const auto file = take();
        state.PauseTiming();
        look(file);
        state.ResumeTiming();
    }
    state.counters["banded"] = banded ? 1 : 0;
}

// The window logic's whole capture, takePicture(time), with the real grabber, pointer and
// painter; one picture is taken before the clock starts so that its encoder is warm too.
void BM_CaptureScreen(benchmark::State& state)
{
    Pipeline& p = *g_pipeline;
    fakes::TempDir dir;
    fakes::Rig rig(dir.path());
    app::MainLogic logic(rig.view, rig.services(p.grabber, p.cursor, p.painter));
    logic.run([&] { logic.FormCreate(); });
    rig.settle(logic);
    logic.takePicture(rig.clock.now());
    rig.settle(logic);
    for (auto _ : state) {
        // A second per picture, as the schedule takes them: every name is new.
        rig.clock.advanceMs(1000);
        logic.takePicture(rig.clock.now());
        rig.settle(logic);
    }
    if (!rig.view.errors.empty()) {
        state.SkipWithError(rig.view.errors.front().c_str());
    }
}

// ---- the window's thread -------------------------------------------------------------------

// How long the window's thread goes without handling its input: every event the application
// delivers is timed from its start to its end (events sent from inside another count with the
// outer one), and the longest since the last reset is kept.
class TimedApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (m_depth++ > 0) {
            const bool handled = QApplication::notify(receiver, event);
            --m_depth;
            return handled;
        }
        const auto begin = std::chrono::steady_clock::now();
        const bool handled = QApplication::notify(receiver, event);
        --m_depth;
        m_longest = std::max(
            m_longest,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
        return handled;
    }

    void resetLongest() { m_longest = 0; }
    double longest() const { return m_longest; }

private:
    int m_depth = 0;
    double m_longest = 0;
};

TimedApplication* timedApplication()
{
    return static_cast<TimedApplication*>(QCoreApplication::instance());
}

// The program's capture with its worker, on the real window and event loop: a timer fires the
// capture, the encode and the write run on the worker, the report comes back through the
// loop. Timed is the longest span the window's thread was kept from its input over the whole
// capture, until the file is on disk and reported (manual time); the counter "to disk" is the
// capture's wall time.
void BM_WindowThreadStall(benchmark::State& state)
{
    Pipeline& p = *g_pipeline;
    fakes::TempDir dir;
    fakes::Rig rig(dir.path());
    platform::QtDispatcher dispatcher;
    rig.useDispatcher = &dispatcher;
    app::MainServices services = rig.services(p.grabber, p.cursor, p.painter);
    // With the text index on, every picture is read on the indexer's thread meanwhile.
    const bool indexing = state.range(0) != 0;
    if (indexing) {
        std::ofstream(dir.path() / "bin" / "Config.ini") << "[Main]\nTextIndex=True\n";
        services.textIndex = {
            [data = dir.path() / "data"](
                const std::filesystem::path& root) -> std::unique_ptr<platform::TextIndexStore> {
                return std::make_unique<platform::SqliteTextIndex>(root, data);
            },
            []() -> std::unique_ptr<platform::TextRecognizer> {
                return std::make_unique<platform::TesseractRecognizer>();
            },
            {},
        };
    }
    forms::TfrmMain window(std::move(services));
    window.show();
    QApplication::processEvents();
    double toDisk = 0;
    int pictures = 0;
    auto takeOne = [&] {
        rig.clock.advanceMs(1000);
        QEventLoop loop;
        const auto begin = std::chrono::steady_clock::now();
        QTimer::singleShot(
            0, &window, [&] { window.logic().takePicture(rig.clock.now(), [&] { loop.quit(); }); });
        timedApplication()->resetLongest();
        loop.exec();
        toDisk += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        // The report's own repaint comes after the continuation.
        QApplication::processEvents();
        return timedApplication()->longest();
    };
    takeOne();
    double worst = 0;
    for (auto _ : state) {
        const double stall = takeOne();
        worst = std::max(worst, stall);
        state.SetIterationTime(stall);
        ++pictures;
    }
    state.counters["to disk ms"] = toDisk / (pictures + 1) * 1000;
    state.counters["worst stall ms"] = worst * 1000;
    if (indexing) {
        state.counters["indexed"] = static_cast<double>(window.logic().indexState().indexed);
    }
}

// A folder of `count` small pictures, as a long day leaves it.
void fillFolder(const std::filesystem::path& folder, int count)
{
    std::filesystem::create_directories(folder);
    const std::string bytes(4096, 'x');
    char name[32];
    for (int i = 0; i < count; ++i) {
        std::snprintf(
            name, sizeof name, "%02d：%02d：%02d.jpg", i / 3600 % 24, i / 60 % 60, i % 60);
        std::ofstream(folder / (i < 86400 ? std::string(name) : std::to_string(i) + ".jpg"))
            << bytes;
    }
}

// 0 leaves the deletion out.
int deletionFileCount()
{
    const char* text = std::getenv("DRAVIN_BENCH_DELETE_FILES");
    return text ? std::atoi(text) : 86400;
}

// "rm -rf" on a full day folder: the floor for the deletion.
void BM_BareRemoveFolder(benchmark::State& state)
{
    if (deletionFileCount() <= 0) {
        state.SkipWithError("DRAVIN_BENCH_DELETE_FILES=0");
        return;
    }
    fakes::TempDir dir;
    const auto folder = dir.path() / "day";
    for (auto _ : state) {
        state.PauseTiming();
        fillFolder(folder, deletionFileCount());
        ::sync();
        state.ResumeTiming();
        const std::string command = "rm -rf '" + folder.string() + "'";
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("rm -rf failed");
    }
}

// The program's deletion of today's full folder from the confirmed click to its success text,
// with the real event loop running (the window stays responsive); the counter "stall ms" is
// the longest span the window's thread was kept from its input meanwhile.
void BM_CleanToday(benchmark::State& state)
{
    if (deletionFileCount() <= 0) {
        state.SkipWithError("DRAVIN_BENCH_DELETE_FILES=0");
        return;
    }
    fakes::TempDir dir;
    fakes::Rig rig(dir.path());
    platform::QtDispatcher dispatcher;
    rig.useDispatcher = &dispatcher;
    app::MainServices services = rig.services();
    app::MainLogic logic(rig.view, std::move(services));
    logic.run([&] { logic.FormCreate(); });
    logic.BuildTodayPath();
    const std::filesystem::path today = engine::utf8Path(logic.state().FPicPath);
    double stall = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fillFolder(today, deletionFileCount());
        ::sync();
        state.ResumeTiming();
        timedApplication()->resetLongest();
        logic.run([&] { logic.btnCleanTodayPicClick(); });
        QTimer poll;
        QEventLoop loop;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!logic.cleaning())
                loop.quit();
        });
        poll.start(1);
        loop.exec();
        stall = std::max(stall, timedApplication()->longest());
    }
    state.counters["stall ms"] = stall * 1000;
    if (rig.view.message != "清空今天截图成功！")
        state.SkipWithError(rig.view.message.c_str());
}

// One watermark rebuild as a key typed in the prefix edit causes it, on the real window.
void BM_PreviewRebuild(benchmark::State& state)
{
    Pipeline& p = *g_pipeline;
    fakes::TempDir dir;
    fakes::Rig rig(dir.path());
    forms::TfrmMain window(rig.services(p.grabber, p.cursor, p.painter));
    window.show();
    QApplication::processEvents();
    int typed = 0;
    for (auto _ : state) {
        window.setText(app::ControlId::edtMarkPreText, "前缀 " + std::to_string(++typed));
        window.logic().BuildMark();
        QApplication::processEvents();
    }
}

void registerAll()
{
    for (auto* bench : {
             benchmark::RegisterBenchmark("bare/XShmGetImage", BM_BareShmGrab),
             benchmark::RegisterBenchmark("bare/libjpeg BGRX q90", BM_BareJpegEncode),
             benchmark::RegisterBenchmark("bare/write+fsync", BM_BareWrite),
             benchmark::RegisterBenchmark("bare in sequence", BM_BareInSequence),
             benchmark::RegisterBenchmark("stage/grab", BM_StageGrab),
             benchmark::RegisterBenchmark("stage/pointer", BM_StagePointer),
             benchmark::RegisterBenchmark("stage/watermark", BM_StageWatermark),
             benchmark::RegisterBenchmark("stage/encode", BM_StageEncode),
             benchmark::RegisterBenchmark("stage/encode one thread", BM_StageEncodeOneThread),
             benchmark::RegisterBenchmark("stage/atomic write+fsync", BM_StageAtomicWrite),
             benchmark::RegisterBenchmark("stages in sequence", BM_StagesInSequence),
             benchmark::RegisterBenchmark("CaptureScreen", BM_CaptureScreen),
             benchmark::RegisterBenchmark("preview rebuild", BM_PreviewRebuild),
         }) {
        bench->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(0.5)
            ->Repetitions(7)
            ->ReportAggregatesOnly(true);
    }
    const unsigned cores = std::max(std::thread::hardware_concurrency(), 1u);
    std::vector<benchmark::internal::Benchmark*> cpu{
        benchmark::RegisterBenchmark("encode CPU/one thread", BM_EncodeThreads, 1u),
        benchmark::RegisterBenchmark("encode CPU/banded", BM_EncodeThreads, cores),
    };
    for (const int interval : ScheduledIntervals) {
        cpu.push_back(benchmark::RegisterBenchmark(
            ("scheduled every " + std::to_string(interval) + " s").c_str(),
            BM_Scheduled,
            interval));
    }
    for (auto* bench : cpu) {
        bench->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MeasureProcessCPUTime()
            ->MinTime(0.5)
            ->Repetitions(7)
            ->ReportAggregatesOnly(true);
    }
    benchmark::RegisterBenchmark("window thread stall", BM_WindowThreadStall)
        ->ArgName("text index")
        ->Arg(0)
        ->Arg(1)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(20)
        ->Repetitions(7)
        ->ReportAggregatesOnly(true);
    for (auto* bench : {
             benchmark::RegisterBenchmark("delete/rm -rf", BM_BareRemoveFolder),
             benchmark::RegisterBenchmark("delete/clean today", BM_CleanToday),
         }) {
        bench->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(1)
            ->Repetitions(3)
            ->ReportAggregatesOnly(true);
    }
    benchmark::RegisterBenchmark("first touch/new segment + grab", BM_FirstTouch)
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
            if (run.aggregate_name == "median") {
                m_median[run.run_name.function_name] = run.GetAdjustedRealTime();
                m_cpu[run.run_name.function_name] = run.GetAdjustedCPUTime();
                for (const auto& [counter, value] : run.counters)
                    m_counters[run.run_name.function_name + " / " + counter] = value.value;
            } else if (run.aggregate_name == "mean")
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
        for (const char* name : { "bare/XShmGetImage",
                                  "bare/libjpeg BGRX q90",
                                  "bare/write+fsync",
                                  "bare in sequence",
                                  "stage/grab",
                                  "stage/pointer",
                                  "stage/watermark",
                                  "stage/encode",
                                  "stage/encode one thread",
                                  "stage/atomic write+fsync",
                                  "stages in sequence",
                                  "CaptureScreen",
                                  "preview rebuild",
                                  "window thread stall",
                                  "delete/rm -rf",
                                  "delete/clean today",
                                  "first touch/new segment + grab" }) {
            const auto median = m_median.find(name);
            if (median == m_median.end()) {
                std::printf("  %-32s (not run)\n", name);
                continue;
            }
            std::printf("  %-32s %9.3f ms ±%4.1f%%\n", name, median->second, spread(name) * 100);
        }
        for (const auto& [name, value] : m_counters) {
            if (name.find(" ms") != std::string::npos)
                std::printf("  %-32s %9.3f ms\n", name.c_str(), value);
        }
        std::printf("CPU per picture (process CPU time, every thread), medians:\n");
        std::vector<std::string> cpuNames{ "encode CPU/one thread", "encode CPU/banded" };
        for (const int interval : ScheduledIntervals) {
            cpuNames.push_back("scheduled every " + std::to_string(interval) + " s");
        }
        for (const std::string& name : cpuNames) {
            const auto cpu = m_cpu.find(name);
            if (cpu == m_cpu.end()) {
                std::printf("  %-32s (not run)\n", name.c_str());
                continue;
            }
            const auto banded = m_counters.find(name + " / banded");
            const bool inBands = banded != m_counters.end() && banded->second > 0.5;
            std::printf("  %-32s %9.3f ms CPU, wall %.3f ms, %s\n",
                        name.c_str(),
                        cpu->second,
                        m_median.at(name),
                        inBands ? "banded" : "one thread");
        }
        const auto one = m_cpu.find("encode CPU/one thread");
        const auto bands = m_cpu.find("encode CPU/banded");
        if (one != m_cpu.end() && bands != m_cpu.end() && one->second > 0) {
            std::printf("  %-32s %9.3f CPU, wall %.3f\n",
                        "banded / one thread",
                        bands->second / one->second,
                        m_median.at("encode CPU/banded") / m_median.at("encode CPU/one thread"));
        }
        std::printf("Ratios:\n");
        for (const auto& [label, part, whole] : {
                 Ratio{ "grab / bare grab", "stage/grab", "bare/XShmGetImage" },
                 Ratio{ "encode / bare encode", "stage/encode", "bare/libjpeg BGRX q90" },
                 Ratio{ "encode one thread / bare",
                        "stage/encode one thread",
                        "bare/libjpeg BGRX q90" },
                 Ratio{
                     "atomic write / bare write", "stage/atomic write+fsync", "bare/write+fsync" },
                 Ratio{ "stages / bare in sequence", "stages in sequence", "bare in sequence" },
                 Ratio{ "CaptureScreen / bare in sequence", "CaptureScreen", "bare in sequence" },
                 Ratio{ "CaptureScreen / stages", "CaptureScreen", "stages in sequence" },
                 Ratio{ "clean today / rm -rf", "delete/clean today", "delete/rm -rf" },
             }) {
            const auto a = m_median.find(part);
            const auto b = m_median.find(whole);
            if (a != m_median.end() && b != m_median.end() && b->second > 0)
                std::printf("  %-32s %9.3f\n", label, a->second / b->second);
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

    struct Ratio
    {
        const char* label;
        const char* part;
        const char* whole;
    };

    std::map<std::string, double> m_median;
    std::map<std::string, double> m_cpu;
    std::map<std::string, double> m_mean;
    std::map<std::string, double> m_stddev;
    std::map<std::string, double> m_counters;
};

} // namespace

// The floor at the program's own pace: a bare grab, one-thread encode and write with fsync once a
// second, each into a new file, for `seconds`; the process CPU per picture. Between pictures
// the caches go cold and nothing runs, as in the program, which a back-to-back loop hides.
int pacedFloor(int seconds)
{
    platform::X11ScreenGrabber grabber(g_display);
    bench::BareJpeg bare;
    const auto cpuNow = [] {
        timespec now{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
    };
    const double cpuStart = cpuNow();
    auto due = std::chrono::steady_clock::now();
    for (int n = 0; n < seconds; ++n) {
        std::this_thread::sleep_until(due);
        due += std::chrono::seconds(1);
        const engine::FrameView frame = grabber.grab().frame;
        bare.encode(frame, Quality);
        bareWrite(
            g_dir->path() / ("paced-" + std::to_string(n) + ".jpg"), bare.data(), bare.size());
    }
    std::printf("paced floor: %.2f ms CPU per picture over %d pictures\n",
                (cpuNow() - cpuStart) / seconds,
                seconds);
    return 0;
}

int main(int argc, char** argv)
{
    TimedApplication application(argc, argv);
    g_display = std::shared_ptr<Display>(platform::openDisplay());
    if (!g_display) {
        std::puts("bench_capture needs a display (set DISPLAY to an Xvfb)");
        return 0;
    }
    g_dir = std::make_unique<fakes::TempDir>();

    QLabel cover;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    cover.setPixmap(QPixmap::fromImage(detailedPicture(screen.size())));
    cover.setGeometry(screen);
    cover.setWindowFlags(Qt::FramelessWindowHint);
    cover.show();
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
    }
    // The same picture left on the screen for another program's run to capture.
    if (argc > 1 && std::strcmp(argv[1], "--cover-only") == 0) {
        std::puts("covering the screen until ended");
        std::fflush(stdout);
        return QApplication::exec();
    }
    std::printf("screen %dx%d\n", screen.width(), screen.height());
    if (argc > 2 && std::strcmp(argv[1], "--paced-floor") == 0) {
        const int seconds = std::max(std::atoi(argv[2]), 1);
        const int result = pacedFloor(seconds);
        g_dir.reset();
        return result;
    }

    g_pipeline = std::make_unique<Pipeline>();
    registerAll();
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSummary(screen.width(), screen.height());
    benchmark::Shutdown();
    g_pipeline.reset();
    g_dir.reset();
    return 0;
}
