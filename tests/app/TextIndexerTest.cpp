#include "app/TextIndexer.h"

#include "engine/Utf8Path.h"
#include "fakes/Fakes.h"
#include "fakes/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

using platform::RecognizedRect;
using platform::RecognizedWord;

namespace {

constexpr int Width = 512;
constexpr int Height = 256; // tiles of 128: four by two

// The words a test puts on screen, each a block of one colour that names it: blue channel
// = 30 × its number in Words (far apart, beyond the tolerance for decoded pictures), green
// and red 0, on white.
const std::vector<std::string> Words = { "", "alpha", "beta", "gamma", "delta", "发票", "4711" };

struct Block
{
    int word;
    int x, y, width, height;
};

engine::DecodedPicture screen(const std::vector<Block>& blocks)
{
    engine::DecodedPicture picture;
    picture.width = picture.sourceWidth = Width;
    picture.height = picture.sourceHeight = Height;
    picture.pixels.assign(static_cast<std::size_t>(Width * Height * 4), 255);
    for (const Block& b : blocks) {
        for (int y = b.y; y < b.y + b.height; ++y) {
            for (int x = b.x; x < b.x + b.width; ++x) {
                std::uint8_t* p =
                    picture.pixels.data() + static_cast<std::size_t>((y * Width + x) * 4);
                p[0] = static_cast<std::uint8_t>(b.word * 30);
                p[1] = 0;
                p[2] = 0;
            }
        }
    }
    return picture;
}

// Reads the blocks inside the area, as a real recognizer would: a block cut by the area's
// edge is read as far as it shows. Counts its calls and keeps their areas.
class FakeRecognizer : public platform::TextRecognizer
{
public:
    struct Shared
    {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<RecognizedRect> areas;
        bool available = true;
        // While closed, the first call waits (the worker is busy, pictures pile up).
        bool gateClosed = false;
        bool waiting = false;
        std::function<void()> onRead;
        // A reading that lasts until the recognizer is told to stop (a whole screen).
        bool holdUntilStopped = false;
        bool stopped = false;

        int calls()
        {
            std::lock_guard lock(mutex);
            return static_cast<int>(areas.size());
        }
        void closeGate()
        {
            std::lock_guard lock(mutex);
            gateClosed = true;
        }
        void waitUntilBlocked()
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [this] { return waiting; });
        }
        void openGate()
        {
            std::lock_guard lock(mutex);
            gateClosed = false;
            changed.notify_all();
        }
    };

    explicit FakeRecognizer(Shared& shared)
        : m_shared(shared)
    {}
    bool available() const override { return m_shared.available; }
    std::string error() const override
    {
        return m_shared.available ? "" : "缺少文字识别的语言数据";
    }
    void stop() override
    {
        std::lock_guard lock(m_shared.mutex);
        m_shared.stopped = true;
        m_shared.changed.notify_all();
    }
    std::vector<RecognizedWord> recognize(const engine::FrameView& frame,
                                          const RecognizedRect& area) override
    {
        {
            std::unique_lock lock(m_shared.mutex);
            m_shared.areas.push_back(area);
            m_shared.waiting = true;
            m_shared.changed.notify_all();
            m_shared.changed.wait(lock, [this] { return !m_shared.gateClosed; });
            if (m_shared.holdUntilStopped) {
                m_shared.changed.wait_for(
                    lock, std::chrono::seconds(20), [this] { return m_shared.stopped; });
            }
            m_shared.waiting = false;
        }
        if (m_shared.onRead)
            m_shared.onRead();
        std::map<int, RecognizedWord> found;
        for (int y = area.y; y < area.y + area.height; ++y) {
            for (int x = area.x; x < area.x + area.width; ++x) {
                const std::uint8_t* p = frame.row(y) + static_cast<std::size_t>(x * 4);
                if (p[1] != 0 || p[2] != 0)
                    continue;
                auto [it, fresh] = found.try_emplace(p[0] / 30);
                RecognizedWord& w = it->second;
                if (fresh) {
                    w = { Words.at(p[0] / 30u), x, y, 1, 1, 0, 90 };
                    continue;
                }
                const int right = std::max(w.x + w.width, x + 1);
                const int bottom = std::max(w.y + w.height, y + 1);
                w.x = std::min(w.x, x);
                w.y = std::min(w.y, y);
                w.width = right - w.x;
                w.height = bottom - w.y;
            }
        }
        std::vector<RecognizedWord> words;
        for (auto& [id, word] : found)
            words.push_back(word);
        return words;
    }

