#include "WaylandDispatch.h"

#include <wayland-client.h>

#include <poll.h>

#include <cerrno>

namespace platform {

DispatchEnd dispatchUntil(wl_display* display,
                          wl_event_queue* queue,
                          const std::function<bool()>& done,
                          std::chrono::steady_clock::time_point deadline)
{
    const auto dispatchPending = [&] {
        return queue ? wl_display_dispatch_queue_pending(display, queue)
                     : wl_display_dispatch_pending(display);
    };
    const auto prepareRead = [&] {
        return queue ? wl_display_prepare_read_queue(display, queue)
                     : wl_display_prepare_read(display);
    };
    while (true) {
        if (dispatchPending() < 0)
            return DispatchEnd::Failed;
        if (done())
            return DispatchEnd::Done;
        // Events already queued for us come first.
        if (prepareRead() != 0)
            continue;
        if (wl_display_flush(display) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display);
            return DispatchEnd::Failed;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            wl_display_cancel_read(display);
            return DispatchEnd::TimedOut;
        }
        pollfd socket{ wl_display_get_fd(display), POLLIN, 0 };
        const int ready = poll(&socket, 1, static_cast<int>(left.count()));
        if (ready <= 0) {
            wl_display_cancel_read(display);
            if (ready < 0 && errno != EINTR)
                return DispatchEnd::Failed;
            continue;
        }
        if (wl_display_read_events(display) < 0)
            return DispatchEnd::Failed;
    }
}

} // namespace platform
