#include "platform/wayland/StreamSleep.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace std::chrono_literals;
using platform::streamsleep::Clock;

TEST(StreamSleep, PausesBetweenPicturesAndWakesAheadOfTheNext)
{
    const Clock::time_point t = Clock::now();
    struct Case
    {
        const char* what;
        std::optional<Clock::duration> dueIn;
        Clock::duration slowestWake;
        Clock::duration lastFrameAgo;
        Clock::duration wantedAsleepFor;
        bool running;
        std::optional<Clock::duration> recheckIn;
    };
    const std::optional<Clock::duration> none;
    // due in, slowest wake, last frame ago, wanted asleep for → running, recheck in
    const Case cases[] = {
        { "nothing scheduled: rest until asked", none, 0ms, 10s, 0s, false, none },
        { "wake 0.5 s + twice the slowest wake ahead", 60s, 100ms, 10s, 0s, false, 59300ms },
        { "2 s away is still worth a rest", 2s, 0ms, 10s, 0s, false, 1500ms },
        { "less than 2 s away: keep running", 1900ms, 0ms, 10s, 0s, true, none },
        { "slow wakes: at most 3 s ahead", 60s, 2s, 10s, 0s, false, 57s },
        { "the wake would be past: keep running", 2500ms, 1500ms, 10s, 0s, true, none },
        { "a frame 30 ms ago: wait for 100 ms without", 60s, 0ms, 30ms, 0s, true, 70ms },
        { "frames all the time: pause after 0.5 s", 60s, 0ms, 0ms, 500ms, false, 59500ms },
        { "frames all the time, 0.45 s of that gone", 60s, 0ms, 0ms, 450ms, true, 50ms },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::streamsleep::Situation s;
        s.now = t;
        if (c.dueIn)
            s.due = t + *c.dueIn;
        s.slowestWake = c.slowestWake;
        s.lastFrame = t - c.lastFrameAgo;
        s.sleepWantedSince = t - c.wantedAsleepFor;
        const platform::streamsleep::Plan plan = platform::streamsleep::plan(s);
        EXPECT_EQ(plan.running, c.running);
        ASSERT_EQ(plan.recheck.has_value(), c.recheckIn.has_value());
        if (c.recheckIn) {
            EXPECT_EQ(*plan.recheck - t, *c.recheckIn);
        }
        // Running only to let a frame in is the one case with a pause still to come.
        EXPECT_EQ(plan.pausing, plan.running && plan.recheck.has_value());
    }
}

} // namespace
