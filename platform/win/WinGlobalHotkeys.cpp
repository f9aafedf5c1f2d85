#include "WinGlobalHotkeys.h"

#include "WideText.h"

namespace platform {

namespace {

constexpr const wchar_t* ClassName = L"DravinHotkeys";

UINT virtualKeyOf(int functionKey)
{
    return static_cast<UINT>(VK_F1 + functionKey - 1);
}

} // namespace

WinGlobalHotkeys::WinGlobalHotkeys()
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &WinGlobalHotkeys::windowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = ClassName;
    RegisterClassExW(&windowClass); // fails harmlessly when a second instance registers again
    // A hidden top-level window rather than a message-only one: Wine delivers hotkeys to
    // windows of the desktop only.
    m_window = CreateWindowExW(WS_EX_TOOLWINDOW,
                               ClassName,
                               L"",
                               WS_POPUP,
                               0,
                               0,
                               0,
                               0,
                               nullptr,
                               nullptr,
                               instance,
                               nullptr);
    if (m_window)
        SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

WinGlobalHotkeys::~WinGlobalHotkeys()
{
    unregisterAll();
    for (const auto& [name, atom] : m_atoms)
        GlobalDeleteAtom(atom);
    if (m_window) {
        SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
        DestroyWindow(m_window);
    }
}

int WinGlobalHotkeys::addAtom(const HotkeyName& name)
{
    if (const auto found = m_atoms.find(name.atom); found != m_atoms.end())
        return found->second;
    const ATOM atom = GlobalAddAtomW(toWide(name.atom).c_str());
    m_atoms.emplace(name.atom, atom);
    return atom;
}

GlobalHotkeys::Result WinGlobalHotkeys::registerNow(int id, int functionKey)
{
    if (!m_window || functionKey < 1 || functionKey > 12)
        return Result::Failed;
    const auto held = m_keyOfId.find(id);
    if (held != m_keyOfId.end() && held->second == functionKey)
        return Result::Registered;
    // One id holds one combination: the old one is let go for the attempt and taken back
    // when the new one is refused.
    if (held != m_keyOfId.end())
        UnregisterHotKey(m_window, id);
    if (RegisterHotKey(m_window, id, MOD_CONTROL, virtualKeyOf(functionKey))) {
        m_keyOfId[id] = functionKey;
        return Result::Registered;
    }
    const DWORD error = GetLastError();
    if (held != m_keyOfId.end() &&
        !RegisterHotKey(m_window, id, MOD_CONTROL, virtualKeyOf(held->second)))
        m_keyOfId.erase(held);
    return error == ERROR_HOTKEY_ALREADY_REGISTERED ? Result::Taken : Result::Failed;
}

void WinGlobalHotkeys::unregisterHotkey(int id)
{
    if (m_keyOfId.erase(id) > 0 && m_window)
        UnregisterHotKey(m_window, id);
}

void WinGlobalHotkeys::unregisterAll()
{
    for (const auto& [id, key] : m_keyOfId)
        UnregisterHotKey(m_window, id);
    m_keyOfId.clear();
}

LRESULT CALLBACK WinGlobalHotkeys::windowProc(HWND window,
                                              UINT message,
                                              WPARAM wParam,
                                              LPARAM lParam)
{
    if (message == WM_HOTKEY) {
        auto* self = reinterpret_cast<WinGlobalHotkeys*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        const int virtualKey = HIWORD(lParam);
        if (self && self->onPressed && virtualKey >= VK_F1 && virtualKey <= VK_F12)
            self->onPressed(virtualKey - VK_F1 + 1);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace platform
