#pragma once

#include <algorithm>
#include <chrono>
#include <optional>

namespace platform::streamsleep {

// When a screen cast's frames should flow. The compositor records the screen into the stream
// for as long as it runs, so between timed pictures it is paused, and woken early enough
// before the next one that a frame recorded after the wake is there when the picture is due.
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

// A picture due sooner than this keeps the stream running: a pause and a wake cost more.
constexpr Clock::duration MinSleep = seconds(2);
// The wake comes this much before the picture, plus twice the slowest recent wake...
constexpr Clock::duration BaseLead = milliseconds(500);
// ...but never more than this.
constexpr Clock::duration MaxLead = seconds(3);
// The slowest wake taken for granted before one was measured: the first wake of a stream is
// often its slowest.
constexpr Clock::duration AssumedWake = milliseconds(500);
// A pause waits this long after the last frame, so that a frame on its way is not cut off...
constexpr Clock::duration Quiet = milliseconds(100);
// ...but a screen that changes all the time never goes quiet: then it pauses after this.
constexpr Clock::duration MaxPutOff = milliseconds(500);

inline Clock::duration wakeLead(Clock::duration slowestRecentWake)
{
    return std::min(BaseLead + 2 * slowestRecentWake, MaxLead);
}

struct Situation
{
    Clock::time_point now;
    // The next timed picture; none while no picture is scheduled.
    std::optional<Clock::time_point> due;
    // The slowest of the recent wakes, from the wake to the first frame after it.
    Clock::duration slowestWake{};
    // When the last frame arrived.
    Clock::time_point lastFrame;
    // Since when the stream has been wanted asleep while still running (now when not).
    Clock::time_point sleepWantedSince;
};

struct Plan
{
    bool running = true;
    // When to look again; none: only when something changes.
    std::optional<Clock::time_point> recheck;
    // Running only until a frame on its way is in (or the put-off is over), then pausing.
    bool pausing = false;
};

inline Plan plan(const Situation& s)
{
    std::optional<Clock::time_point> wakeAt;
    if (s.due) {
        wakeAt = *s.due - wakeLead(s.slowestWake);
        if (*s.due - s.now < MinSleep || *wakeAt <= s.now)
            return { true, std::nullopt, false };
    }
    const Clock::time_point pauseAt = std::min(s.lastFrame + Quiet, s.sleepWantedSince + MaxPutOff);
    if (s.now < pauseAt)
        return { true, pauseAt, true };
    return { false, wakeAt, false };
}

} // namespace platform::streamsleep
