#pragma once

#include <chrono>
#include <functional>

struct wl_display;
struct wl_event_queue;

namespace platform {

enum class DispatchEnd
{
    Done,
    TimedOut,
    Failed, // the connection broke
};

// Reads the connection and dispatches `queue` (null: the display's default queue) until
// `done` holds or the deadline passes. Another thread may read the same socket (Qt's event
// thread): libwayland's prepare/read protocol hands each reader its own queue's events.
DispatchEnd dispatchUntil(wl_display* display,
                          wl_event_queue* queue,
                          const std::function<bool()>& done,
                          std::chrono::steady_clock::time_point deadline);

} // namespace platform
