// The whole capture as the program does it (grab, pointer, watermark, JPEG at quality 90,
// atomic write) against its bare stages measured in the same run: one XShmGetImage, one plain
// libjpeg-turbo BGRX encode, one plain file write. Needs a display; a detailed picture (text,
// gradients, noise) covers the screen while it runs.
#include "app/MainLogic.h"
#include "engine/PictureEncoder.h"
#include "fakes/Fakes.h"
#include "fakes/TempDir.h"
#include "forms/ufrmMain.h"
#include "platform/AtomicFile.h"
#include "platform/qt/QtTextPainter.h"

#include <QApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QScreen>

#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <cstdio>
#include <fstream>
#include <memory>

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

// ---- bare stages -------------------------------------------------------------------------

void BM_BareShmGrab(benchmark::State& state)
{
    platform::X11ScreenGrabber grabber(g_display);
    engine::FrameView frame = grabber.grab().frame;
    for (auto _ : state) {
        frame = grabber.grab().frame;
        benchmark::DoNotOptimize(frame.data);
    }
    state.counters["width"] = frame.width;
}

// One plain libjpeg-turbo encode at quality 90 into a growing memory buffer.
void bareEncode(jpeg_compress_struct& cinfo,
                const engine::FrameView& frame,
                unsigned char*& buffer,
                unsigned long& size)
{
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(frame.width);
    cinfo.image_height = static_cast<JDIMENSION>(frame.height);
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = frame.row(static_cast<int>(cinfo.next_scanline));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
}

void BM_BareJpegEncode(benchmark::State& state)
{
    platform::X11ScreenGrabber grabber(g_display);
    const engine::FrameView frame = grabber.grab().frame;
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr error{};
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    for (auto _ : state) {
        bareEncode(cinfo, frame, buffer, size);
    }
    state.counters["bytes"] = static_cast<double>(size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
}

void BM_BareFileWrite(benchmark::State& state)
{
    // The same number of bytes the encoder makes of this screen.
    engine::PictureEncoder encoder;
    std::vector<std::uint8_t> bytes;
    platform::X11ScreenGrabber grabber(g_display);
    encoder.encodeJpeg(grabber.grab().frame, 90, bytes);
    const auto path = g_dir->path() / "bare.jpg";
    for (auto _ : state) {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
}

// The three bare stages back to back: the grab leaves the frame cold in the cache for the
// encoder, as in a real capture.
void BM_BareInSequence(benchmark::State& state)
{
    platform::X11ScreenGrabber grabber(g_display);
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr error{};
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const auto path = g_dir->path() / "bare-sequence.jpg";
    for (auto _ : state) {
        const engine::FrameView frame = grabber.grab().frame;
        bareEncode(cinfo, frame, buffer, size);
        std::FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(buffer, 1, size, file);
        std::fclose(file);
    }
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
}

// ---- the program's stages ----------------------------------------------------------------

struct Pipeline
{
    platform::X11ScreenGrabber grabber{ g_display };
    platform::X11CursorSource cursor{ g_display };
    platform::QtTextPainter painter;
    engine::PictureEncoder encoder;
    std::vector<std::uint8_t> encoded;
    engine::MarkFont font{ "宋体", 18, {}, 0x0000FF };
};

void BM_StageGrab(benchmark::State& state)
{
    Pipeline p;
    for (auto _ : state) {
        benchmark::DoNotOptimize(p.grabber.grab().frame.data);
    }
}

void BM_StagePointer(benchmark::State& state)
{
    Pipeline p;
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
    Pipeline p;
    const engine::FrameView frame = p.grabber.grab().frame;
    const std::string text = "Dravin 2026-12-13 09:30:00 好极了！";
    for (auto _ : state) {
        const platform::TextExtent extent = p.painter.measure(text, p.font);
        p.painter.draw(frame, text, p.font, 10, frame.height - extent.height - 10);
    }
}

void BM_StageEncode(benchmark::State& state)
{
    Pipeline p;
    const engine::FrameView frame = p.grabber.grab().frame;
    for (auto _ : state) {
        p.encoder.encodeJpeg(frame, 90, p.encoded);
    }
    state.counters["bytes"] = static_cast<double>(p.encoded.size());
}

void BM_StageAtomicWrite(benchmark::State& state)
{
    Pipeline p;
    p.encoder.encodeJpeg(p.grabber.grab().frame, 90, p.encoded);
    const auto path = g_dir->path() / "atomic.jpg";
    for (auto _ : state) {
        platform::writeFileAtomic(path, p.encoded);
    }
}

// The stages back to back, as the capture runs them, without the window logic.
void BM_StagesInSequence(benchmark::State& state)
{
    Pipeline p;
    engine::CursorImage image;
    const std::string text = "Dravin 2026-12-13 09:30:00 好极了！";
    const auto folder = g_dir->path() / "sequence";
    for (auto _ : state) {
        const engine::FrameView frame = p.grabber.grab().frame;
        if (p.cursor.current(image)) {
            engine::blendCursor(frame, image);
        }
        const platform::TextExtent extent = p.painter.measure(text, p.font);
        p.painter.draw(frame, text, p.font, 10, frame.height - extent.height - 10);
        platform::ensureFolder(folder.string());
        p.encoder.encodeJpeg(frame, 90, p.encoded);
        platform::writeFileAtomic(folder / "picture.jpg", p.encoded);
    }
}

// The real CaptureScreen of the window logic, real grabber, pointer and painter.
void BM_CaptureScreen(benchmark::State& state)
{
    Pipeline p;
    fakes::TempDir dir;
    fakes::Rig rig(dir.path());
    app::MainLogic logic(rig.view, rig.services(p.grabber, p.cursor, p.painter));
    logic.run([&] { logic.FormCreate(); });
    for (auto _ : state) {
        logic.takePicture(rig.clock.now());
    }
    if (!rig.view.errors.empty()) {
        state.SkipWithError(rig.view.errors.front().c_str());
    }
}

// One watermark rebuild as a key typed in the prefix edit causes it, on the real window.
void BM_PreviewRebuild(benchmark::State& state)
{
    Pipeline p;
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
             benchmark::RegisterBenchmark("bare/fwrite", BM_BareFileWrite),
             benchmark::RegisterBenchmark("bare in sequence", BM_BareInSequence),
             benchmark::RegisterBenchmark("stage/grab", BM_StageGrab),
             benchmark::RegisterBenchmark("stage/pointer", BM_StagePointer),
             benchmark::RegisterBenchmark("stage/watermark", BM_StageWatermark),
             benchmark::RegisterBenchmark("stage/encode", BM_StageEncode),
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
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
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
    std::printf("screen %dx%d\n", screen.width(), screen.height());

    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_dir.reset();
    return 0;
}
