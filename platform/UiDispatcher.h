#pragma once

#include <functional>

namespace platform {

// Hands work from any thread to the window's thread: the task runs there later, between
// events, in the order posted.
class UiDispatcher
{
public:
    virtual ~UiDispatcher() = default;
    // Safe to call from any thread.
    virtual void post(std::function<void()> task) = 0;
};

} // namespace platform
