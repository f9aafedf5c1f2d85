#pragma once

#include <functional>

namespace platform {

// A repeating timer on the user-interface thread. Ticks are scheduled against a monotonic
// deadline (start + k × period), so they do not drift; a tick that comes late is delivered
// once, never as a burst of catch-up ticks.
class Timer
{
public:
    virtual ~Timer() = default;
    virtual void start(int periodMs) = 0;
    virtual void stop() = 0;
    virtual bool active() const = 0;

    std::function<void()> onTimeout;
};

} // namespace platform
