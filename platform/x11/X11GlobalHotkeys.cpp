#include "X11GlobalHotkeys.h"

#include <X11/keysym.h>

#include <string>

namespace platform {

namespace {

// The modifier bit that NumLock sets on this server; Mod2 on nearly every keyboard map.
unsigned findNumLockMask(Display* display)
{
    const KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
    ModifierKeymapPtr map(XGetModifierMapping(display));
    if (numLock != 0 && map) {
        for (int modifier = 0; modifier < 8; ++modifier) {
            for (int k = 0; k < map->max_keypermod; ++k) {
                if (map->modifiermap[modifier * map->max_keypermod + k] == numLock) {
                    return 1U << modifier;
                }
            }
        }
    }
    return Mod2Mask;
}

} // namespace

X11GlobalHotkeys::X11GlobalHotkeys(DisplayPtr display)
    : m_display(std::move(display))
    , m_root(XDefaultRootWindow(m_display.get()))
    , m_numLockMask(findNumLockMask(m_display.get()))
{
    for (int n = 1; n <= 12; ++n) {
        m_keycodes[n - 1] = XKeysymToKeycode(m_display.get(), XK_F1 + static_cast<KeySym>(n - 1));
    }
}

X11GlobalHotkeys::~X11GlobalHotkeys()
{
    unregisterAll();
}

int X11GlobalHotkeys::addAtom(const HotkeyName& name)
{
    return static_cast<int>(XInternAtom(m_display.get(), name.atom.c_str(), False));
}

GlobalHotkeys::Result X11GlobalHotkeys::registerNow(int id, int functionKey)
{
    if (functionKey < 1 || functionKey > 12) {
        return Result::Failed;
    }
    const auto held = m_keyOfId.find(id);
    const int previous = held == m_keyOfId.end() ? 0 : held->second;
    if (previous == functionKey) {
        return Result::Registered;
    }
    // Another id may hold the same combination; the server grab is shared then.
    if (!inUse(functionKey)) {
        const Result result = grab(functionKey);
        if (result != Result::Registered) {
            return result;
        }
    }
    m_keyOfId[id] = functionKey;
    if (previous != 0) {
        releaseUnlessUsed(previous);
    }
    return Result::Registered;
}

void X11GlobalHotkeys::unregisterHotkey(int id)
{
    const auto held = m_keyOfId.find(id);
    if (held == m_keyOfId.end()) {
        return;
    }
    const int n = held->second;
    m_keyOfId.erase(held);
    releaseUnlessUsed(n);
}

void X11GlobalHotkeys::unregisterAll()
{
    while (!m_keyOfId.empty()) {
        unregisterHotkey(m_keyOfId.begin()->first);
    }
}

int X11GlobalHotkeys::eventDescriptor() const
{
    return XConnectionNumber(m_display.get());
}

void X11GlobalHotkeys::dispatchPending()
{
    Display* d = m_display.get();
    const unsigned locks = LockMask | m_numLockMask;
    while (XPending(d) > 0) {
        XEvent event;
        XNextEvent(d, &event);
        if (event.type != KeyPress) {
            continue;
        }
        if ((event.xkey.state & ~locks) != ControlMask) {
            continue;
        }
        const int n = functionKeyOf(event.xkey.keycode);
        if (n != 0 && onPressed) {
            onPressed(n);
        }
    }
}

GlobalHotkeys::Result X11GlobalHotkeys::grab(int functionKey)
{
    const KeyCode keycode = m_keycodes[functionKey - 1];
    if (keycode == 0) {
        return Result::Failed;
    }
    Display* d = m_display.get();
    XErrorTrap trap(d);
    for (int i = 0; i < 4; ++i) {
        XGrabKey(
            d, keycode, ControlMask | lockVariant(i), m_root, False, GrabModeAsync, GrabModeAsync);
        // One round trip per variant: the refusal of one must undo exactly the ones before it.
        const int error = trap.sync();
        if (error != Success) {
            for (int j = 0; j < i; ++j) {
                XUngrabKey(d, keycode, ControlMask | lockVariant(j), m_root);
            }
            return error == BadAccess ? Result::Taken : Result::Failed;
        }
    }
    return Result::Registered;
}

void X11GlobalHotkeys::ungrab(int functionKey)
{
    const KeyCode keycode = m_keycodes[functionKey - 1];
    Display* d = m_display.get();
    XErrorTrap trap(d);
    for (int i = 0; i < 4; ++i) {
        XUngrabKey(d, keycode, ControlMask | lockVariant(i), m_root);
    }
}

void X11GlobalHotkeys::releaseUnlessUsed(int functionKey)
{
    if (!inUse(functionKey)) {
        ungrab(functionKey);
    }
}

bool X11GlobalHotkeys::inUse(int functionKey) const
{
    for (const auto& entry : m_keyOfId) {
        if (entry.second == functionKey) {
            return true;
        }
    }
    return false;
}

unsigned X11GlobalHotkeys::lockVariant(int index) const
{
    const unsigned variants[4] = { 0, LockMask, m_numLockMask, LockMask | m_numLockMask };
    return variants[index];
}

int X11GlobalHotkeys::functionKeyOf(unsigned keycode) const
{
    for (int n = 1; n <= 12; ++n) {
        if (m_keycodes[n - 1] != 0 && m_keycodes[n - 1] == keycode) {
            return n;
        }
    }
    return 0;
}

} // namespace platform
