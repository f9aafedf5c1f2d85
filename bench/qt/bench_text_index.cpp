// The text index's cost and quality, with the real recognizer (Tesseract, chi_sim+eng) on
// generated office screens (bench/qt/TextScreens.h) and an index kept in memory:
// - recognition quality: the share of the words on a fixed set of screens (Chinese and
//   English, 12 to 18 px, light and dark) that the recognized text holds, for the recognizer's
//   settings and for the alternatives they were chosen over;
// - the indexer's CPU per picture: a whole 1080p screen, one whose single window changed, an
//   unchanged one;
// - a replayed half hour of screens at the default interval (15 s), windows moving and their
//   text changing: the indexer's average share of one core.
// CPU is the process's (user + system), so the recognizer's own threads count. The worker
// runs at normal priority here: at the idle priority it would wait for every other program
// on a busy machine, which says nothing of its cost.
//   bench_text_index [--quick | --quality]   (--quality: only the settings compared)
#include "TextScreens.h"

#include "app/TextIndexer.h"
#include "engine/FrameFingerprint.h"
#include "engine/TextTiles.h"
#include "fakes/Fakes.h"
#include "platform/tesseract/TesseractRecognizer.h"

#include <QGuiApplication>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace {

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The index as a map; enough for the indexer to reuse words by fingerprint.
class MemoryStore : public platform::TextIndexStore
{
public:
    bool ready() const override { return true; }
    std::string error() const override { return {}; }
    bool contains(const std::string& path) override { return m_byPath.count(path) != 0; }
    bool put(const platform::IndexedPicture& picture,
             const std::vector<platform::RecognizedWord>& words) override
    {
        m_byPath[picture.relativePath] = words;
        m_byFingerprint[picture.fingerprint] = words;
        return true;
    }
    std::optional<std::vector<platform::RecognizedWord>> wordsOf(std::uint64_t fingerprint) override
    {
        auto it = m_byFingerprint.find(fingerprint);
        return it == m_byFingerprint.end() ? std::nullopt : std::optional(it->second);
    }
    std::optional<std::vector<platform::RecognizedWord>> wordsOf(const std::string& path) override
    {
        auto it = m_byPath.find(path);
        return it == m_byPath.end() ? std::nullopt : std::optional(it->second);
    }
    void remove(const std::vector<std::string>&) override {}
    void forgetMissing(const std::vector<std::string>&) override {}
    std::int64_t pictureCount() override { return static_cast<std::int64_t>(m_byPath.size()); }
    std::vector<platform::SearchHit> search(const std::string&, int) override { return {}; }

private:
    std::map<std::string, std::vector<platform::RecognizedWord>> m_byPath;
    std::map<std::uint64_t, std::vector<platform::RecognizedWord>> m_byFingerprint;
};

// The words found: each expected word counts once it occurs in the picture's recognized text,
// the words of a line run together (Chinese has no spaces to split at).
struct Found
{
    int found = 0;
    int total = 0;
    double share() const { return total ? static_cast<double>(found) / total : 0; }
};

Found score(const std::vector<platform::RecognizedWord>& recognized,
            const std::vector<std::string>& expected)
{
    std::string text;
    for (const auto& w : recognized)
        text += w.text;
    Found result;
    for (const std::string& word : expected) {
        ++result.total;
        if (text.find(word) != std::string::npos)
            ++result.found;
    }
    return result;
}

struct QualityScreen
{
    int pixelSize;
    bool dark;
    bench::DrawnScreen screen;
    bool sentences = false;
};

std::vector<QualityScreen> qualitySet()
{
    std::vector<QualityScreen> set;
    unsigned seed = 100;
    for (int size : { 12, 14, 16, 18 }) {
        for (bool dark : { false, true }) {
            std::vector<bench::TextWindow> windows = {
                { 20, 20, 620, 330, size, dark, ++seed },
                { 660, 20, 600, 330, size, dark, ++seed },
            };
            set.push_back({ size, dark, bench::drawScreen(1280, 370, windows) });
        }
    }
    // Letters and forms: Chinese sentences with words and numbers inside.
    for (int size : { 14, 18 }) {
        for (bool dark : { false, true }) {
            std::vector<bench::TextWindow> windows = {
                { 20, 20, 620, 330, size, dark, ++seed, true },
                { 660, 20, 600, 330, size, dark, ++seed, true },
            };
            set.push_back({ size, dark, bench::drawScreen(1280, 370, windows), true });
        }
    }
    return set;
}