private:
    Shared& m_shared;
};

// The index as a map, and the order pictures were stored in.
class FakeStore : public platform::TextIndexStore
{
public:
    struct Shared
    {
        std::mutex mutex;
        std::map<std::string, std::vector<RecognizedWord>> byPath;
        std::map<std::uint64_t, std::vector<RecognizedWord>> byFingerprint;
        std::vector<std::string> order;
        bool ready = true;
        bool writable = true;

        std::vector<std::string> storedOrder()
        {
            std::lock_guard lock(mutex);
            return order;
        }
        std::vector<std::string> wordsOf(const std::string& path)
        {
            std::lock_guard lock(mutex);
            std::vector<std::string> texts;
            for (const RecognizedWord& w : byPath[path])
                texts.push_back(w.text);
            std::sort(texts.begin(), texts.end());
            return texts;
        }
    };
    explicit FakeStore(Shared& shared)
        : m_shared(shared)
    {}
    bool ready() const override { return m_shared.ready; }
    std::string error() const override
    {
        return m_shared.ready ? "文字索引无法写入" : "文字索引无法打开";
    }
    bool contains(const std::string& path) override
    {
        std::lock_guard lock(m_shared.mutex);
        return m_shared.byPath.count(path) != 0;
    }
    bool put(const platform::IndexedPicture& picture,
             const std::vector<RecognizedWord>& words) override
    {
        std::lock_guard lock(m_shared.mutex);
        if (!m_shared.writable)
            return false;
        m_shared.byPath[picture.relativePath] = words;
        m_shared.byFingerprint[picture.fingerprint] = words;
        m_shared.order.push_back(picture.relativePath);
        return true;
    }
    std::optional<std::vector<RecognizedWord>> wordsOf(std::uint64_t fingerprint) override
    {
        std::lock_guard lock(m_shared.mutex);
        auto it = m_shared.byFingerprint.find(fingerprint);
        if (it == m_shared.byFingerprint.end())
            return std::nullopt;
        return it->second;
    }
    std::optional<std::vector<RecognizedWord>> wordsOf(const std::string& path) override
    {
        std::lock_guard lock(m_shared.mutex);
        auto it = m_shared.byPath.find(path);
        if (it == m_shared.byPath.end())
            return std::nullopt;
        return it->second;
    }
    void remove(const std::vector<std::string>&) override {}
    void forgetMissing(const std::vector<std::string>&) override {}
    std::int64_t pictureCount() override
    {
        std::lock_guard lock(m_shared.mutex);
        return static_cast<std::int64_t>(m_shared.byPath.size());
    }
    std::vector<platform::SearchHit> search(const std::string&, int) override { return {}; }

private:
    Shared& m_shared;
};

struct Rig
{
    fakes::QueueDispatcher dispatcher;
    app::OffThread offThread{ dispatcher };
    FakeRecognizer::Shared recognizer;
    FakeStore::Shared store;
    std::mutex mutex;
    std::vector<std::string> decoded;
    std::map<std::string, engine::DecodedPicture> files;
    std::vector<app::PictureToIndex> onDisk;
    std::vector<app::TextIndexState> told;

