#include "PictureLoader.h"

#include <algorithm>
#include <utility>

namespace app {
namespace {

bool sameRequest(const PictureLoader::Request& a, const PictureLoader::Request& b)
{
    return a.file == b.file && a.box.width == b.box.width && a.box.height == b.box.height;
}

std::size_t bytesOf(const PictureLoader::Picture& picture)
{
    return picture ? picture->pixels.size() + sizeof(engine::DecodedPicture) : 0;
}

} // namespace

PictureLoader::PictureLoader(const OffThread& offThread, std::size_t cacheBytes, Decode decode)
    : m_offThread(offThread)
    , m_cacheBytes(cacheBytes)
    , m_decode(std::move(decode))
{
    if (!m_decode) {
        m_decode = [](const std::filesystem::path& file, PixelBox box) {
            return engine::decodePictureFile(file, box.width, box.height);
        };
    }
    m_thread = std::jthread([this](std::stop_token stop) { loop(std::move(stop)); });
}

PictureLoader::~PictureLoader()
{
    {
        const std::lock_guard lock(m_mutex);
        m_pending.clear();
    }
    m_thread.request_stop();
    m_wake.notify_all();
    m_thread = {};
}

PictureLoader::Picture PictureLoader::cached(const Request& request) const
{
    const auto found = std::find_if(m_cache.begin(), m_cache.end(), [&](const Entry& entry) {
        return sameRequest(entry.request, request);
    });
    return found != m_cache.end() ? found->picture : nullptr;
}

bool PictureLoader::unreadable(const std::filesystem::path& file) const
{
    return std::find(m_unreadable.begin(), m_unreadable.end(), file) != m_unreadable.end();
}

void PictureLoader::load(std::vector<Request> requests, Done done)
{
    std::vector<std::pair<Request, Done>> fresh;
    std::vector<Request> answered;
    for (Request& request : requests) {
        if (request.box.width <= 0 || request.box.height <= 0) {
            continue;
        }
        if (unreadable(request.file)) {
            answered.push_back(std::move(request));
            continue;
        }
        if (const auto found =
                std::find_if(m_cache.begin(),
                             m_cache.end(),
                             [&](const Entry& e) { return sameRequest(e.request, request); });
            found != m_cache.end()) {
            // Used again: to the front, last to go.
            m_cache.splice(m_cache.begin(), m_cache, found);
            answered.push_back(std::move(request));
            continue;
        }
        fresh.emplace_back(std::move(request), done);
    }
    {
        const std::lock_guard lock(m_mutex);
        m_pending.clear();
        for (auto& job : fresh) {
            m_pending.push_back(std::move(job));
        }
    }
    m_wake.notify_all();
    for (const Request& request : answered) {
        done(request, unreadable(request.file) ? nullptr : cached(request));
    }
}

void PictureLoader::clear()
{
    {
        const std::lock_guard lock(m_mutex);
        m_pending.clear();
    }
    m_cache.clear();
    m_unreadable.clear();
    m_bytes = 0;
}

void PictureLoader::forget(const std::filesystem::path& file)
{
    for (auto entry = m_cache.begin(); entry != m_cache.end();) {
        if (entry->request.file == file) {
            m_bytes -= bytesOf(entry->picture);
            entry = m_cache.erase(entry);
        } else {
            ++entry;
        }
    }
    std::erase(m_unreadable, file);
}

void PictureLoader::waitIdle()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_pending.empty() && !m_busy; });
}

void PictureLoader::loop(std::stop_token stop)
{
    const OffThread::Post post = m_offThread.post();
    for (;;) {
        std::pair<Request, Done> job;
        {
            std::unique_lock lock(m_mutex);
            m_busy = false;
            m_idle.notify_all();
            if (!m_wake.wait(lock, stop, [this] { return !m_pending.empty(); })) {
                return;
            }
            job = std::move(m_pending.front());
            m_pending.pop_front();
            m_busy = true;
        }
        std::optional<engine::DecodedPicture> decoded = m_decode(job.first.file, job.first.box);
        Picture picture;
        if (decoded && !decoded->empty()) {
            picture = std::make_shared<const engine::DecodedPicture>(std::move(*decoded));
        }
        post([this, alive = std::weak_ptr<int>(m_alive), job = std::move(job), picture] {
            if (alive.expired()) {
                return;
            }
            keep(job.first, picture);
            job.second(job.first, picture);
        });
    }
}

void PictureLoader::keep(const Request& request, const Picture& picture)
{
    if (!picture) {
        if (!unreadable(request.file)) {
            m_unreadable.push_back(request.file);
        }
        return;
    }
    if (cached(request)) {
        return;
    }
    m_cache.push_front({ request, picture });
    m_bytes += bytesOf(picture);
    // The oldest go first; the one just decoded stays even when it alone is over the budget.
    while (m_bytes > m_cacheBytes && m_cache.size() > 1) {
        m_bytes -= bytesOf(m_cache.back().picture);
        m_cache.pop_back();
    }
}

} // namespace app