void quality(bool quick)
{
    std::vector<QualityScreen> set = qualitySet();
    struct Variant
    {
        const char* name;
        platform::TesseractRecognizer::Options options;
    };
    std::vector<Variant> variants = { { "chosen (x2, dark turned over, sparse text)", {} } };
    if (!quick) {
        platform::TesseractRecognizer::Options unscaled;
        unscaled.scale = 1;
        platform::TesseractRecognizer::Options automatic;
        automatic.pageSegMode = 3;
        platform::TesseractRecognizer::Options libraryInvert;
        libraryInvert.invertDark = false;
        variants.push_back({ "not enlarged (x1)", unscaled });
        variants.push_back({ "automatic page layout (mode 3)", automatic });
        variants.push_back({ "dark left to the library", libraryInvert });
        platform::TesseractRecognizer::Options automaticUnscaled = automatic;
        automaticUnscaled.scale = 1;
        variants.push_back({ "automatic page layout, not enlarged", automaticUnscaled });
    }
    std::printf("Text recognition quality (share of words found; CPU s for the set):\n");
    for (const Variant& variant : variants) {
        platform::TesseractRecognizer recognizer({}, variant.options);
        if (!recognizer.available()) {
            std::printf("  recognizer unavailable: %s\n", recognizer.error().c_str());
            return;
        }
        Found all;
        std::map<std::string, Found> parts;
        const double start = cpuSeconds();
        for (QualityScreen& q : set) {
            const engine::FrameView view = q.screen.view();
            const Found f = score(recognizer.recognize(view, { 0, 0, view.width, view.height }),
                                  q.screen.words);
            all.found += f.found;
            all.total += f.total;
            const std::string part = std::to_string(q.pixelSize) + " px " +
                                     (q.dark ? "dark" : "light") +
                                     (q.sentences ? ", sentences" : "");
            parts[part].found += f.found;
            parts[part].total += f.total;
        }
        const double cpu = cpuSeconds() - start;
        std::printf("  %-44s  %6.3f   (%d of %d words, %.1f s CPU)\n",
                    variant.name,
                    all.share(),
                    all.found,
                    all.total,
                    cpu);
        {
            for (const auto& [part, f] : parts)
                std::printf("    %-42s  %6.3f\n", part.c_str(), f.share());
        }
    }
}

// A desktop of four windows of mixed themes and sizes, as the replay moves and changes them.
std::vector<bench::TextWindow> desktop()
{
    return {
        { 40, 40, 900, 600, 14, false, 1 },
        { 980, 60, 880, 480, 13, true, 2 },
        { 120, 680, 760, 360, 15, false, 3 },
        { 1000, 580, 860, 440, 14, false, 4 },
    };
}

struct Run
{
    fakes::QueueDispatcher dispatcher;
    app::OffThread offThread{ dispatcher };
    std::unique_ptr<app::TextIndexer> indexer;
    int next = 0;

    explicit Run(int tileSize)
    {
        app::TextIndexer::Services services;
        services.makeStore = [] { return std::make_unique<MemoryStore>(); };
        services.makeRecognizer = [] { return std::make_unique<platform::TesseractRecognizer>(); };
        services.lowerPriority = [] {};
        services.listExisting = [](std::stop_token) { return std::vector<app::PictureToIndex>(); };
        app::TextIndexer::Options options;
        options.tileSize = tileSize;
        indexer = std::make_unique<app::TextIndexer>(
            offThread, "/bench", services, [](const app::TextIndexState&) {}, options);
    }
    // The CPU seconds indexing the screen took.
    double index(bench::DrawnScreen& screen)
    {
        app::PictureToIndex picture;
        picture.picture.relativePath = "2026-12-14/" + std::to_string(++next) + ".jpg";
        picture.picture.day = "2026-12-14";
        const engine::FrameView view = screen.view();
        picture.picture.fingerprint = engine::frameFingerprint(view);
        engine::DecodedPicture frame;
        frame.width = frame.sourceWidth = view.width;
        frame.height = frame.sourceHeight = view.height;
        frame.pixels.resize(static_cast<std::size_t>(view.width * view.height * 4));
        for (int y = 0; y < view.height; ++y)
            std::memcpy(frame.pixels.data() + static_cast<std::size_t>(y * view.width * 4),
                        view.row(y),
                        static_cast<std::size_t>(view.width * 4));
        picture.frame = std::move(frame);
        const double start = cpuSeconds();
        indexer->add(std::move(picture));
        indexer->waitIdle();
        return cpuSeconds() - start;
    }
};

