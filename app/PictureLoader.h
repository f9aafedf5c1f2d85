#pragma once

#include "BrowseView.h"
#include "OffThread.h"

#include "engine/PictureDecoder.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace app {

// Decodes pictures for the browsing window on a thread of its own, the newest request first:
// asking again drops whatever was asked before and has not started. What is decoded is kept in
// a cache bounded by bytes, on the window's thread, so scrubbing back and forth decodes a
// picture once.
class PictureLoader
{
public:
    using Picture = std::shared_ptr<const engine::DecodedPicture>;
    struct Request
    {
        std::filesystem::path file;
        PixelBox box;
    };
    // On the window's thread; `picture` is null when the file cannot be read as a picture.
    using Done = std::function<void(const Request& request, const Picture& picture)>;

    // Decodes a file to fit a box (engine::decodePictureFile); tests give their own.
    using Decode =
        std::function<std::optional<engine::DecodedPicture>(const std::filesystem::path& file,
                                                            PixelBox box)>;

    explicit PictureLoader(const OffThread& offThread,
                           std::size_t cacheBytes = DefaultCacheBytes,
                           Decode decode = {});
    ~PictureLoader();
    PictureLoader(const PictureLoader&) = delete;
    PictureLoader& operator=(const PictureLoader&) = delete;

    // The decoded picture when it is in the cache.
    Picture cached(const Request& request) const;
    // The file was tried and could not be read.
    bool unreadable(const std::filesystem::path& file) const;
    // Replaces the requests not yet started; the ones already in the cache are answered from
    // it at once, the others decoded in the order given.
    void load(std::vector<Request> requests, Done done);
    // Drops the requests not yet started and the whole cache (the window was closed).
    void clear();
    // Forgets what is known of a file (deleted, rewritten).
    void forget(const std::filesystem::path& file);
    // Waits until the decoding asked so far has ended (tests).
    void waitIdle();

    std::size_t cachedBytes() const { return m_bytes; }

    static constexpr std::size_t DefaultCacheBytes = std::size_t{ 96 } << 20;

private:
    struct Entry
    {
        Request request;
        Picture picture;
    };
    void loop(std::stop_token stop);
    void keep(const Request& request, const Picture& picture);

    const OffThread& m_offThread;
    std::size_t m_cacheBytes;
    Decode m_decode;
    // The cache, most recently used first; the window's thread only.
    std::list<Entry> m_cache;
    std::vector<std::filesystem::path> m_unreadable;
    std::size_t m_bytes = 0;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);

    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::condition_variable m_idle;
    std::deque<std::pair<Request, Done>> m_pending;
    bool m_busy = false;
    std::jthread m_thread;
};

} // namespace app
