/*
 * Keeps a mutex-guarded deque of jobs that one worker thread, started in the constructor, drains
 * in submission order. submit wakes the worker, and waitIdle blocks until the deque is empty and
 * no job is running. The destructor sets the stop flag, and the worker runs what is left before
 * the join returns.
 */
#include "BackgroundQueue.h"

namespace app {

BackgroundQueue::BackgroundQueue()
    : m_thread([this] { loop(); })
{}

BackgroundQueue::~BackgroundQueue()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void BackgroundQueue::submit(std::function<void()> job)
{
    {
        const std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void BackgroundQueue::waitIdle()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_jobs.empty() && !m_busy; });
}

void BackgroundQueue::loop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        if (m_jobs.empty()) {
            return; // stopping, and nothing left to finish
        }
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_busy = true;
        // The lock is released while the job runs, so submit and waitIdle are never blocked by a
        // long job.
        lock.unlock();
        job();
        lock.lock();
        m_busy = false;
        if (m_jobs.empty()) {
            m_idle.notify_all();
        }
    }
}

} // namespace app
