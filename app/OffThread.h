#pragma once

#include "BackgroundQueue.h"

#include "platform/UiDispatcher.h"

#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>

namespace app {

// The one way work leaves the window's thread: a job runs on another thread, and what it
// hands back runs on the window's thread, only while the object that asked still lives (a
// result that arrives after the window logic is gone is dropped).
class OffThread
{
public:
    using Task = std::function<void()>;
    // Hands a task from any thread to the window's thread.
    using Post = std::function<void(Task)>;

    explicit OffThread(platform::UiDispatcher& dispatcher);
    // Tasks posted but not yet run are dropped from here on.
    ~OffThread();
    OffThread(const OffThread&) = delete;
    OffThread& operator=(const OffThread&) = delete;

    Post post() const;

    // Runs `job` on the queue's thread, in turn with the queue's other jobs, then hands its
    // result to `then` on the window's thread.
    template<typename Job, typename Then>
    void run(BackgroundQueue& queue, Job job, Then then) const
    {
        queue.submit([post = post(), job = std::move(job), then = std::move(then)]() mutable {
            auto result = job();
            post([then = std::move(then), result = std::move(result)]() mutable { then(result); });
        });
    }

private:
    platform::UiDispatcher& m_dispatcher;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

// A long job on a thread of its own that a close can stop half-way (deleting thousands of
// files). One at a time.
class StoppableJob
{
public:
    struct Context
    {
        std::stop_token stop;
        OffThread::Post post;
        bool keepGoing() const { return !stop.stop_requested(); }
    };
    // What the job returns runs on the window's thread once it ends, unless it was stopped.
    using Job = std::function<OffThread::Task(const Context&)>;

    explicit StoppableJob(const OffThread& offThread);
    ~StoppableJob();
    StoppableJob(const StoppableJob&) = delete;
    StoppableJob& operator=(const StoppableJob&) = delete;

    // Waits for the job before, which has ended or been stopped, then starts this one.
    void start(Job job);
    // From the start until its result has run on the window's thread.
    bool busy() const { return m_busy; }
    // Asks the job to stop and waits for it; its result is dropped.
    void stop();
    // Waits for the job to end by itself; its result is posted, not yet run.
    void wait();

private:
    const OffThread& m_offThread;
    // Results of jobs run only while this object lives, whoever else holds the OffThread.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    std::jthread m_thread;
    bool m_busy = false;
};

// Progress of a long job on the message line, at most five times a second.
class ProgressLine
{
public:
    ProgressLine(std::string text,
                 OffThread::Post post,
                 std::function<void(const std::string&)> show);
    // Called from the job's thread with the number of files deleted so far.
    void operator()(std::size_t removed);

private:
    std::string m_text;
    OffThread::Post m_post;
    std::function<void(const std::string&)> m_show;
    std::chrono::steady_clock::time_point m_last = std::chrono::steady_clock::now();
};

} // namespace app
