#pragma once

#include "platform/GlobalHotkeys.h"

#include <map>
#include <string>

#include <windows.h>

namespace platform {

// Ctrl+Fn through RegisterHotKey on a hidden window of its own; WM_HOTKEY reaches it
// through the thread's message loop, so there is no descriptor to watch. Ids are global atoms.
class WinGlobalHotkeys : public ImmediateGlobalHotkeys
{
public:
    WinGlobalHotkeys();
    ~WinGlobalHotkeys() override;
    WinGlobalHotkeys(const WinGlobalHotkeys&) = delete;
    WinGlobalHotkeys& operator=(const WinGlobalHotkeys&) = delete;

    int addAtom(const HotkeyName& name) override;
    Result registerNow(int id, int functionKey) override;
    void unregisterHotkey(int id) override;
    void unregisterAll() override;
    int eventDescriptor() const override { return -1; }
    void dispatchPending() override {}

    HWND window() const { return m_window; }

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_window = nullptr;
    std::map<std::string, ATOM, std::less<>> m_atoms;
    std::map<int, int> m_keyOfId; // id → n of Ctrl+Fn
};

} // namespace platform