void perPicture()
{
    std::printf("Indexer CPU per 1080p picture (s):\n");
    Run run(engine::DefaultTextTileSize);
    std::vector<bench::TextWindow> windows = desktop();
    bench::DrawnScreen first = bench::drawScreen(1920, 1080, windows);
    std::printf("  %-44s  %8.3f\n", "whole picture", run.index(first));
    windows[3].seed = 40; // the front window's text changes
    bench::DrawnScreen changed = bench::drawScreen(1920, 1080, windows);
    std::printf("  %-44s  %8.3f\n", "one window changed", run.index(changed));
    bench::DrawnScreen same = bench::drawScreen(1920, 1080, windows);
    std::printf("  %-44s  %8.3f\n", "unchanged", run.index(same));
    const auto counters = run.indexer->counters();
    std::printf("  (read whole %lld, in part %lld, reused %lld)\n",
                static_cast<long long>(counters.recognizedWhole),
                static_cast<long long>(counters.recognizedInPart),
                static_cast<long long>(counters.reused));
}

// Half an hour at 15 s: each step, with set odds, nothing changes, a window's text changes
// (typing, scrolling), a window moves, or another window comes to the front.
void replay(int tileSize, int steps)
{
    Run run(tileSize);
    std::vector<bench::TextWindow> windows = desktop();
    std::mt19937 random(7);
    double cpu = 0;
    for (int step = 0; step < steps; ++step) {
        const auto roll = random() % 100;
        const std::size_t which = random() % windows.size();
        if (roll < 45) {
            // unchanged
        } else if (roll < 80) {
            windows[which].seed = static_cast<unsigned>(random());
        } else if (roll < 92) {
            windows[which].x =
                std::clamp(windows[which].x + static_cast<int>(random() % 201) - 100, 0, 1000);
            windows[which].y =
                std::clamp(windows[which].y + static_cast<int>(random() % 201) - 100, 0, 600);
        } else {
            std::rotate(windows.begin() + static_cast<std::ptrdiff_t>(which),
                        windows.begin() + static_cast<std::ptrdiff_t>(which) + 1,
                        windows.end());
        }
        bench::DrawnScreen screen = bench::drawScreen(1920, 1080, windows);
        cpu += run.index(screen);
    }
    const auto counters = run.indexer->counters();
    std::printf("  tiles of %-3d: %d pictures, %.1f s CPU, share of one core at 15 s  %8.4f"
                "   (read whole %lld, in part %lld, reused %lld; %.1f Mpx read)\n",
                tileSize,
                steps,
                cpu,
                cpu / (steps * 15.0),
                static_cast<long long>(counters.recognizedWhole),
                static_cast<long long>(counters.recognizedInPart),
                static_cast<long long>(counters.reused),
                static_cast<double>(counters.pixelsRead) / 1e6);
}

} // namespace

int main(int argc, char** argv)
{
    // Each figure as soon as it is known: a run cut short still leaves what it measured.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const bool onlyQuality = argc > 1 && std::strcmp(argv[1], "--quality") == 0;
    quality(quick);
    if (onlyQuality)
        return 0;
    perPicture();
    std::printf("Replay of generated screens at the default interval:\n");
    const int steps = quick ? 20 : 120;
    replay(engine::DefaultTextTileSize, steps);
    if (!quick)
        replay(256, steps);
    return 0;
}
