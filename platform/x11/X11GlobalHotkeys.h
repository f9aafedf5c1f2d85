#pragma once

#include "X11Display.h"
#include "platform/GlobalHotkeys.h"

#include <map>

namespace platform {

// Ctrl+Fn grabbed on the default root window through a connection of its own, so the event loop
// can watch that connection's socket. Each combination is grabbed with every NumLock/CapsLock
// state as well, because the server matches modifiers exactly.
class X11GlobalHotkeys : public ImmediateGlobalHotkeys
{
public:
    // Takes a connection that nobody else reads events from.
    explicit X11GlobalHotkeys(DisplayPtr display);
    ~X11GlobalHotkeys() override;
    X11GlobalHotkeys(const X11GlobalHotkeys&) = delete;
    X11GlobalHotkeys& operator=(const X11GlobalHotkeys&) = delete;

    int addAtom(const HotkeyName& name) override;
    Result registerNow(int id, int functionKey) override;
    void unregisterHotkey(int id) override;
    void unregisterAll() override;

    int eventDescriptor() const override;
    // Also handles events that an earlier call on the connection has already read from the
    // socket, which the descriptor no longer signals.
    void dispatchPending() override;

private:
    Result grab(int functionKey);
    void ungrab(int functionKey);
    void releaseUnlessUsed(int functionKey);
    bool inUse(int functionKey) const;
    unsigned lockVariant(int index) const;
    int functionKeyOf(unsigned keycode) const;

    DisplayPtr m_display;
    Window m_root;
    unsigned m_numLockMask;
    KeyCode m_keycodes[12] = {};
    std::map<int, int> m_keyOfId; // id → n of Ctrl+Fn
};

} // namespace platform
