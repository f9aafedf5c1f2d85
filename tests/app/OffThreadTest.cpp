#include "fakes/Fakes.h"

#include "app/OffThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(OffThreadTest, ResultsComeBackInOrderOnTheTestsThreadAndOnlyWhileTheOwnerLives)
{
    fakes::QueueDispatcher dispatcher;
    app::BackgroundQueue queue;
    std::vector<std::string> seen;
    const std::thread::id window = std::this_thread::get_id();
    bool elsewhere = true;
    {
        app::OffThread offThread(dispatcher);
        for (const char* job : { "a", "b", "c" }) {
            offThread.run(
                queue,
                [&elsewhere, window, job] {
                    elsewhere = elsewhere && std::this_thread::get_id() != window;
                    return std::string(job);
                },
                [&seen, window](const std::string& result) {
                    EXPECT_EQ(std::this_thread::get_id(), window);
                    seen.push_back(result);
                });
        }
        queue.waitIdle();
        // Done, but nothing shows before the window's thread runs what was posted.
        EXPECT_TRUE(seen.empty());
        EXPECT_EQ(dispatcher.runPending(), 3);
        EXPECT_EQ(seen, (std::vector<std::string>{ "a", "b", "c" }));

        offThread.run(
            queue, [] { return 1; }, [&seen](int) { seen.push_back("after the owner went"); });
        queue.waitIdle();
    }
    // Posted while the owner lived, run after it went: dropped.
    dispatcher.runPending();
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_TRUE(elsewhere);
}

TEST(OffThreadTest, AStoppedJobEndsEarlyAndItsResultIsDropped)
{
    fakes::QueueDispatcher dispatcher;
    app::OffThread offThread(dispatcher);
    app::StoppableJob job(offThread);
    std::atomic<int> steps{ 0 };
    std::atomic<bool> started{ false };
    bool finished = false;

    job.start([&](const app::StoppableJob::Context& context) -> app::OffThread::Task {
        started = true;
        while (context.keepGoing()) {
            ++steps;
            std::this_thread::yield();
        }
        return [&finished] { finished = true; };
    });
    EXPECT_TRUE(job.busy());
    while (!started) {
        std::this_thread::yield();
    }
    job.stop();
    EXPECT_FALSE(job.busy());
    dispatcher.runPending();
    EXPECT_FALSE(finished);

    // A job that ends by itself is busy until its result has run on the window's thread.
    job.start([](const app::StoppableJob::Context&) -> app::OffThread::Task { return [] {}; });
    job.wait();
    EXPECT_TRUE(job.busy());
    dispatcher.runPending();
    EXPECT_FALSE(job.busy());
}

} // namespace