    app::TextIndexer::Services services()
    {
        app::TextIndexer::Services s;
        s.makeStore = [this] { return std::make_unique<FakeStore>(store); };
        s.makeRecognizer = [this] { return std::make_unique<FakeRecognizer>(recognizer); };
        s.decode =
            [this](const std::filesystem::path& file) -> std::optional<engine::DecodedPicture> {
            std::lock_guard lock(mutex);
            decoded.push_back(file.string());
            auto it = files.find(file.string());
            if (it == files.end())
                return std::nullopt;
            return it->second;
        };
        s.listExisting = [this](std::stop_token) { return onDisk; };
        s.lowerPriority = [] {};
        return s;
    }
    std::unique_ptr<app::TextIndexer> make(app::TextIndexer::Options options = {})
    {
        return std::make_unique<app::TextIndexer>(
            offThread,
            "/root",
            services(),
            [this](const app::TextIndexState& s) { told.push_back(s); },
            options);
    }
    std::vector<std::string> decodedFiles()
    {
        std::lock_guard lock(mutex);
        return decoded;
    }
    std::vector<std::string> errors()
    {
        dispatcher.runPending();
        std::vector<std::string> out;
        for (const auto& s : told)
            if (!s.error.empty())
                out.push_back(s.error);
        return out;
    }
};

app::PictureToIndex picture(const std::string& name,
                            std::uint64_t fingerprint,
                            std::optional<engine::DecodedPicture> frame)
{
    app::PictureToIndex p;
    p.file = "/root/2026-12-14/" + name + ".jpg";
    p.picture.relativePath = "2026-12-14/" + name + ".jpg";
    p.picture.day = "2026-12-14";
    p.picture.fingerprint = fingerprint;
    p.frame = std::move(frame);
    return p;
}

const std::vector<Block> Desktop = {
    { 1, 10, 10, 60, 12 },   // alpha, tile (0, 0)
    { 2, 300, 40, 50, 12 },  // beta, tile (2, 0)
    { 6, 150, 150, 40, 12 }, // 4711, tile (1, 1)
};

} // namespace

TEST(TextIndexerTest, APictureEqualToAnIndexedOneIsNotReadAgain)
{
    Rig rig;
    auto indexer = rig.make();
    indexer->add(picture("a", 7, screen(Desktop)));
    indexer->waitIdle();
    indexer->add(picture("b", 7, screen(Desktop)));
    indexer->waitIdle();
    EXPECT_EQ(rig.recognizer.calls(), 1);
    EXPECT_EQ(rig.store.wordsOf("2026-12-14/b.jpg"),
              (std::vector<std::string>{ "4711", "alpha", "beta" }));
    EXPECT_EQ(indexer->counters().reused, 1);
}

TEST(TextIndexerTest, AChangeInOneTileIsReadThereAloneAndTheOtherWordsAreKept)
{
    Rig rig;
    auto indexer = rig.make({ .maxFrames = 3, .tileSize = 128, .margin = 8 });
    indexer->add(picture("a", 1, screen(Desktop)));
    indexer->waitIdle();
    ASSERT_EQ(rig.recognizer.calls(), 1);

    // "beta" becomes "gamma", at the same place and a little wider, within its tile.
    std::vector<Block> changed = Desktop;
    changed[1] = { 3, 300, 40, 70, 12 };
    indexer->add(picture("b", 2, screen(changed)));
    indexer->waitIdle();
    ASSERT_EQ(rig.recognizer.calls(), 2);
    EXPECT_EQ(rig.recognizer.areas[1].x, 256 - 8);
    EXPECT_EQ(rig.recognizer.areas[1].y, 0);
    EXPECT_EQ(rig.recognizer.areas[1].width, 128 + 16);
    EXPECT_EQ(rig.recognizer.areas[1].height, 128 + 8);
    EXPECT_EQ(rig.store.wordsOf("2026-12-14/b.jpg"),
              (std::vector<std::string>{ "4711", "alpha", "gamma" }));

    // A word moved across a tile's edge: the area read takes in the whole old word and the
    // margin, so the word is read whole and not twice.
    std::vector<Block> moved = changed;
    moved[0] = { 1, 100, 10, 60, 12 }; // alpha, now over tiles (0, 0) and (1, 0)
    indexer->add(picture("c", 3, screen(moved)));
    indexer->waitIdle();
    EXPECT_EQ(rig.store.wordsOf("2026-12-14/c.jpg"),
              (std::vector<std::string>{ "4711", "alpha", "gamma" }));
    const std::lock_guard lock(rig.store.mutex);
    for (const RecognizedWord& w : rig.store.byPath["2026-12-14/c.jpg"]) {
        if (w.text == "alpha") {
            EXPECT_EQ(w.width, 60) << "read whole";
        }
    }
}

