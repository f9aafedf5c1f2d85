#pragma once

#include <functional>
#include <string_view>

namespace platform {

// System-wide Ctrl+Fn key combinations (n = 1 … 12).
class GlobalHotkeys
{
public:
    enum class Result
    {
        Registered,
        Taken,  // another program holds the combination
        Failed, // the display refused for another reason
        // The desktop lets no program take global keys; its own key settings can run
        // `dravin --capture` and `dravin --toggle` instead.
        Unsupported,
    };

    virtual ~GlobalHotkeys() = default;

    // The same name always gives the same id.
    virtual int addAtom(std::string_view name) = 0;
    // Registers Ctrl+Fn under id. On success the combination the id held before is released;
    // on failure the id keeps what it had.
    virtual Result registerHotkey(int id, int functionKey) = 0;
    virtual void unregisterHotkey(int id) = 0;
    virtual void unregisterAll() = 0;

    // Called with n when Ctrl+Fn is pressed, from dispatchPending().
    std::function<void(int functionKey)> onPressed;
    // Called with n when the desktop gives Ctrl+Fn, registered before, to something else (the
    // user rebinds it in the desktop's settings). Only desktops that say so call it.
    std::function<void(int functionKey)> onLost;

    // A descriptor that becomes readable when events wait (-1 when there is none) and the
    // call that handles them; the window's event loop watches the one and calls the other.
    virtual int eventDescriptor() const = 0;
    virtual void dispatchPending() = 0;
};

} // namespace platform
