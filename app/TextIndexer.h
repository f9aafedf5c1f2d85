#pragma once

#include "OffThread.h"

#include "engine/PictureDecoder.h"
#include "platform/TextIndexStore.h"
#include "platform/TextRecognizer.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace app {

// A picture for the index: its file, what the index calls it, and its pixels while they are
// still at hand (the frame it was made from, before encoding), else nothing and the file is
// decoded when its turn comes.
struct PictureToIndex
{
    std::filesystem::path file;
    // fingerprint 0: not known; one is taken of the decoded pixels.
    platform::IndexedPicture picture;
    std::optional<engine::DecodedPicture> frame;
};

// What the indexer tells the window, on the window's thread.
struct TextIndexState
{
    std::int64_t indexed = 0; // pictures in the index
    std::int64_t total = 0;   // indexed and waiting
    // "文字索引：已索引 N / 共 M" while pictures wait, empty once all are indexed.
    std::string text;
    // A failure, in words, each only the first time it happens; empty otherwise.
    std::string error;
};

// What the indexer did, for the benchmarks and the tests.
struct TextIndexCounters
{
    std::int64_t recognizedWhole = 0;
    std::int64_t recognizedInPart = 0;
    std::int64_t reused = 0; // a picture of equal content: its words copied, nothing read
    std::int64_t pixelsRead = 0;
};

// Reads the text of pictures into the index on one thread of its own at the lowest priority,
// never on the window's: a picture equal to one indexed before takes that one's words; one
// that changed in part against the picture indexed last is read only in the changed tiles,
// the other words carried over. Newer pictures go first; the pictures already on disk
// (indexExisting) only when no new one waits. At most `maxFrames` pictures wait with their
// pixels; older ones keep only their file and are decoded when their turn comes.
class TextIndexer
{
public:
    struct Services
    {
        // Made on the worker thread, the store when it starts, the recognizer when a picture
        // first has to be read.
        std::function<std::unique_ptr<platform::TextIndexStore>()> makeStore;
        std::function<std::unique_ptr<platform::TextRecognizer>()> makeRecognizer;
        // A picture file's pixels, whole; engine::decodePictureFile when not given.
        std::function<std::optional<engine::DecodedPicture>(const std::filesystem::path&)> decode;
        // The pictures on disk, newest first; picturesOnDisk(root) when not given.
        std::function<std::vector<PictureToIndex>(std::stop_token)> listExisting;
        // Run first on the worker thread; platform::makeThisThreadIdle when not given.
        std::function<void()> lowerPriority;
    };
    struct Options
    {
        std::size_t maxFrames = 3;
        int tileSize = 128;
        // Around each changed area, so that a word crossing a tile's edge is read whole.
        int margin = 32;
        // A picture changed over more than this share is read whole.
        double wholeAbove = 0.6;
        // Decoded pictures differ a little where nothing changed (JPEG): a channel must
        // differ by more than this for a tile of theirs to count as changed.
        int decodedTolerance = 24;
    };
    using Report = std::function<void(const TextIndexState&)>;

    TextIndexer(const OffThread& offThread,
                std::filesystem::path root,
                Services services,
                Report report,
                Options options);
    TextIndexer(const OffThread& offThread,
                std::filesystem::path root,
                Services services,
                Report report);
    // Stops: the picture being read is left for another time.
    ~TextIndexer();
    TextIndexer(const TextIndexer&) = delete;
    TextIndexer& operator=(const TextIndexer&) = delete;

    // A new picture; from any thread.
    void add(PictureToIndex picture);
    // Indexes the pictures on disk not yet in the index, newest first, after the new ones.
    void indexExisting();
    // Asks the worker to stop between two pictures or two areas of one, without waiting: a
    // close asks every background job first and then waits for them all.
    void requestStop();
    // Stops promptly and waits for the thread.
    void stop();
    // Waits until nothing waits to be indexed (tests, benchmarks).
    void waitIdle();
    TextIndexCounters counters() const;

private:
    struct Reference;
    void loop(std::stop_token stop);
    void fillBacklog(std::stop_token stop, platform::TextIndexStore& store);
    bool index(PictureToIndex& entry, std::stop_token stop, platform::TextIndexStore& store);
    std::vector<platform::RecognizedWord> read(const engine::FrameView& frame,
                                               bool decoded,
                                               std::stop_token stop,
                                               bool& stopped);
    platform::TextRecognizer* recognizer();
    void tell(platform::TextIndexStore& store, bool force);
    void fail(const std::string& error);
    std::size_t waiting() const;

    OffThread::Post m_post;
    std::filesystem::path m_root;
    Services m_services;
    Report m_report;
    Options m_options;

    // The worker's own.
    std::stop_token m_stopToken;
    std::unique_ptr<platform::TextRecognizer> m_recognizer;
    std::unique_ptr<std::stop_callback<std::function<void()>>> m_stopReading;
    bool m_recognizerFailed = false;
    std::unique_ptr<Reference> m_reference;
    std::set<std::string> m_errorsTold;
    std::int64_t m_indexed = 0;
    bool m_toldBehind = false;
    std::chrono::steady_clock::time_point m_lastTold;

    mutable std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::condition_variable_any m_idle;
    std::deque<PictureToIndex> m_pending; // oldest first
    std::deque<PictureToIndex> m_backlog; // newest first
    bool m_backlogAsked = false;
    bool m_busy = false;
    // The worker has ended (stopped, or the index or the recognizer failed): nothing more is
    // taken.
    bool m_closed = false;
    TextIndexCounters m_counters;
    std::jthread m_thread;
};

// The pictures in the day folders ("yyyy-MM-dd") of `root`, newest first, by their names;
// nothing is opened.
std::vector<PictureToIndex> picturesOnDisk(const std::filesystem::path& root, std::stop_token stop);

// "文字索引：已索引 N / 共 M".
std::string textIndexProgressText(std::int64_t indexed, std::int64_t total);

} // namespace app