TEST(TextIndexerTest, WhenBehindTheNewestGoFirstAndThePicturesOnDiskLast)
{
    Rig rig;
    rig.files["/root/2026-12-13/old2.jpg"] = screen({ { 4, 0, 0, 10, 10 } });
    rig.files["/root/2026-12-13/old1.jpg"] = screen({ { 5, 0, 0, 10, 10 } });
    rig.files["/root/2026-12-14/p1.jpg"] = screen({});
    for (const char* name : { "old2", "old1", "p1" }) {
        app::PictureToIndex p;
        p.file = std::string("/root/2026-12-13/") + name + ".jpg";
        p.picture.relativePath = std::string("2026-12-13/") + name + ".jpg";
        if (std::string(name) == "p1") {
            // Already indexed by the time the list is read: left out.
            p.file = "/root/2026-12-14/p1.jpg";
            p.picture.relativePath = "2026-12-14/p1.jpg";
        }
        rig.onDisk.push_back(p);
    }
    rig.recognizer.closeGate();
    auto indexer = rig.make();
    indexer->add(picture("p1", 1, screen({ { 1, 0, 0, 10, 10 } })));
    rig.recognizer.waitUntilBlocked();
    indexer->indexExisting();
    indexer->add(picture("p2", 2, screen({ { 2, 0, 0, 10, 10 } })));
    indexer->add(picture("p3", 3, screen({ { 3, 0, 0, 10, 10 } })));
    rig.recognizer.openGate();
    indexer->waitIdle();
    EXPECT_EQ(rig.store.storedOrder(),
              (std::vector<std::string>{ "2026-12-14/p1.jpg",
                                         "2026-12-14/p3.jpg",
                                         "2026-12-14/p2.jpg",
                                         "2026-12-13/old2.jpg",
                                         "2026-12-13/old1.jpg" }));
    EXPECT_EQ(rig.store.wordsOf("2026-12-13/old1.jpg"), (std::vector<std::string>{ "发票" }));

    // Progress while behind, and the end once all are in.
    rig.dispatcher.runPending();
    ASSERT_FALSE(rig.told.empty());
    EXPECT_EQ(rig.told.back().text, "");
    EXPECT_EQ(rig.told.back().indexed, 5);
    const bool toldBehind = std::any_of(rig.told.begin(), rig.told.end(), [](const auto& s) {
        return s.text.rfind("文字索引：已索引 ", 0) == 0 && s.total == 5;
    });
    EXPECT_TRUE(toldBehind);
}

TEST(TextIndexerTest, OnlyAFewWaitingPicturesKeepTheirPixels)
{
    Rig rig;
    rig.recognizer.closeGate();
    auto indexer = rig.make({ .maxFrames = 2 });
    indexer->add(picture("busy", 1, screen({ { 1, 0, 0, 10, 10 } })));
    rig.recognizer.waitUntilBlocked();
    for (int i = 0; i < 6; ++i) {
        const std::string name = "w" + std::to_string(i);
        rig.files["/root/2026-12-14/" + name + ".jpg"] = screen({ { 2 + i % 4, 0, 0, 10, 10 } });
        indexer->add(picture(
            name, 10 + static_cast<std::uint64_t>(i), screen({ { 2 + i % 4, 0, 0, 10, 10 } })));
    }
    rig.recognizer.openGate();
    indexer->waitIdle();
    // The two newest were read from memory, the four before them from their files.
    std::vector<std::string> decoded = rig.decodedFiles();
    std::sort(decoded.begin(), decoded.end());
    EXPECT_EQ(decoded,
              (std::vector<std::string>{ "/root/2026-12-14/w0.jpg",
                                         "/root/2026-12-14/w1.jpg",
                                         "/root/2026-12-14/w2.jpg",
                                         "/root/2026-12-14/w3.jpg" }));
    EXPECT_EQ(rig.store.storedOrder().size(), 7U);
}

