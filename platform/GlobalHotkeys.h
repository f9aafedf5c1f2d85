#pragma once

#include <functional>
#include <string>

namespace platform {

// What a hotkey is called. The words are the program's; the platform only passes them on.
struct HotkeyName
{
    // The same atom always gives the same id ("HotKeyShow").
    std::string atom;
    // A desktop's id for the shortcut where it keeps a list of the program's shortcuts:
    // lower-case ASCII ("toggle-window"). The back end may add the key to it.
    std::string shortcut;
    // What that list shows for it.
    std::string description;
};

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
    using Answer = std::function<void(Result)>;

    virtual ~GlobalHotkeys() = default;

    virtual int addAtom(const HotkeyName& name) = 0;
    // Registers Ctrl+Fn under id and calls `answer` once with the outcome, on the window's
    // thread: within the call where the display answers at once, later where the desktop is
    // asked over the bus. On success the combination the id held before is released; on
    // failure the id keeps what it had. Registrations asked while one is unanswered are made
    // one after the other, in the order asked.
    virtual void registerHotkey(int id, int functionKey, Answer answer) = 0;
    // Neither waits for the desktop. unregisterAll also drops the registrations not answered
    // yet: their answers never come.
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

// A back end whose display answers a registration within the call.
class ImmediateGlobalHotkeys : public GlobalHotkeys
{
public:
    void registerHotkey(int id, int functionKey, Answer answer) final
    {
        const Result result = registerNow(id, functionKey);
        if (answer) {
            answer(result);
        }
    }
    virtual Result registerNow(int id, int functionKey) = 0;
};

} // namespace platform
