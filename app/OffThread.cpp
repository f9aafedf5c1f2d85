#include "OffThread.h"

#include "Texts.h"

namespace app {

OffThread::OffThread(platform::UiDispatcher& dispatcher)
    : m_dispatcher(dispatcher)
{}

OffThread::~OffThread() = default;

OffThread::Post OffThread::post() const
{
    return [dispatcher = &m_dispatcher, alive = std::weak_ptr<int>(m_alive)](Task task) {
        dispatcher->post([alive, task = std::move(task)] {
            if (!alive.expired()) {
                task();
            }
        });
    };
}

StoppableJob::StoppableJob(const OffThread& offThread)
    : m_offThread(offThread)
{}

StoppableJob::~StoppableJob()
{
    stop();
}

void StoppableJob::start(Job job)
{
    if (m_thread.joinable()) {
        m_thread.join();
    }
    m_busy = true;
    const OffThread::Post post = m_offThread.post();
    m_thread = std::jthread([this, post, alive = std::weak_ptr<int>(m_alive), job = std::move(job)](
                                std::stop_token stop) {
        OffThread::Task done = job({ stop, post });
        if (stop.stop_requested()) {
            return;
        }
        post([this, alive, done = std::move(done)] {
            if (alive.expired()) {
                return;
            }
            m_busy = false;
            if (done) {
                done();
            }
        });
    });
}

void StoppableJob::stop()
{
    if (m_thread.joinable()) {
        m_thread.request_stop();
        m_thread.join();
    }
    m_busy = false;
}

void StoppableJob::wait()
{
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

ProgressLine::ProgressLine(std::string text,
                           OffThread::Post post,
                           std::function<void(const std::string&)> show)
    : m_text(std::move(text))
    , m_post(std::move(post))
    , m_show(std::move(show))
{}

void ProgressLine::operator()(std::size_t removed)
{
    const auto now = std::chrono::steady_clock::now();
    if (now - m_last >= std::chrono::milliseconds(200)) {
        m_last = now;
        m_post([show = m_show, line = removedSoFarText(m_text, removed)] { show(line); });
    }
}

} // namespace app