TEST(TextIndexerTest, AFailureIsToldOnce)
{
    {
        Rig rig;
        rig.recognizer.available = false;
        auto indexer = rig.make();
        for (int i = 0; i < 3; ++i)
            indexer->add(
                picture("p" + std::to_string(i), 1 + static_cast<std::uint64_t>(i), screen({})));
        indexer->waitIdle();
        EXPECT_EQ(rig.errors(), (std::vector<std::string>{ "缺少文字识别的语言数据" }));
        EXPECT_EQ(rig.recognizer.calls(), 0);
    }
    {
        Rig rig;
        rig.store.writable = false;
        auto indexer = rig.make();
        for (int i = 0; i < 3; ++i) {
            indexer->add(picture("p" + std::to_string(i),
                                 1 + static_cast<std::uint64_t>(i),
                                 screen({ { 1 + i, 0, 0, 10, 10 } })));
            indexer->waitIdle();
        }
        EXPECT_EQ(rig.errors(), (std::vector<std::string>{ "文字索引无法写入" }));
    }
    {
        Rig rig;
        rig.store.ready = false;
        auto indexer = rig.make();
        indexer->add(picture("p", 1, screen({})));
        indexer->waitIdle();
        EXPECT_EQ(rig.errors(), (std::vector<std::string>{ "文字索引无法打开" }));
    }
}

TEST(TextIndexerTest, AStopLeavesThePictureBeingReadBetweenTwoAreas)
{
    Rig rig;
    auto indexer = rig.make({ .maxFrames = 3, .tileSize = 128, .margin = 0 });
    indexer->add(picture("a", 1, screen(Desktop)));
    indexer->waitIdle();
    // Two words change, in tiles far apart: two areas to read.
    std::vector<Block> changed = Desktop;
    changed[0] = { 3, 10, 10, 60, 12 };
    changed[1] = { 4, 400, 40, 50, 12 };
    rig.recognizer.onRead = [&] { indexer->requestStop(); };
    indexer->add(picture("b", 2, screen(changed)));
    indexer->waitIdle();
    indexer->stop();
    EXPECT_EQ(rig.recognizer.calls(), 2) << "the whole first picture, then one area";
    EXPECT_EQ(rig.store.storedOrder(), (std::vector<std::string>{ "2026-12-14/a.jpg" }));
}

TEST(TextIndexerTest, AStopCutsAReadingOfAWholeScreenShort)
{
    Rig rig;
    rig.recognizer.holdUntilStopped = true;
    auto indexer = rig.make();
    indexer->add(picture("a", 1, screen(Desktop)));
    rig.recognizer.waitUntilBlocked();
    indexer->stop();
    const std::lock_guard lock(rig.recognizer.mutex);
    EXPECT_TRUE(rig.recognizer.stopped);
    EXPECT_TRUE(rig.store.storedOrder().empty());
}

TEST(TextIndexerTest, ThePicturesOnDiskAreListedNewestFirst)
{
    fakes::TempDir root;
    const char* files[] = {
        "2026-12-13/23：59：59.jpg", "2026-12-14/09：00：00.jpg", "2026-12-14/09：00：00 (2).jpg",
        "2026-12-14/10：30：00.png", "2026-12-14/notes.txt",      "2026-12-14/25：00：00.jpg",
        "photos/10：00：00.jpg",
    };
    for (const char* file : files) {
        const std::filesystem::path path = root.path() / engine::utf8Path(file);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << "x";
    }
    std::vector<std::string> listed;
    for (const app::PictureToIndex& p : app::picturesOnDisk(root.path(), {})) {
        listed.push_back(p.picture.relativePath + " " + p.picture.day + " " +
                         std::to_string(p.picture.secondOfDay));
        EXPECT_EQ(p.file, root.path() / engine::utf8Path(p.picture.relativePath));
    }
    EXPECT_EQ(listed,
              (std::vector<std::string>{ "2026-12-14/10：30：00.png 2026-12-14 37800",
                                         "2026-12-14/09：00：00 (2).jpg 2026-12-14 32400",
                                         "2026-12-14/09：00：00.jpg 2026-12-14 32400",
                                         "2026-12-13/23：59：59.jpg 2026-12-13 86399" }));
}
